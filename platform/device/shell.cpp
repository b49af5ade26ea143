#include "platform/device/shell.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/device/clock.h"
#include "platform/text/code_page.h"
#include "platform/text/utf8.h"
#include "platform/window/message.h"

extern char** environ;

namespace platform {
namespace {

// Spawn attributes that give the child an empty signal mask and the default action for the
// signals the parent may have ignored, whatever the parent's own state.
class SpawnAttributes {
public:
    SpawnAttributes()
    {
        ::posix_spawnattr_init(&attributes_);
        sigset_t none;
        sigemptyset(&none);
        ::posix_spawnattr_setsigmask(&attributes_, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGCHLD);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGQUIT);
        ::posix_spawnattr_setsigdefault(&attributes_, &defaults);
        ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

// The child's id; nothing (errno set) when it could not be started.
std::optional<pid_t> spawn(const std::u16string& program,
                           const std::vector<std::u16string>& arguments)
{
    std::vector<std::string> words;
    words.push_back(utf16_to_utf8(program));
    for (const std::u16string& argument : arguments)
        words.push_back(utf16_to_utf8(argument));
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const SpawnAttributes attributes;
    pid_t child = 0;
    const bool search_path = words.front().find('/') == std::string::npos;
    const int result =
        search_path
            ? ::posix_spawnp(&child, argv[0], nullptr, attributes.get(), argv.data(), environ)
            : ::posix_spawn(&child, argv[0], nullptr, attributes.get(), argv.data(), environ);
    if (result != 0) {
        errno = result;
        return std::nullopt;
    }
    return child;
}

// The child's wait status once it ended; nothing when it cannot be waited for.
std::optional<int> wait_status(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return std::nullopt;
    }
    return status;
}

std::optional<int> wait_for(pid_t child)
{
    const std::optional<int> status = wait_status(child);
    if (!status || !WIFEXITED(*status))
        return std::nullopt;
    return WEXITSTATUS(*status);
}

// The exit status, or 128 plus the signal's number as a shell reports it; 0 for a normal end.
WParam failure_code(int status)
{
    if (WIFEXITED(status))
        return static_cast<WParam>(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return static_cast<WParam>(128 + WTERMSIG(status));
    return 0;
}

void tell_early_failure(const OpenerFailureNotice& notice, std::uint64_t started_ms,
                        std::optional<int> status)
{
    if (notice.window == 0 || !status || monotonic_ms() - started_ms > notice.within_ms)
        return;
    const WParam code = failure_code(*status);
    if (code != 0)
        post_message(notice.window, notice.message, code, 0);
}

void reap_in_background(pid_t child, const OpenerFailureNotice& notice = {})
{
    const std::uint64_t started_ms = monotonic_ms();
    try {
        std::thread([child, notice, started_ms] {
            tell_early_failure(notice, started_ms, wait_status(child));
        }).detach();
    } catch (const std::system_error&) {
        // Without a thread the child stays a zombie until this process ends; it runs all the same.
    }
}

std::u16string opener()
{
    const char* value = std::getenv("MARVENTO_OPENER");
    if (value != nullptr && value[0] != '\0')
        return utf8_to_utf16(value);
    return u"xdg-open";
}

bool open_with_opener(const std::u16string& target, const OpenerFailureNotice& notice)
{
    const std::optional<pid_t> child = spawn(opener(), {target});
    if (!child)
        return false;
    reap_in_background(*child, notice);
    return true;
}

bool has_exe_suffix(const std::u16string& file)
{
    static const std::u16string suffix = u".exe";
    if (file.size() <= suffix.size())
        return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        if (lower_case(file[file.size() - suffix.size() + i]) != suffix[i])
            return false;
    }
    return true;
}

bool is_executable_file(const struct stat& info, const std::string& path)
{
    return S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool starts_with_ignoring_case(const std::u16string& text, std::u16string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lower_case(text[i]) != prefix[i])
            return false;
    }
    return true;
}

} // namespace

bool start_program(const std::u16string& program, const std::vector<std::u16string>& arguments)
{
    const std::optional<pid_t> child = spawn(program, arguments);
    if (!child)
        return false;
    reap_in_background(*child);
    return true;
}

std::optional<int> run_program(const std::u16string& program,
                               const std::vector<std::u16string>& arguments)
{
    const std::optional<pid_t> child = spawn(program, arguments);
    if (!child)
        return std::nullopt;
    return wait_for(*child);
}

bool shell_open(const std::u16string& file, const std::u16string& arguments,
                const OpenerFailureNotice& notice)
{
    std::vector<std::u16string> argument_vector;
    if (!arguments.empty())
        argument_vector.push_back(arguments);
    const std::string path = utf16_to_utf8(file);
    struct stat info {};
    if (path.empty())
        return false;
    if (::stat(path.c_str(), &info) != 0) {
        if (has_exe_suffix(file)) {
            const std::u16string program = file.substr(0, file.size() - 4);
            if (::stat(utf16_to_utf8(program).c_str(), &info) == 0)
                return shell_open(program, arguments, notice);
        }
        if (path.find('/') == std::string::npos)
            return start_program(file, argument_vector);
        return false;
    }
    // An existing file is started by its path, never looked up on PATH.
    const std::u16string target = path.find('/') == std::string::npos ? u"./" + file : file;
    if (is_executable_file(info, path)) {
        if (start_program(target, argument_vector))
            return true;
        // A document marked executable, as on a memory card's FAT volume, or a volume mounted
        // without execution: open it instead.
        if (errno != ENOEXEC && errno != EACCES)
            return false;
    }
    return open_with_opener(target, notice);
}

bool is_web_address(const std::u16string& address)
{
    for (const std::u16string_view scheme : {u"http://", u"https://"}) {
        if (address.size() > scheme.size() && starts_with_ignoring_case(address, scheme))
            return true;
    }
    return false;
}

bool open_web_address(const std::u16string& address, const OpenerFailureNotice& notice)
{
    if (!is_web_address(address))
        return false;
    return open_with_opener(address, notice);
}

} // namespace platform
