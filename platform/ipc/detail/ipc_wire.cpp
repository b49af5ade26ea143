/*
 * Frames the window directory's requests and answers on non-blocking Unix sockets. Each message is
 * a fixed ipc_header_size header that starts with ipc_magic and gives the payload length, followed
 * by the payload. Every read and write loops over partial transfers and waits with poll until an
 * absolute deadline taken from real_ms, so one deadline can cover a whole exchange. Readers reject
 * a wrong magic, or a payload over the caller's maximum, before allocating. connect_socket and
 * peer_is_same_user open and check a connection before any frame is sent.
 */
#include "platform/ipc/detail/ipc_wire.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::detail {
namespace {

bool wait_fd(int fd, short events, std::uint64_t deadline)
{
    for (;;) {
        const std::uint64_t now = real_ms();
        // The remaining time is recomputed on each pass, so EINTR retries do not stretch the
        // deadline.
        if (now >= deadline)
            return false;
        pollfd p{fd, events, 0};
        // Each poll is capped at 60000 ms so the timeout fits an int; with 90 s left it polls for
        // 60 s, then for the remaining 30 s.
        const int n = poll(&p, 1, static_cast<int>(std::min<std::uint64_t>(deadline - now, 60000)));
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

bool write_all(int fd, const std::uint8_t* data, std::size_t size, std::uint64_t deadline)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a send to a closed peer into an EPIPE error instead of a SIGPIPE
        // signal.
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (!wait_fd(fd, POLLOUT, deadline))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

bool read_all(int fd, std::uint8_t* data, std::size_t size, std::uint64_t deadline)
{
    while (size > 0) {
        const ssize_t n = recv(fd, data, size, 0);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (!wait_fd(fd, POLLIN, deadline))
                return false;
        } else {
            return false; // closed early or failed
        }
    }
    return true;
}

template <class T>
void put(std::uint8_t* at, T v)
{
    std::memcpy(at, &v, sizeof v);
}

template <class T>
T get(const std::uint8_t* at)
{
    T v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

bool write_frame(int fd, const std::uint8_t (&header)[ipc_header_size],
                 const std::vector<std::uint8_t>& payload, std::uint64_t deadline)
{
    return write_all(fd, header, sizeof header, deadline) &&
           write_all(fd, payload.data(), payload.size(), deadline);
}

} // namespace

std::uint64_t real_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The monotonic clock keeps deadlines unaffected by wall-clock changes; 12 s and 345678901 ns
    // give 12345 ms.
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
           static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

bool write_request(int fd, const IpcRequest& r, std::uint64_t deadline)
{
    std::uint8_t h[ipc_header_size];
    // Request header: magic at byte 0, op at 4, window at 8, payload size at 12 and data at 16.
    put(h, ipc_magic);
    put(h + 4, static_cast<std::uint32_t>(r.op));
    put(h + 8, r.window);
    put(h + 12, static_cast<std::uint32_t>(r.payload.size()));
    put(h + 16, r.data);
    return write_frame(fd, h, r.payload, deadline);
}

bool read_request(int fd, IpcRequest& r, std::uint32_t max_payload, std::uint64_t deadline)
{
    std::uint8_t h[ipc_header_size];
    if (!read_all(fd, h, sizeof h, deadline) || get<std::uint32_t>(h) != ipc_magic)
        return false;
    r.op = static_cast<IpcOp>(get<std::uint32_t>(h + 4));
    r.window = get<std::uint32_t>(h + 8);
    const auto size = get<std::uint32_t>(h + 12);
    r.data = get<std::uint64_t>(h + 16);
    // The size is checked before resize, so a header alone cannot make this side reserve more than
    // max_payload bytes.
    if (size > max_payload)
        return false;
    r.payload.resize(size);
    return read_all(fd, r.payload.data(), size, deadline);
}

bool write_answer(int fd, const IpcAnswer& a, std::uint64_t deadline)
{
    std::uint8_t h[ipc_header_size];
    put(h, ipc_magic);
    put(h + 4, static_cast<std::uint32_t>(a.status));
    // An answer's header differs from a request's: the result fills bytes 8 to 15, the payload
    // size sits at 16, and 20 holds a zero.
    put(h + 8, a.result);
    put(h + 16, static_cast<std::uint32_t>(a.payload.size()));
    put(h + 20, std::uint32_t{0});
    return write_frame(fd, h, a.payload, deadline);
}

bool read_answer(int fd, IpcAnswer& a, std::uint32_t max_payload, std::uint64_t deadline)
{
    std::uint8_t h[ipc_header_size];
    if (!read_all(fd, h, sizeof h, deadline) || get<std::uint32_t>(h) != ipc_magic)
        return false;
    a.status = static_cast<IpcStatus>(get<std::uint32_t>(h + 4));
    a.result = get<std::int64_t>(h + 8);
    const auto size = get<std::uint32_t>(h + 16);
    if (size > max_payload)
        return false;
    a.payload.resize(size);
    return read_all(fd, a.payload.data(), size, deadline);
}

bool peer_is_same_user(int fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    // SO_PEERCRED gives the credentials of the other end; a failed or short result counts as a
    // different user.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    return cred.uid == getuid();
}

int connect_socket(const std::string& path, std::uint64_t deadline)
{
    sockaddr_un addr{};
    // Same length rule as the server's bind; errno is set so the caller sees a reason.
    if (path.size() >= sizeof addr.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    for (;;) {
        if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0)
            return fd;
        if (errno == EINTR)
            continue;
        // Any error other than EAGAIN, such as ECONNREFUSED, stops at once; ask reads that errno
        // to spot a socket left by a dead process.
        if (errno != EAGAIN || real_ms() >= deadline)
            break;
        // The listener's backlog is full: try again shortly, until the deadline.
        poll(nullptr, 0, 10);
    }
    // errno is saved around close so the caller still sees the connect error.
    const int saved = errno;
    close(fd);
    errno = saved;
    return -1;
}

} // namespace platform::detail
