/*
 * Mirrors the device screen in an in-memory frame so that tests can read it back and drive input
 * directly. present copies the clipped area of the screen surface into frame_ under the mutex.
 * shown hands back a copy of that frame with every pixel made opaque. tap, drag and the key calls
 * inject their events in order on the calling thread.
 */
#include "platform/display/headless_display.h"

#include "platform/gdi/gdi.h"

#include <algorithm>

namespace platform {

HeadlessDisplay::HeadlessDisplay(Point size) : Display(size), frame_(size.x, size.y)
{}

void HeadlessDisplay::present(const Rect& area)
{
    const Rect shown_area = clip_to_screen(area);
    if (shown_area.empty())
        return;
    const Surface part = copy_screen(&shown_area);
    std::lock_guard<std::mutex> hold(mutex_);
    // copy_screen may return less than the clipped area, so each row and row count is bounded by
    // both sizes.
    const int width = std::min(part.width(), shown_area.width());
    for (int y = 0; y < std::min(part.height(), shown_area.height()); ++y)
        std::copy_n(part.row(y), width, frame_.row(shown_area.top + y) + shown_area.left);
}

void HeadlessDisplay::hold_off_screen_saver()
{
    std::lock_guard<std::mutex> hold(mutex_);
    ++hold_offs_;
}

Surface HeadlessDisplay::shown() const
{
    std::lock_guard<std::mutex> hold(mutex_);
    Surface opaque = frame_;
    std::uint32_t* pixels = opaque.data();
    // Forces the alpha byte, so 0x00123456 reads back as 0xFF123456.
    std::transform(pixels, pixels + std::size_t(opaque.width()) * std::size_t(opaque.height()),
                   pixels, [](std::uint32_t p) { return p | 0xFF000000u; });
    return opaque;
}

void HeadlessDisplay::tap(Point point)
{
    inject_pointer(PointerAction::down, point);
    inject_pointer(PointerAction::up, point);
}

void HeadlessDisplay::drag(Point from, Point to)
{
    inject_pointer(PointerAction::down, from);
    inject_pointer(PointerAction::move, to);
    inject_pointer(PointerAction::up, to);
}

void HeadlessDisplay::press_key(std::uint32_t virtual_key, char16_t character)
{
    inject_key(virtual_key, true, character);
    // The release carries no character.
    inject_key(virtual_key, false, 0);
}

void HeadlessDisplay::hold_key(std::uint32_t virtual_key, int repeats, char16_t character)
{
    // The loop sends repeats + 1 downs: repeats 2 gives three downs, then one up.
    for (int press = 0; press <= repeats; ++press)
        inject_key(virtual_key, true, character);
    inject_key(virtual_key, false, 0);
}

int HeadlessDisplay::screen_saver_hold_offs() const
{
    std::lock_guard<std::mutex> hold(mutex_);
    return hold_offs_;
}

} // namespace platform
