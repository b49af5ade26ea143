/*
 * Blocks the calling thread through the standard library's sleep.
 */
#include "base/os/sleep.h"

#include <chrono>
#include <thread>

namespace os {

void sleep(std::uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace os
