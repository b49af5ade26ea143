#pragma once

// The build's stage folder (<build>/stage): the program folder as it ships, with the skins,
// language files, help and pictures. Tests that need the shipped data read it there; the build
// lays it out before the tests run.
//
//   vestro::Properties skin;
//   platform::set_device_profile(profile);
//   skin.load_skin(shipped_skin("default/default.skin"), screen, form_work_area(profile));

#include <filesystem>
#include <string>

#include "platform/device/device_profile.h"
#include "platform/text/utf8.h"
#include "platform/window/screen_band.h"
#include "ui/draw/geometry.h"

inline std::filesystem::path stage_folder()
{
    return std::filesystem::path(MARVENTO_BINARY_DIR) / "stage";
}

// The path of a shipped skin under "skins/" ("default/default.skin", "settings/dialogs.skin"),
// as the skin holder takes it.
inline std::u16string shipped_skin(const std::string& name)
{
    return platform::utf8_to_utf16((stage_folder() / "skins" / name).string());
}

// The area in which the device's forms are placed when they are not full screen: the screen
// without the shell's title band and its menu bar or soft keys.
inline vestro::Size form_work_area(const platform::DeviceProfile& profile)
{
    const int band = platform::shell_band_height(profile);
    return {profile.screen_width, profile.screen_height - 2 * band};
}
