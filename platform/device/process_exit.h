#pragma once

namespace platform {

// Ends the process at once with `status`: no destructor, atexit function or stream flush runs.
[[noreturn]] void end_process_now(int status);

} // namespace platform
