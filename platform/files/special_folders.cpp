/*
 * Answers two questions for the rest of the program: the full path of the running program file,
 * and the folder behind a special-folder number. The program path joins the real file name from
 * /proc/self/exe to a folder that a run-time override, and after it the MARVENTO_APP_PATH
 * variable, may replace. The override sits under a mutex, so tests can change it while other
 * threads ask. Special folders are worked out anew on each call from HOME (or the password
 * database), the XDG base variables and user-dirs.dirs, in UTF-8, and become UTF-16 only at the
 * public functions.
 */
#include "platform/files/special_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/text/utf8.h"

namespace platform {
namespace {

// The special-folder numbers the switch in special_folder_native answers; any other number gives
// an empty path.
constexpr int csidl_programs = 2;
constexpr int csidl_personal = 5;
constexpr int csidl_startup = 7;
constexpr int csidl_startmenu = 11;
constexpr int csidl_windows = 36;
constexpr int csidl_program_files = 38;

// Guards app_path_override, which set_app_path_for_tests writes and app_full_name reads, possibly
// from different threads.
std::mutex app_path_mutex;
std::optional<std::string> app_path_override;

// The program file by /proc/self/exe; the buffer grows until the name fits whole.
std::string real_program_file()
{
    std::vector<char> buffer(1024);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        // readlink adds no terminator and cuts a name that does not fit, so a result that fills
        // the whole buffer may be cut; the buffer then doubles (1024, 2048, 4096, ...) until the
        // length comes back smaller than its size.
        if (static_cast<std::size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

std::string strip_trailing_slashes(std::string folder)
{
    // Keeps a lone "/" so the root folder does not become empty; "/a//" becomes "/a".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

const std::string& app_path_from_environment()
{
    static const std::string folder = [] {
        const char* value = std::getenv("MARVENTO_APP_PATH");
        return value != nullptr ? strip_trailing_slashes(value) : std::string();
    }();
    return folder;
}

std::string file_name_of(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string home_folder()
{
    // A HOME that is unset, empty or relative is passed over for the password-database entry of
    // the effective user.
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return strip_trailing_slashes(home);
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    // getpwuid_r writes into the local 4096-byte buffer; a failed lookup, a missing entry or a
    // non-absolute home folder all end in "", which makes every special folder empty.
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return strip_trailing_slashes(found->pw_dir);
    return {};
}

// An XDG base folder: the variable when it holds an absolute path, else home + fallback.
std::string xdg_base(const char* variable, const std::string& home, const char* fallback)
{
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/')
        return strip_trailing_slashes(value);
    // home carries no trailing slash, so the fallback starts with one: "/home/u" + "/.config".
    return home + fallback;
}

// The value of one "XDG_..._DIR=" line of user-dirs.dirs: a double-quoted text that begins with
// "$HOME/" or "/", backslash escaping the next character; nothing when it has another form.
std::optional<std::string> user_dir_value(const std::string& quoted, const std::string& home)
{
    // Too short or not opened by a quote: not the form this reads.
    if (quoted.size() < 2 || quoted.front() != '"')
        return std::nullopt;
    std::string value;
    std::size_t i = 1;
    for (; i < quoted.size() && quoted[i] != '"'; ++i) {
        // A backslash takes the next character literally, so an escaped quote does not end the
        // value.
        if (quoted[i] == '\\' && i + 1 < quoted.size())
            ++i;
        value += quoted[i];
    }
    // No closing quote was found; anything after a closing quote is ignored.
    if (i >= quoted.size())
        return std::nullopt;
    if (value == "$HOME")
        return home;
    // Example: "$HOME/Docs/" with home "/home/u" gives "/home/u" + "/Docs/", stripped to
    // "/home/u/Docs".
    if (value.rfind("$HOME/", 0) == 0)
        return strip_trailing_slashes(home + value.substr(5));
    if (value.rfind('/', 0) == 0)
        return strip_trailing_slashes(value);
    return std::nullopt;
}

std::optional<std::string> user_dir(const std::string& config_home, const std::string& home,
                                    const std::string& key)
{
    // A missing or unreadable file yields no lines, so the result is nothing and the caller uses
    // its default.
    std::ifstream file(config_home + "/user-dirs.dirs");
    std::optional<std::string> found;
    std::string line;
    const std::string prefix = key + "=";
    // Every line is read: the last matching line with a usable value wins, and a later line with
    // an unusable value leaves an earlier match in place.
    while (std::getline(file, line)) {
        const std::size_t start = line.find_first_not_of(" \t");
        // Leading spaces and tabs are allowed, but the key must be followed directly by "=".
        if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0)
            continue;
        std::string quoted = line.substr(start + prefix.size());
        // Trailing blanks and the carriage return of a CRLF file are cut, so the closing quote is
        // the last character.
        quoted.erase(quoted.find_last_not_of(" \t\r") + 1);
        if (auto value = user_dir_value(quoted, home))
            found = value;
    }
    return found;
}

std::string special_folder_native(int csidl)
{
    // Without a home folder no path is built, whatever the number.
    const std::string home = home_folder();
    if (home.empty())
        return {};
    const std::string config_home = xdg_base("XDG_CONFIG_HOME", home, "/.config");
    const std::string data_home = xdg_base("XDG_DATA_HOME", home, "/.local/share");
    switch (csidl) {
    case csidl_personal:
        return user_dir(config_home, home, "XDG_DOCUMENTS_DIR").value_or(home + "/Documents");
    case csidl_windows:
        return data_home;
    case csidl_startup:
        return config_home + "/autostart";
    case csidl_programs:
    case csidl_startmenu:
        return data_home + "/applications";
    case csidl_program_files:
        return home + "/.local/bin";
    default:
        return {};
    }
}

} // namespace

std::u16string app_full_name()
{
    const std::string real = real_program_file();
    std::string folder;
    {
        std::lock_guard<std::mutex> hold(app_path_mutex);
        // The run-time override wins over the environment value.
        folder = app_path_override.value_or(app_path_from_environment());
    }
    if (folder.empty() || real.empty())
        return utf8_to_utf16(real);
    // The root as folder would otherwise give "//name". Example: folder "/opt/stage" and real
    // "/usr/bin/tool" give "/opt/stage/tool".
    return utf8_to_utf16((folder == "/" ? "" : folder) + "/" + file_name_of(real));
}

void set_app_path_for_tests(const std::u16string& folder)
{
    std::lock_guard<std::mutex> hold(app_path_mutex);
    // An empty folder clears the override, so app_full_name goes back to MARVENTO_APP_PATH or the
    // real folder.
    if (folder.empty())
        app_path_override.reset();
    else
        app_path_override = strip_trailing_slashes(utf16_to_utf8(folder));
}

std::u16string special_folder_path(int csidl)
{
    return utf8_to_utf16(special_folder_native(csidl));
}

} // namespace platform
