/*
 * Draws the owner's points and colours into an off-screen surface through TrackPainter, then
 * copies that surface to the screen, shifted by the pen's pan offset. refresh and a size change
 * set dirty_, and only a paint that finds dirty_ set rebuilds the drawing. Pointer events go to
 * TrackPen, and a repaint is requested only when it reports a change. Skin properties are read
 * into look_ and colours at construction and on each reload.
 */
#include "app/track_view/control_track.h"

#include <array>

#include "app/track/mark.h"
#include "base/os/log.h"
#include "base/time/stopwatch.h"
#include "ui/draw/clip_scope.h"

namespace {

// The skin's ten colours make a list of thirteen: the first three stand twice.
constexpr std::array<const char16_t*, 13> colour_properties{
    u"Color0", u"Color1", u"Color2", u"Color0", u"Color1", u"Color2", u"Color3",
    u"Color4", u"Color5", u"Color6", u"Color7", u"Color8", u"Color9"};

struct MarkProperty {
    int kind;
    const char16_t* name;
};

// Each entry loads the named picture into the slot of look_.marks indexed by that kind.
constexpr std::array<MarkProperty, 5> mark_properties{{{mark_kind_track_begin, u"MarkTrack"},
                                                       {mark_kind_pushpin, u"MarkPushpin"},
                                                       {mark_kind_disconnect, u"MarkDisconnect"},
                                                       {mark_kind_pass, u"MarkPass"},
                                                       {mark_kind_break, u"MarkBreak"}}};

} // namespace

ControlTrack::ControlTrack(vestro::Container& container, const std::u16string& name,
                           vestro::ControlMode mode)
    : Control(container, name, mode), painter_(size())
{
    load_track_properties();
}

ControlTrack::~ControlTrack() = default;

void ControlTrack::refresh()
{
    dirty_ = true;
    invalidate();
}

void ControlTrack::paint(vestro::Canvas& canvas, vestro::Point clip_position,
                         vestro::Size clip_size)
{
    Stopwatch stopwatch;
    // Everything painted here, the panned copy included, is clipped to the control's rectangle.
    const vestro::ClipScope clip(canvas, position(), size());
    if (dirty_) {
        dirty_ = false;
        // A rebuilt drawing starts unpanned.
        pen_.reset_offset();
        painter_.paint(points, colours, look_, size(), stopwatch);
    }
    painter_.surface().blit(canvas, position() + pen_.offset());
    Control::paint(canvas, clip_position, clip_size);
    os::log_lap(u"ControlTrack::paint4 ", stopwatch);
}

void ControlTrack::on_pointer_move(vestro::Point point)
{
    if (pen_.move(point))
        invalidate();
}

void ControlTrack::on_pointer_down(vestro::Point point, bool double_tap)
{
    // Nothing moves yet, so no repaint is requested.
    pen_.down(point);
}

void ControlTrack::on_pointer_up(vestro::Point point, bool double_tap)
{
    if (pen_.up(point))
        invalidate();
}

void ControlTrack::set_rect(vestro::Point position, vestro::Size size)
{
    // Compared before set_rect, since afterwards size() already returns the new size.
    const bool resized = !(size == this->size());
    Control::set_rect(position, size);
    // A move alone keeps both the surface and its drawing.
    if (!resized)
        return;
    painter_.resize(size);
    dirty_ = true;
}

void ControlTrack::load_properties()
{
    Control::load_properties();
    load_track_properties();
}

void ControlTrack::load_track_properties()
{
    look_.background = get_color(u"BackColor", vestro::Color{});
    // Cleared so that a reload replaces the list rather than growing it; afterwards it always
    // holds thirteen entries.
    colours.clear();
    for (const char16_t* property : colour_properties)
        colours.push_back(get_color(property, vestro::Color{}));
    for (const MarkProperty& mark : mark_properties)
        look_.marks[static_cast<std::size_t>(mark.kind)] =
            get_picture(mark.name, vestro::Picture());
    look_.pointer = get_picture(u"Pointer", vestro::Picture());
    // A missing width defaults to 1 before scaling.
    look_.width_small = get_scaled_int(u"WidthSmall", 1);
    look_.width_big = get_scaled_int(u"WidthBig", 1);
}
