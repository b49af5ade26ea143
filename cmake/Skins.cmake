# Skins are built from their readable sources by the project's skin compiler
# (tools/skin-compiler, format in tools/skin-compiler/FORMAT.md); their pictures are drawn as
# SVG and rendered to PNG for scale 1 and 2.
#
# Included from the top CMakeLists.txt after tools/, so the skin-compiler target exists.

find_program(MARVENTO_RSVG_CONVERT rsvg-convert REQUIRED)

# The compiler shares only the header ui/skin/skin_format.h with the UI library: it links nothing of
# the project, so building skins never waits for (or breaks with) the libraries.
set_target_properties(skin-compiler PROPERTIES LINK_LIBRARIES "")
target_include_directories(skin-compiler PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(skin-compiler PRIVATE -Wall -Wextra $<$<BOOL:${MARVENTO_WERROR}>:-Werror>)

# marvento_skin(SOURCE OUTPUT [TARGET name] [DEPENDS file...])
# Compiles SOURCE into the binary skin OUTPUT whenever the source or the compiler changes; the
# target (default skin_<output stem>) builds it, together with the DEPENDS files (its pictures).
function(marvento_skin source output)
  cmake_parse_arguments(PARSE_ARGV 2 skin "" "TARGET" "DEPENDS")
  if(NOT skin_TARGET)
    get_filename_component(stem ${output} NAME_WE)
    set(skin_TARGET skin_${stem})
  endif()
  get_filename_component(output_dir ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
    COMMAND $<TARGET_FILE:skin-compiler> ${source} ${output}
    DEPENDS ${source} skin-compiler
    COMMENT "Compiling skin ${source}"
    VERBATIM)
  add_custom_target(${skin_TARGET} ALL DEPENDS ${output} ${skin_DEPENDS})
endfunction()

# marvento_svg_pictures(<out-var> OUTPUT_DIR SVG...)
# Renders each NAME.svg to NAME.png (scale 1) and NAME_x2.png (scale 2) in OUTPUT_DIR; a mask
# NAME_1.svg or NAME_8.svg gives NAME_1.png and NAME_x2_1.png (NAME_x2_8.png), the names the
# picture loader asks for at each scale. The PNG paths go into <out-var>.
function(marvento_svg_pictures out_var output_dir)
  set(outputs)
  foreach(svg ${ARGN})
    get_filename_component(stem ${svg} NAME_WE)
    if(stem MATCHES "^(.+)_([18])$")
      set(stem_x2 ${CMAKE_MATCH_1}_x2_${CMAKE_MATCH_2})
    else()
      set(stem_x2 ${stem}_x2)
    endif()
    set(png ${output_dir}/${stem}.png)
    set(png_x2 ${output_dir}/${stem_x2}.png)
    add_custom_command(OUTPUT ${png} ${png_x2}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
      COMMAND ${MARVENTO_RSVG_CONVERT} --zoom=1 --output=${png} ${svg}
      COMMAND ${MARVENTO_RSVG_CONVERT} --zoom=2 --output=${png_x2} ${svg}
      DEPENDS ${svg}
      COMMENT "Rendering ${svg}"
      VERBATIM)
    list(APPEND outputs ${png} ${png_x2})
  endforeach()
  set(${out_var} ${outputs} PARENT_SCOPE)
endfunction()

# The test skin of the UI tests, built into <build>/tests/data/skins/test/.
set(MARVENTO_TEST_SKIN_DIR ${PROJECT_BINARY_DIR}/tests/data/skins/test)
file(GLOB test_skin_svgs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/data/skins/test/*.svg)
marvento_svg_pictures(test_skin_pngs ${MARVENTO_TEST_SKIN_DIR} ${test_skin_svgs})
marvento_skin(${PROJECT_SOURCE_DIR}/tests/data/skins/test/test.skinsrc ${MARVENTO_TEST_SKIN_DIR}/test.skin
  TARGET skin_test DEPENDS ${test_skin_pngs})

# The tests run the compiler and read the test skin; all_tests is defined by tests/, later.
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL add_dependencies all_tests skin-compiler skin_test)

# marvento_svg_masks(<out-var> OUTPUT_DIR SVG...)
# Renders the opacity of each NAME.svg as the grey mask NAME_8.png (scale 1) and NAME_x2_8.png
# (scale 2) in OUTPUT_DIR: whatever the picture draws turns white on black (skins/mask.css), so
# anti-aliased edges become partial opacity. The PNG paths go into <out-var>.
function(marvento_svg_masks out_var output_dir)
  set(outputs)
  set(css ${PROJECT_SOURCE_DIR}/skins/mask.css)
  foreach(svg ${ARGN})
    get_filename_component(stem ${svg} NAME_WE)
    set(png ${output_dir}/${stem}_8.png)
    set(png_x2 ${output_dir}/${stem}_x2_8.png)
    add_custom_command(OUTPUT ${png} ${png_x2}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
      COMMAND ${MARVENTO_RSVG_CONVERT} --zoom=1 --background-color=black --stylesheet=${css} --output=${png} ${svg}
      COMMAND ${MARVENTO_RSVG_CONVERT} --zoom=2 --background-color=black --stylesheet=${css} --output=${png_x2} ${svg}
      DEPENDS ${svg} ${css}
      COMMENT "Rendering the mask of ${svg}"
      VERBATIM)
    list(APPEND outputs ${png} ${png_x2})
  endforeach()
  set(${out_var} ${outputs} PARENT_SCOPE)
endfunction()
