#pragma once

// The framing of the window directory's requests and the socket input and output with a
// deadline. Internal to platform/. Deadlines are real monotonic milliseconds: the other end
// is a process that a test's fake clock does not drive.
//
// A request is a 24-byte header (magic, operation, window, payload size, data) and a payload;
// an answer a 24-byte header (magic, status, result, payload size) and a payload. Both ends
// are processes of one user on one machine, so numbers travel in the machine's own order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::detail {

constexpr std::uint32_t ipc_magic = 0x4D565731; // "MVW1"
constexpr std::uint32_t ipc_header_size = 24;
constexpr std::uint32_t ipc_max_list = 1u << 20; // bytes of a window list
constexpr std::uint32_t ipc_max_class = 256;     // code units of a class name in a list
constexpr std::uint32_t ipc_max_title = 1024;    // code units of a title in a list

enum class IpcOp : std::uint32_t { list = 1, copy_data = 2, foreground = 3 };
enum class IpcStatus : std::uint32_t { ok = 0, no_window = 1, bad_request = 2, timed_out = 3 };

struct IpcRequest {
    IpcOp op = IpcOp::list;
    std::uint32_t window = 0;
    std::uint64_t data = 0;
    std::vector<std::uint8_t> payload;
};

struct IpcAnswer {
    IpcStatus status = IpcStatus::ok;
    std::int64_t result = 0;
    std::vector<std::uint8_t> payload;
};

std::uint64_t real_ms();

bool write_request(int fd, const IpcRequest& r, std::uint64_t deadline);
// `max_payload` bounds what the peer may make us read.
bool read_request(int fd, IpcRequest& r, std::uint32_t max_payload, std::uint64_t deadline);
bool write_answer(int fd, const IpcAnswer& a, std::uint64_t deadline);
bool read_answer(int fd, IpcAnswer& a, std::uint32_t max_payload, std::uint64_t deadline);

// True when the process at the other end of a connected Unix socket runs as this user.
bool peer_is_same_user(int fd);

// A non-blocking connection to the socket at `path`, or -1 (errno set) when it cannot be
// made before the deadline.
int connect_socket(const std::string& path, std::uint64_t deadline);

} // namespace platform::detail
