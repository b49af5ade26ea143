#pragma once

// Bands of the screen that the emulated shell keeps for its own windows: the title band at the
// top, the menu bars or the soft keys at the bottom. While a band is held, the work area
// (window.h `get_work_area`, where CW_USEDEFAULT windows go) is the screen without the bands
// held. Bands of one edge lie over one another at that edge, as every form's menu bar lies in
// the one bottom band of the device: an edge takes the room of its highest band. Changing the
// bands sends no message: forms compute their own work area from the same heights
// (`shell_band_height`).
//
// A `ScreenBand` is the owner of one band: the band is given back when it is destroyed.
// UI thread; the work area it changes may be read from any thread.

#include "platform/device/device_profile.h"
#include "platform/window/window_types.h"

#include <cstdint>

namespace platform {

enum class ScreenEdge { top, bottom };

// The height of the shell's title band and of its menu bar on this device: on Smartphone by
// screen width 176 gives 20, 240 gives 27, 352 gives 40, 480 gives 54, and any other width the
// height of the nearest of these below it (20 below 176); on Pocket PC 26 below a width of 480,
// else 52.
int shell_band_height(const DeviceProfile& profile);
// The same for the screen as it is now: its width may differ from the profile's after a
// rotation.
int shell_band_height();

class ScreenBand {
public:
    // Takes a band of `height` pixels (0 or more; negative counts as 0) at the edge.
    ScreenBand(ScreenEdge edge, int height);
    ~ScreenBand();
    ScreenBand(ScreenBand&& other) noexcept;
    ScreenBand& operator=(ScreenBand&& other) noexcept;
    ScreenBand(const ScreenBand&) = delete;
    ScreenBand& operator=(const ScreenBand&) = delete;

    // A hidden band has a height of 0.
    void set_height(int height);
    int height() const;
    ScreenEdge edge() const { return edge_; }
    // Where the band lies now, in screen coordinates (empty when its height is 0).
    Rect rect() const;

private:
    void release();

    ScreenEdge edge_;
    std::uint32_t id_ = 0;
};

// The room the bands held at the edge take: the height of the highest.
int screen_bands_height(ScreenEdge edge);

} // namespace platform
