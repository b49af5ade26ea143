#include "platform/ipc/runtime_folder.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

bool owned_folder(const struct stat& st)
{
    return S_ISDIR(st.st_mode) && st.st_uid == getuid();
}

// The XDG runtime folder, when it is one we may trust: absolute, a folder of ours that
// nobody else can write to.
std::optional<std::string> xdg_base()
{
    const char* env = std::getenv("XDG_RUNTIME_DIR");
    if (!env || env[0] != '/')
        return std::nullopt;
    struct stat st {};
    if (stat(env, &st) != 0 || !owned_folder(st) || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return std::nullopt;
    return std::string(env);
}

// Creates a private folder when missing and accepts it only when it is private.
std::optional<std::string> private_folder(const std::string& path)
{
    if (mkdir(path.c_str(), 0700) == 0) {
        // The umask may have taken bits away from 0700; it can only have narrowed it.
        if (chmod(path.c_str(), 0700) != 0)
            return std::nullopt;
    } else if (errno != EEXIST) {
        return std::nullopt;
    }
    if (!is_private_folder(path))
        return std::nullopt;
    return path;
}

std::optional<std::string> base_folder()
{
    if (auto xdg = xdg_base())
        return xdg;
    return private_folder("/tmp/marvento-" + std::to_string(getuid()));
}

} // namespace

bool is_private_folder(const std::string& path)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return false;
    return owned_folder(st) && (st.st_mode & 07777) == 0700;
}

std::optional<std::string> runtime_folder()
{
    auto base = base_folder();
    if (!base)
        return std::nullopt;
    return private_folder(*base + "/marvento");
}

std::optional<std::string> window_socket_folder()
{
    auto folder = runtime_folder();
    if (!folder)
        return std::nullopt;
    return private_folder(*folder + "/windows");
}

} // namespace platform
