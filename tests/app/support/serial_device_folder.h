#pragma once

// The serial devices that the program lists and searches are those of a folder of the test's own
// (created here), for as long as the owner lives; then the device's own again.

#include <filesystem>

#include "platform/device/serial_port.h"

namespace app_test {

class SerialDeviceFolder {
public:
    explicit SerialDeviceFolder(const std::filesystem::path& folder)
    {
        std::filesystem::create_directories(folder);
        platform::set_serial_device_folder_for_tests(folder.string());
    }
    ~SerialDeviceFolder() { platform::set_serial_device_folder_for_tests(""); }
    SerialDeviceFolder(const SerialDeviceFolder&) = delete;
    SerialDeviceFolder& operator=(const SerialDeviceFolder&) = delete;
};

} // namespace app_test
