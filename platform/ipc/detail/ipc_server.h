#pragma once

// The listening end of the window directory (see ipc.h): while this process has top-level
// windows, a thread answers requests on "<pid>.sock" in the window socket folder. Internal to
// platform/.

#include <mutex>
#include <string>
#include <thread>

namespace platform::detail {

struct IpcRequest;
struct IpcAnswer;

class IpcServer {
public:
    static IpcServer& instance();

    // Starts listening unless it already does or the folder is not safe. Called after a
    // top-level window was created.
    void ensure_running();
    // Stops listening when this process has no top-level window left. Called after a
    // top-level window was destroyed; never from the listening thread.
    void stop_when_idle();
    bool running();

private:
    IpcServer() = default;
    static void on_exit();
    bool open_socket();
    void close_socket();
    void run(int listen_fd, int wake_fd);
    void serve(int fd);
    IpcAnswer answer(const IpcRequest& request);

    std::mutex mutex_;
    std::thread thread_;
    int listen_fd_ = -1;
    int wake_read_ = -1;
    int wake_write_ = -1;
    std::string path_;
};

} // namespace platform::detail
