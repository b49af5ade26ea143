/*
 * Expands path macros and takes path text apart or joins it without touching the file system. The
 * program name is read on every expansion, the special folders only once. Comparisons go through
 * normalize_path: expand, strip one separator, lower-case.
 */
#include "base/os/path.h"

#include <string_view>

#include "base/fundo/text.h"
#include "platform/files/special_folders.h"
#include "platform/text/utf8.h"

namespace os {
namespace {

bool is_separator(char16_t character)
{
    return character == u'/' || character == u'\\';
}

std::size_t last_separator(const std::u16string& path)
{
    return path.find_last_of(u"/\\");
}

// The position of the extension dot, npos when the path has none.
std::size_t extension_dot(const std::u16string& path)
{
    const std::size_t dot = path.rfind(u'.');
    if (dot == std::u16string::npos)
        return dot;
    // A dot before the last separator belongs to a folder name: "/a.b/c" has no extension, while
    // "/a/c.txt" gives the dot at 4.
    const std::size_t separator = last_separator(path);
    if (separator != std::u16string::npos && separator > dot)
        return std::u16string::npos;
    return dot;
}

// The special folders, looked up once: they do not move while the program runs.
struct SpecialFolders {
    std::u16string my_documents = platform::special_folder_path(csidl_personal);
    std::u16string windows = platform::special_folder_path(csidl_windows);
    std::u16string startup = platform::special_folder_path(csidl_startup);
    std::u16string programs = platform::special_folder_path(csidl_programs);
    std::u16string start_menu = platform::special_folder_path(csidl_startmenu);
    std::u16string program_files = platform::special_folder_path(csidl_program_files);
};

const SpecialFolders& special_folders()
{
    // A function-local static, so the lookups run once on first use and their initialisation is
    // thread-safe under C++11.
    static const SpecialFolders folders;
    return folders;
}

struct Macro {
    std::u16string_view name;
    // value refers to strings held by expand_path's locals and special_folders, so a Macro must
    // not outlive the call that builds it.
    const std::u16string& value;
};

} // namespace

std::u16string expand_path(const std::u16string& path)
{
    const std::u16string full_name = get_app_full_name();
    const std::u16string app_path = strip_trailing_separator(get_folder(full_name));
    const std::u16string app_name = get_file_name(full_name);
    const SpecialFolders& folders = special_folders();
    const Macro macros[] = {
        {u"%app_full_name%", full_name},
        {u"%app_path%", app_path},
        {u"%app_name%", app_name},
        {u"%my_documents%", folders.my_documents},
        {u"%windows%", folders.windows},
        {u"%startup%", folders.startup},
        {u"%programs%", folders.programs},
        {u"%start_menu%", folders.start_menu},
        {u"%program_files%", folders.program_files},
    };
    std::u16string result;
    std::size_t consumed = 0;
    // Only the first macro matching at the start is used. A path matching none leaves result empty
    // and consumed at 0, so the loop below copies the whole path.
    for (const Macro& macro : macros) {
        if (std::u16string_view(path).substr(0, macro.name.size()) == macro.name) {
            result = macro.value;
            consumed = macro.name.size();
            break;
        }
    }
    // Separators after the macro become path_separator; the macro's value is copied as it stands:
    // "%app_path%\x" with app_path "/opt/p" gives "/opt/p/x".
    for (std::size_t i = consumed; i < path.size(); ++i)
        result += is_separator(path[i]) ? path_separator : path[i];
    return result;
}

std::string expand_path_narrow(const std::u16string& path)
{
    return platform::utf16_to_utf8(expand_path(path));
}

std::u16string get_app_full_name()
{
    return platform::app_full_name();
}

std::u16string get_special_folder(int csidl)
{
    return platform::special_folder_path(csidl);
}

std::u16string get_folder(const std::u16string& path)
{
    const std::size_t separator = last_separator(path);
    // The separator stays with the folder: "/a/b.txt" gives "/a/".
    return separator == std::u16string::npos ? std::u16string() : path.substr(0, separator + 1);
}

std::u16string get_file_name(const std::u16string& path)
{
    const std::size_t separator = last_separator(path);
    return separator == std::u16string::npos ? path : path.substr(separator + 1);
}

std::u16string get_extension(const std::u16string& path)
{
    const std::size_t dot = extension_dot(path);
    return dot == std::u16string::npos ? std::u16string() : path.substr(dot + 1);
}

std::u16string strip_extension(const std::u16string& path)
{
    const std::size_t dot = extension_dot(path);
    return dot == std::u16string::npos ? path : path.substr(0, dot);
}

std::u16string get_file_title(const std::u16string& path)
{
    return strip_extension(get_file_name(path));
}

std::u16string change_extension(const std::u16string& path, const std::u16string& extension)
{
    // "a.b/c" has no extension dot, so it gives "a.b/c.txt".
    return strip_extension(path) + u"." + extension;
}

std::u16string strip_trailing_separator(const std::u16string& path)
{
    if (!path.empty() && is_separator(path.back()))
        return path.substr(0, path.size() - 1);
    return path;
}

std::u16string get_parent_folder(const std::u16string& folder)
{
    // Stripping first makes "/a/b/" and "/a/b" both give "/a/".
    return get_folder(strip_trailing_separator(folder));
}

std::u16string join_path(const std::u16string& folder, const std::u16string& name)
{
    if (folder.empty())
        return name;
    // Only one trailing separator is dropped: "/x//" joined with "n" gives "/x//n".
    return strip_trailing_separator(folder) + path_separator + name;
}

std::u16string to_forward_slashes(const std::u16string& path)
{
    std::u16string result = path;
    for (char16_t& character : result)
        if (character == u'\\')
            character = u'/';
    return result;
}

std::u16string normalize_path(const std::u16string& path)
{
    // Lower-casing makes comparisons ignore case even on a case-sensitive volume.
    return fundo::to_lower(strip_trailing_separator(expand_path(path)));
}

bool paths_equal(const std::u16string& a, const std::u16string& b)
{
    return normalize_path(a) == normalize_path(b);
}

bool is_path_under(const std::u16string& folder, const std::u16string& path)
{
    const std::u16string outer = normalize_path(folder);
    const std::u16string inner = normalize_path(path);
    // The prefix test alone would let "/cards/a" hold "/cards/ab"; the next line requires the end
    // or a separator right after the folder.
    if (inner.size() < outer.size() || inner.compare(0, outer.size(), outer) != 0)
        return false;
    return inner.size() == outer.size() || inner[outer.size()] == path_separator;
}

} // namespace os
