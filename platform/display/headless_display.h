#pragma once

// The display without a host window: the screen shown is a frame in memory that takes the
// screen surface's pixels of every presented area, and input comes from whoever drives it
// (tests). Everything happens at once on the calling thread, so what a test sees is fixed.

#include "platform/display/display.h"

#include <mutex>

namespace platform {

class HeadlessDisplay : public Display {
public:
    explicit HeadlessDisplay(Point size);

    DisplayKind kind() const override { return DisplayKind::headless; }
    void present(const Rect& area) override;
    // Input is injected directly, and damage is shown when it happens: nothing waits.
    void pump() override {}
    void hold_off_screen_saver() override;
    Surface shown() const override;

    // A stylus tap (down and up) and a drag from one point to another, in screen coordinates.
    void tap(Point point);
    void drag(Point from, Point to);
    // A key pressed and released, with the character it produces (0 for none).
    void press_key(std::uint32_t virtual_key, char16_t character = 0);
    // A key held down: pressed, repeated `repeats` times by the key repeat, then released.
    void hold_key(std::uint32_t virtual_key, int repeats, char16_t character = 0);

    // How often the screen saver was held off.
    int screen_saver_hold_offs() const;

protected:
    void damaged(const Rect& area) override { present(area); }

private:
    mutable std::mutex mutex_;
    Surface frame_;
    int hold_offs_ = 0;
};

} // namespace platform
