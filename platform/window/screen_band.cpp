/*
 * Keeps the shell's screen bands in the window system's shared band list under its mutex,
 * refitting the work area after every add, removal or height change. Each ScreenBand holds the id
 * of its record; id 0 marks a released or moved-from object, so giving back happens at most once.
 * shell_band_height picks band heights from the device profile.
 */
#include "platform/window/screen_band.h"

#include "platform/window/detail/window_system.h"
#include "platform/window/window.h"

#include <algorithm>
#include <utility>

namespace platform {

using detail::ws;

namespace {

struct BandOfWidth {
    int width;
    int height;
};

// The Smartphone's bars by the screen widths of its devices, narrowest first.
constexpr BandOfWidth smartphone_bands[] = {{176, 20}, {240, 27}, {352, 40}, {480, 54}};

// A width between two listed ones takes the height of the one below it; a width below the
// narrowest takes the narrowest's, so that no screen loses its title band and soft keys.
int smartphone_band_height(int width)
{
    // Ends at the widest listed width not above the screen's: 300 passes 176 and 240 and gives 27;
    // 100 passes none and keeps 20.
    int height = smartphone_bands[0].height;
    for (const BandOfWidth& band : smartphone_bands)
        if (width >= band.width)
            height = band.height;
    return height;
}

} // namespace

int shell_band_height(const DeviceProfile& profile)
{
    if (!profile.is_smartphone())
        return profile.screen_width < 480 ? 26 : 52;
    return smartphone_band_height(profile.screen_width);
}

int shell_band_height()
{
    DeviceProfile profile = device_profile();
    // A copy of the profile with the live screen width, so a rotated screen gets the height of its
    // current width.
    profile.screen_width = get_screen_size().x;
    return shell_band_height(profile);
}

ScreenBand::ScreenBand(ScreenEdge edge, int height) : edge_(edge)
{
    std::lock_guard<std::mutex> hold(ws().mutex);
    id_ = ws().next_band++;
    ws().bands.push_back(detail::BandRecord{id_, edge, std::max(0, height)});
    ws().fit_work_area_to_bands();
}

ScreenBand::~ScreenBand()
{
    release();
}

// The moved-from object gets id 0, so its destructor gives nothing back.
ScreenBand::ScreenBand(ScreenBand&& other) noexcept
    : edge_(other.edge_), id_(std::exchange(other.id_, 0))
{}

ScreenBand& ScreenBand::operator=(ScreenBand&& other) noexcept
{
    if (this != &other) {
        // This object's own band is given back before it takes the other's.
        release();
        edge_ = other.edge_;
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void ScreenBand::release()
{
    if (id_ == 0)
        return;
    std::lock_guard<std::mutex> hold(ws().mutex);
    std::erase_if(ws().bands, [this](const detail::BandRecord& band) { return band.id == id_; });
    ws().fit_work_area_to_bands();
    id_ = 0;
}

void ScreenBand::set_height(int height)
{
    std::lock_guard<std::mutex> hold(ws().mutex);
    for (detail::BandRecord& band : ws().bands)
        if (band.id == id_)
            band.height = std::max(0, height);
    ws().fit_work_area_to_bands();
}

int ScreenBand::height() const
{
    std::lock_guard<std::mutex> hold(ws().mutex);
    for (const detail::BandRecord& band : ws().bands)
        if (band.id == id_)
            return band.height;
    // 0 when no record has the id, as after release or a move.
    return 0;
}

Rect ScreenBand::rect() const
{
    // height() takes the mutex itself, so it runs before the lock below; locking the same
    // std::mutex twice on one thread would deadlock.
    const int own = height();
    if (own == 0)
        return Rect{};
    std::lock_guard<std::mutex> hold(ws().mutex);
    const Point screen = ws().screen;
    return edge_ == ScreenEdge::top ? Rect{0, 0, screen.x, own}
                                    : Rect{0, screen.y - own, screen.x, screen.y};
}

int screen_bands_height(ScreenEdge edge)
{
    std::lock_guard<std::mutex> hold(ws().mutex);
    return ws().bands_height(edge);
}

} // namespace platform
