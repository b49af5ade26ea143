#include "platform/device/serial_wake.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

SerialWake::SerialWake() : descriptor_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{}

SerialWake::~SerialWake()
{
    if (descriptor_ >= 0)
        close(descriptor_);
}

void SerialWake::ring()
{
    const std::uint64_t one = 1;
    if (descriptor_ < 0)
        return;
    // Only a counter at its maximum refuses the write, and that bell has rung already.
    [[maybe_unused]] const ssize_t written = write(descriptor_, &one, sizeof one);
}

bool SerialWake::take_rings()
{
    std::uint64_t rings = 0;
    return descriptor_ >= 0 && read(descriptor_, &rings, sizeof rings) == sizeof rings;
}

} // namespace platform
