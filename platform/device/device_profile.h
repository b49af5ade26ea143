#pragma once

// The device the program runs as: the edition (Pocket PC or Smartphone), the version of its
// operating system and the size of its screen. The real program asked the device; here the
// profile comes from the environment variable MARVENTO_DEVICE, read on first use:
//
//   EDITION[:WIDTHxHEIGHT[:MAJOR.MINOR]]
//
// EDITION is "pocketpc" or "smartphone" (case-insensitive), the size is in pixels, the version
// that of the operating system ("5.1" when left out). Without a size the edition's usual screen
// is taken (Pocket PC 240x320, Smartphone 176x220). Examples: "smartphone:176x220",
// "pocketpc:480x640", "pocketpc:240x320:4.2". Unset or empty gives Pocket PC 240x320, OS 5.1;
// a value that does not parse gives the same default after a message on stderr.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class Edition { pocket_pc, smartphone };

struct DeviceProfile {
    Edition edition = Edition::pocket_pc;
    int os_major = 5;
    int os_minor = 1;
    int screen_width = 240;
    int screen_height = 320;

    bool is_smartphone() const { return edition == Edition::smartphone; }
    bool operator==(const DeviceProfile&) const = default;
};

// Screen sizes are capped so that every later product of two coordinates stays in an int.
inline constexpr int max_screen_side = 4096;

// The profile text parsed as described above; nothing when it does not parse (an empty text
// does not parse either). On failure `error` (when given) receives the reason.
std::optional<DeviceProfile> parse_device_profile(std::string_view text,
                                                  std::string* error = nullptr);

// The profile of this process: the one set last by set_device_profile, else the one read from
// MARVENTO_DEVICE at the first call. Safe from any thread.
DeviceProfile device_profile();

// Replaces the profile of this process (tests run both editions and several screens in one
// program). Callers that cached an answer (the edition test holds its first answer) keep it.
void set_device_profile(const DeviceProfile& profile);

// Forgets a profile set in-process: the next device_profile() reads MARVENTO_DEVICE again.
void reset_device_profile();

} // namespace platform
