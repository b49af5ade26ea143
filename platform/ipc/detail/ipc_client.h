#pragma once

// The asking end of the window directory (see ipc.h): lists other processes' top-level
// windows as handles of this process and carries WM_COPYDATA and bring-to-front requests to
// them. Internal to platform/.

#include "platform/window/window_types.h"

#include <cstdint>
#include <vector>

namespace platform::detail {

class IpcClient {
public:
    // Asks every other process in the window directory for its top-level windows; returns them
    // as handles of this process (the same handle each time for the same window), in the order
    // of the processes' ids and then each process's z-order.
    static std::vector<WindowHandle> remote_windows();

    // WM_COPYDATA to a window of another process, within `ipc_timeout_ms`; 0 when not answered.
    static LResult send_copy_data(WindowHandle window, const CopyData& data);
    static bool send_copy_data(WindowHandle window, const CopyData& data, std::uint32_t timeout_ms,
                               LResult* result);

    static bool bring_to_front(WindowHandle window);
};

} // namespace platform::detail
