#pragma once

#include <cstdint>

namespace os {

// Suspends the calling thread for at least this many milliseconds of real time.
void sleep(std::uint32_t milliseconds);

} // namespace os
