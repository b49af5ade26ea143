#pragma once

// The control that draws a track ("ctrlTrack" of the main form's preview and of the track
// view): the owner projects the track into `points` (see LineProcessor), colours and marks
// them, and calls `refresh`; the control rebuilds its off-screen drawing at the next paint
// only then, and otherwise just copies it. The pen pans the copy while it is down and is
// reported to the listener as pen down, drag and click (see TrackPen).
//
//   ControlTrack track(*this, u"ctrlTrack", vestro::ControlMode::BY_ID);
//   track.set_listener(this);
//   track.points = ...;
//   track.refresh();
//
// Skin properties, by the control's name: BackColor, Color0 to Color9 (the colour list is
// Color0, Color1, Color2, Color0, Color1, Color2, Color3 ... Color9: thirteen entries, so a
// colour index k shows entry k modulo 13), the pictures MarkTrack, MarkPushpin, MarkDisconnect,
// MarkPass, MarkBreak and Pointer, and the scaled widths WidthSmall and WidthBig (default 1).
//
// The drawing surface has the control's size: a change of size (a skin reload after the screen
// turned) makes it again, and the next paint rebuilds the drawing on it.
//
// UI thread only.

#include <string>
#include <vector>

#include "app/track_view/screen_point.h"
#include "app/track_view/track_listener.h"
#include "app/track_view/track_painter.h"
#include "app/track_view/track_pen.h"
#include "ui/draw/color.h"
#include "ui/form/container.h"
#include "ui/form/control.h"

class ControlTrack : public vestro::Control {
public:
    using Listener = TrackListener;

    ControlTrack(vestro::Container& container, const std::u16string& name,
                 vestro::ControlMode mode);
    ~ControlTrack() override;

    // Null: the pen is ignored.
    void set_listener(Listener* listener) { pen_.set_listener(listener); }
    // The owner changed `points` or `colours`: the next paint rebuilds the drawing.
    void refresh();

    // Rebuilds the drawing when asked to, then copies it at the pan offset.
    void paint(vestro::Canvas& canvas, vestro::Point clip_position,
               vestro::Size clip_size) override;
    void on_pointer_move(vestro::Point point) override;
    void on_pointer_down(vestro::Point point, bool double_tap) override;
    void on_pointer_up(vestro::Point point, bool double_tap) override;
    // A new size takes a new surface, drawn afresh at the next paint.
    void set_rect(vestro::Point position, vestro::Size size) override;
    // The control's properties, then the track's; a reload that keeps the size does not
    // rebuild the drawing.
    void load_properties() override;
    void load_track_properties();

    const TrackLook& look() const { return look_; }
    vestro::Point pan_offset() const { return pen_.offset(); }

    // Read by the control only while painting.
    ScreenPointList points;
    std::vector<vestro::Color> colours;

private:
    TrackLook look_;
    TrackPainter painter_;
    TrackPen pen_;
    bool dirty_ = true;
};
