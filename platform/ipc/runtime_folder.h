#pragma once

// The per-user runtime folder where the named mutexes and the window directory live.
//
// The base is $XDG_RUNTIME_DIR when it is an absolute path to a folder owned by this user that
// no one else may write to; otherwise "/tmp/marvento-<uid>", created with mode 0700 (and
// refused when it exists as a symbolic link, not as a folder, with another owner, or with a mode
// other than 0700). Under the base, "marvento" holds the lock files and "marvento/windows" the
// window sockets; both are created with mode 0700 and refused when they are links, belong to
// someone else or have another mode. Nothing is cached, so a changed environment is seen at
// the next call.

#include <optional>
#include <string>

namespace platform {

// "<base>/marvento", created when missing; nothing when it cannot be made safe.
std::optional<std::string> runtime_folder();

// "<base>/marvento/windows", created when missing; nothing when it cannot be made safe.
std::optional<std::string> window_socket_folder();

// True when `path` is a real folder (not a link) owned by this user with exactly mode 0700.
bool is_private_folder(const std::string& path);

} // namespace platform
