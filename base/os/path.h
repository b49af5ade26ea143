#pragma once

// Path macros and path names.
//
// No path of the program is written as an absolute path: each begins with a path macro and
// goes on with "/" separators, for example "%app_path%/Settings.xml". Every operation that
// opens, creates, lists, moves or deletes a file first passes its path through `expand_path`.
//
// Macros (only at the very start of a path, case-sensitive, tested in this order):
//   "%app_full_name%"  the running program file's full path
//   "%app_path%"       its folder, without a trailing separator
//   "%app_name%"       its file name
//   "%my_documents%"   the documents folder (XDG_DOCUMENTS_DIR, else ~/Documents)
//   "%windows%", "%startup%", "%programs%", "%start_menu%", "%program_files%"
//                      the other special folders (see platform/special_folders.h)
//
// "/" and "\" are both accepted as separators everywhere here. The native separator of this
// platform is "/": `expand_path` and `join_path` write it, so an expanded path is a POSIX path.

#include <string>

namespace os {

// The separator that expansion and joining write.
inline constexpr char16_t path_separator = u'/';

// Special-folder numbers accepted by `get_special_folder`.
inline constexpr int csidl_programs = 2;
inline constexpr int csidl_personal = 5;
inline constexpr int csidl_startup = 7;
inline constexpr int csidl_startmenu = 11;
inline constexpr int csidl_windows = 36;
inline constexpr int csidl_program_files = 38;

// The path with its leading macro replaced and every "/" or "\" written as "/". A path without
// a macro only has its separators turned; a macro anywhere but at the start stays text; the
// expansion of an empty path is empty. A special folder that cannot be found expands to "".
std::u16string expand_path(const std::u16string& path);

// The same expansion as the 8-bit file name the platform takes (UTF-8), for interfaces that
// open files by 8-bit name (the zip library).
std::string expand_path_narrow(const std::u16string& path);

// The running program file's full path (the test override of platform/special_folders.h
// applies).
std::u16string get_app_full_name();

// The special folder with that number (csidl_* above); "" for an unknown number or a folder
// that cannot be found.
std::u16string get_special_folder(int csidl);

// The text up to and including the last separator; "" when there is none.
std::u16string get_folder(const std::u16string& path);

// The text after the last separator; the whole path when there is none.
std::u16string get_file_name(const std::u16string& path);

// The text after the extension dot, "" when there is none. The extension dot is the last "."
// of the path, and only when no separator stands after it.
std::u16string get_extension(const std::u16string& path);

// The text before the extension dot; the whole path when there is none.
std::u16string strip_extension(const std::u16string& path);

// The file name without its extension.
std::u16string get_file_title(const std::u16string& path);

// The path without its extension, ".", then the new extension (a path without one gains it).
std::u16string change_extension(const std::u16string& path, const std::u16string& extension);

// A copy without one trailing "\" or "/" (only one is removed).
std::u16string strip_trailing_separator(const std::u16string& path);

// The folder that contains the folder, with its trailing separator.
std::u16string get_parent_folder(const std::u16string& folder);

// The folder without its trailing separator, "/", then the name; just the name when the
// folder is empty.
std::u16string join_path(const std::u16string& folder, const std::u16string& name);

// A copy with every "\" replaced by "/" (entry names inside zip archives).
std::u16string to_forward_slashes(const std::u16string& path);

// Expanded, one trailing separator stripped, lower-cased with the platform's case rules: the
// form in which two paths are compared.
std::u16string normalize_path(const std::u16string& path);

// True when the two normalised paths are equal (case and separators do not matter).
bool paths_equal(const std::u16string& a, const std::u16string& b);

// True when the path is the folder itself or lies inside it, compared in normalised form and
// only at whole name components ("/cards/A" does not hold "/cards/AB/x").
bool is_path_under(const std::u16string& folder, const std::u16string& path);

} // namespace os
