/*
 * Draws a skin picture, shrunk to fit the control and aligned within it. read_picture_properties
 * reads the two alignments and the picture at construction and after each base load_properties.
 * set_picture replaces the picture at run time and repaints. paint gets its target rectangle from
 * the static fit_rect.
 */
#include "ui/controls/control_picture.h"

namespace vestro {

namespace {

// The scale that shrinks `length` into `room`; 1 when it fits already.
double shrink_factor(int room, int length)
{
    return room < length ? static_cast<double>(room) / length : 1.0;
}

// The start of a run of `length` aligned in [start, start + room): 0 start, 1 centre, 2 end.
int align(int start, int room, int length, int alignment)
{
    // Centring truncates toward zero, so 5 spare pixels put the run 2 pixels in.
    if (alignment == 1)
        return start + (room - length) / 2;
    if (alignment == 2)
        return start + room - length;
    return start;
}

} // namespace

ControlPicture::ControlPicture(Container& container, const std::u16string& name, ControlMode mode)
    : ControlButton(container, name, mode)
{
    set_want_focus(false);
    read_picture_properties();
}

ControlPicture::~ControlPicture() = default;

void ControlPicture::load_properties()
{
    ControlButton::load_properties();
    read_picture_properties();
}

void ControlPicture::read_picture_properties()
{
    // A missing or unknown name yields 1, which align treats as the centre.
    h_alignment_ = static_cast<HAlignment>(
        lookup_name(h_alignment_names(), get_string(u"PictureHAlignment", u"")).value_or(1));
    v_alignment_ = static_cast<VAlignment>(
        lookup_name(v_alignment_names(), get_string(u"PictureVAlignment", u"")).value_or(1));
    // The current picture is passed as the default for "Picture".
    picture_ = get_picture(u"Picture", picture_);
}

void ControlPicture::set_picture(const Picture& picture)
{
    picture_ = picture;
    invalidate();
}

Rect ControlPicture::fit_rect(Point position, Size size, Size picture_size, HAlignment h_alignment,
                              VAlignment v_alignment)
{
    const double sx = shrink_factor(size.x, picture_size.x);
    const double sy = shrink_factor(size.y, picture_size.y);
    // The smaller factor is used so that both sides fit. For example, room of 100x50 for a 200x200
    // picture gives factors 0.5 and 0.25, so the picture is drawn at 50x50 and, when centred,
    // starts 25 in from the left.
    const double factor = sy < sx ? sy : sx;
    const Size drawn{static_cast<int>(picture_size.x * factor),
                     static_cast<int>(picture_size.y * factor)};
    const Point at{align(position.x, size.x, drawn.x, static_cast<int>(h_alignment)),
                   align(position.y, size.y, drawn.y, static_cast<int>(v_alignment))};
    return make_rect(at, drawn);
}

void ControlPicture::paint(Canvas& canvas, Point clip_position, Size clip_size)
{
    const Size picture_size = picture_.get_size();
    // Nothing is drawn for a picture with no area, and the clip rectangle is not used.
    if (picture_size.x <= 0 || picture_size.y <= 0)
        return;
    const Rect drawn = fit_rect(position(), size(), picture_size, h_alignment_, v_alignment_);
    picture_.draw(canvas, drawn.position(), drawn.size());
}

} // namespace vestro
