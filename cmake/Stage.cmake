# The stage folder <build>/stage/ is the program folder as it ships: the programs, the skins with
# their pictures, the language files, the help document and the branding pictures. `make run`
# starts the recorder from it, so "%app_path%" is this folder.
#
# Included from the top CMakeLists.txt after cmake/Skins.cmake; the stage target, its folder and
# marvento_stage_program() come from cmake/Marvento.cmake, so that programs can join it from
# their own folders.

# marvento_language(SOURCE OUTPUT)
# Writes the UTF-8 language source SOURCE as the language file OUTPUT: UTF-16 little-endian
# behind the byte-order mark FF FE, the form the program reads without guessing a code page.
function(marvento_language source output)
  get_filename_component(output_dir ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
    COMMAND sh -c "printf '\\377\\376' > \"$1.tmp\" && iconv -f UTF-8 -t UTF-16LE \"$2\" >> \"$1.tmp\" && mv \"$1.tmp\" \"$1\""
            sh ${output} ${source}
    DEPENDS ${source}
    COMMENT "Writing the language file ${output}"
    VERBATIM)
  get_filename_component(stem ${output} NAME_WE)
  add_custom_target(language_${stem} DEPENDS ${output})
  add_dependencies(stage language_${stem})
endfunction()

marvento_language(${PROJECT_SOURCE_DIR}/lang/English.lng.txt ${MARVENTO_STAGE_DIR}/English.lng)

# The shipped-data tests read the stage folder; all_tests is defined by tests/, later.
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL add_dependencies all_tests stage)

# The help documents that "Help_link" and "Help_link_smartphone" name and the branding file of
# the About box.
foreach(file portal.txt help.html help_smartphone.html)
  add_custom_command(OUTPUT ${MARVENTO_STAGE_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/data/${file} ${MARVENTO_STAGE_DIR}/${file}
    DEPENDS ${PROJECT_SOURCE_DIR}/data/${file}
    VERBATIM)
  list(APPEND stage_files ${MARVENTO_STAGE_DIR}/${file})
endforeach()

# The portal's logos under "%app_path%/fun": the About box loads them at scale 1 only.
file(GLOB fun_svgs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/fun/*.svg)
foreach(svg ${fun_svgs})
  get_filename_component(stem ${svg} NAME_WE)
  set(png ${MARVENTO_STAGE_DIR}/fun/${stem}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MARVENTO_STAGE_DIR}/fun
    COMMAND ${MARVENTO_RSVG_CONVERT} --zoom=1 --output=${png} ${svg}
    DEPENDS ${svg}
    COMMENT "Rendering ${svg}"
    VERBATIM)
  list(APPEND stage_files ${png})
endforeach()

# The launcher's splash, a 24-bit BMP (the launcher reads BMP only).
find_program(MARVENTO_CONVERT convert REQUIRED)
set(splash_png ${PROJECT_BINARY_DIR}/data/splash.png)
add_custom_command(OUTPUT ${MARVENTO_STAGE_DIR}/splash.bmp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/data
  COMMAND ${MARVENTO_RSVG_CONVERT} --zoom=1 --output=${splash_png} ${PROJECT_SOURCE_DIR}/data/splash.svg
  COMMAND ${MARVENTO_CONVERT} ${splash_png} -alpha off -type TrueColor BMP3:${MARVENTO_STAGE_DIR}/splash.bmp
  DEPENDS ${PROJECT_SOURCE_DIR}/data/splash.svg
  COMMENT "Drawing the splash bitmap"
  VERBATIM)
list(APPEND stage_files ${MARVENTO_STAGE_DIR}/splash.bmp)

add_custom_target(stage_data DEPENDS ${stage_files})
add_dependencies(stage stage_data)

# The two shipped skins, each a plain skin file beside its pictures. Both use the frames and icons
# of skins/shared, rendered once and copied beside the dialogs skin; pictures drawn over the map,
# the grids and the sky plot, and the buttons and edit fields, carry a grey opacity mask.
set(main_skin_dir ${MARVENTO_STAGE_DIR}/skins/default)
set(dialogs_skin_dir ${MARVENTO_STAGE_DIR}/skins/settings)
file(GLOB shared_svgs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/skins/shared/*.svg)
marvento_svg_pictures(shared_pngs ${main_skin_dir} ${shared_svgs})
marvento_svg_masks(shared_masks ${main_skin_dir} ${PROJECT_SOURCE_DIR}/skins/shared/buttons.svg)
set(shared_copies)
foreach(png ${shared_pngs} ${shared_masks})
  get_filename_component(name ${png} NAME)
  add_custom_command(OUTPUT ${dialogs_skin_dir}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dialogs_skin_dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${png} ${dialogs_skin_dir}/${name}
    DEPENDS ${png}
    VERBATIM)
  list(APPEND shared_copies ${dialogs_skin_dir}/${name})
endforeach()

marvento_svg_pictures(main_pngs ${main_skin_dir} ${PROJECT_SOURCE_DIR}/skins/default/map.svg)
marvento_svg_masks(main_masks ${main_skin_dir} ${PROJECT_SOURCE_DIR}/skins/default/map.svg)
marvento_skin(${PROJECT_SOURCE_DIR}/skins/default/default.skinsrc ${main_skin_dir}/default.skin
  TARGET skin_default DEPENDS ${shared_pngs} ${shared_masks} ${main_pngs} ${main_masks})

marvento_svg_pictures(dialogs_pngs ${dialogs_skin_dir}
  ${PROJECT_SOURCE_DIR}/skins/settings/sky.svg ${PROJECT_SOURCE_DIR}/skins/settings/satellites.svg)
marvento_svg_masks(dialogs_masks ${dialogs_skin_dir} ${PROJECT_SOURCE_DIR}/skins/settings/satellites.svg)
marvento_skin(${PROJECT_SOURCE_DIR}/skins/settings/dialogs.skinsrc ${dialogs_skin_dir}/dialogs.skin
  TARGET skin_dialogs DEPENDS ${shared_copies} ${dialogs_pngs} ${dialogs_masks})
add_dependencies(stage skin_default skin_dialogs)

# The desktop entry that starts the launcher from the stage folder: MarventoCommands brings a
# running recorder to the front, or starts the recorder.
configure_file(${PROJECT_SOURCE_DIR}/data/marvento.desktop.in ${MARVENTO_STAGE_DIR}/marvento.desktop
  @ONLY)
