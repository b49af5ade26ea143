/*
 * Reads the button's skin properties, picks one look per state, and paints picture and text.
 * Pointer, action key and program each keep their own press flag; every handler samples
 * is_pressed() before changing its flag, reports a change, and fires the action only when
 * is_pressed() goes from true to false. Behaviour particular to a kind of button goes to impl_,
 * which most methods dereference unchecked, so it must exist before they run.
 */
#include "ui/controls/control_button_base.h"

#include <algorithm>

namespace vestro {

namespace {

// Index i names ButtonState i here, in fallback_state and in StateSkins; read_state_skins appends
// each name to its prefix to form the key.
constexpr const char16_t* state_keys[] = {u"Normal",      u"NormalFocus",      u"Pressed",
                                          u"Highlighted", u"HighlightedFocus", u"Disabled"};

// The state whose look a state without its own entry takes; Normal has none.
constexpr int fallback_state[] = {-1, 0, 0, 0, 3, 0};

} // namespace

ControlButtonBase::ControlButtonBase(Container& container, const std::u16string& name,
                                     ControlMode mode)
    : Control(container, name, mode)
{
    // Text falls back to the current text_, so a later reload without "Text" keeps the text
    // already set.
    read_button_properties();
}

ControlButtonBase::~ControlButtonBase()
{
    impl_.reset();
}

// --- Properties ----------------------------------------------------------------------------

void ControlButtonBase::load_properties()
{
    Control::load_properties();
    read_button_properties();
}

void ControlButtonBase::read_button_properties()
{
    border_min_ = get_point(u"BorderMin", Point{0, 0});
    // BorderMax defaults to BorderMin: with BorderMin (4,2) only, a 100-wide button leaves 92
    // pixels for text.
    border_max_ = get_point(u"BorderMax", border_min_);
    state_skins_ = read_state_skins(u"");
    text_ = get_string(u"Text", text_);
    ellipsis_ = get_int(u"Ellipsis", 0) != 0;
    // Negative values become 0 and values above Font::max_kept_words are capped.
    ellipsis_kept_words_ =
        std::clamp(get_int(u"EllipsisKeepsLastWord", 0), 0, Font::max_kept_words);
    kept_words_below_ = get_int(u"KeptWordsBelow", 0) != 0;
    // A missing or unknown name gives 1, which is CENTER here and VCENTER below.
    h_alignment_ = static_cast<HAlignment>(
        lookup_name(h_alignment_names(), get_string(u"HAlignment", u"")).value_or(1));
    v_alignment_ = static_cast<VAlignment>(
        lookup_name(v_alignment_names(), get_string(u"VAlignment", u"")).value_or(1));
    // Unlike the alignments, a missing or unknown Action keeps the previous action_.
    if (const auto action = lookup_name(button_action_names(), get_string(u"Action", u"")))
        action_ = static_cast<ButtonAction>(*action);
}

StateSkins ControlButtonBase::read_state_skins(const std::u16string& prefix) const
{
    StateSkins skins;
    for (int i = 0; i < static_cast<int>(skins.size()); ++i) {
        const std::u16string key = prefix + state_keys[i];
        // States are read in index order, so the fallback is already filled: HighlightedFocus (4)
        // takes Highlighted (3), which may itself hold Normal's look; Normal falls back to an
        // empty StateSkin.
        const StateSkin fallback = fallback_state[i] < 0 ? StateSkin{} : skins[fallback_state[i]];
        skins[i].picture = get_picture(key, fallback.picture);
        skins[i].font = get_font(key, fallback.font);
        skins[i].color = get_color(key, fallback.color);
    }
    return skins;
}

// --- Text, click, focus ---------------------------------------------------------------------

void ControlButtonBase::set_text(const std::u16string& text)
{
    // Equal text returns early: no notice to impl_ and no repaint.
    if (text == text_)
        return;
    text_ = text;
    impl_->on_text_changed(text_);
    invalidate();
}

void ControlButtonBase::fire_action()
{
    if (!is_enabled())
        return;
    // Integer halves: position (10,20) and size (41,30) give (30,35).
    const Point centre = position() + Point{size().x / 2, size().y / 2};
    on_action(ClickInfo{0, centre.x, centre.y});
}

void ControlButtonBase::on_action(const ClickInfo& info)
{
    impl_->on_action(info);
    // The implementation acts before the click is broadcast.
    on_click_broadcast(*this, info);
}

void ControlButtonBase::on_menu_item_click_broadcast(const std::u16string& id)
{
    if (id == this->id())
        fire_action();
}

bool ControlButtonBase::want_focus() const
{
    // False while impl_ is null, as during construction.
    return Control::want_focus() && impl_ && impl_->can_focus();
}

void ControlButtonBase::on_visible_changed(bool visible)
{
    impl_->on_visible_changed(visible);
}

void ControlButtonBase::on_enabled_changed(bool enabled)
{
    impl_->on_enabled_changed(enabled);
}

void ControlButtonBase::on_press_changed(bool pressed)
{
    on_press_change_broadcast(*this);
}

// --- Look -------------------------------------------------------------------------------------

ButtonState ControlButtonBase::current_state() const
{
    // Disabled beats pressed and pressed beats hover; focus only splits the normal and highlighted
    // looks.
    if (!is_enabled())
        return ButtonState::disabled;
    if (is_pressed())
        return ButtonState::pressed;
    if (is_hovered())
        return is_focused() ? ButtonState::highlighted_focus : ButtonState::highlighted;
    return is_focused() ? ButtonState::normal_focus : ButtonState::normal;
}

void ControlButtonBase::paint(Canvas& canvas, Point clip_position, Size clip_size)
{
    if (!impl_->draws())
        return;
    const StateSkin& look = get_state_skins()[static_cast<int>(current_state())];
    look.picture.draw(canvas, position(), size());
    // Picture first, then the base painting, then the text on top.
    Control::paint(canvas, clip_position, clip_size);
    paint_text(canvas, look);
}

void ControlButtonBase::paint_text(Canvas& canvas, const StateSkin& look) const
{
    const Point at = position() + border_min_;
    const Size room = size() - border_min_ - border_max_;
    const std::size_t kept = Font::last_words_length(text_, ellipsis_kept_words_);
    // Two lines only when the tail is non-empty, shorter than the text, and the whole text is
    // wider than the room.
    const bool two_lines = kept_words_below_ && kept > 0 && kept < text_.size() &&
                           look.font.get_text_size(text_).x > room.x;
    if (!two_lines) {
        draw_line(canvas, look, text_, at, room, static_cast<int>(v_alignment_), kept);
        return;
    }
    // The kept words lose the blank before them, which the line break takes.
    const std::u16string above = text_.substr(0, text_.size() - kept);
    // With length 14 and kept 6, above is characters 0 to 7 and below starts at 9, so character 8
    // is dropped.
    const std::u16string below = text_.substr(text_.size() - kept + 1);
    const int above_height = look.font.get_text_size(above).y;
    const int below_height = look.font.get_text_size(below).y;
    // Example: room.y 40 and two lines of 12 give spare 16, so VCENTER starts 8 below at.y; a
    // negative spare starts above it.
    const int spare = room.y - above_height - below_height;
    const int top = at.y + (v_alignment_ == VAlignment::TOP      ? 0
                            : v_alignment_ == VAlignment::BOTTOM ? spare
                                                                 : spare / 2);
    // Each line gets a box of its exact height, aligned top, and keeps no tail.
    draw_line(canvas, look, above, Point{at.x, top}, Size{room.x, above_height}, 0, 0);
    draw_line(canvas, look, below, Point{at.x, top + above_height}, Size{room.x, below_height}, 0,
              0);
}

// A text that may be longer than any button (a cyclobox item) ends in an ellipsis instead of
// being cut at both ends of a centred line.
void ControlButtonBase::draw_line(Canvas& canvas, const StateSkin& look, const std::u16string& line,
                                  Point at, Size room, int v_alignment, std::size_t kept_tail) const
{
    const int h_alignment = static_cast<int>(h_alignment_);
    if (ellipsis_)
        look.font.draw_text_ellipsis(canvas, look.color, line, at, room, h_alignment, v_alignment,
                                     kept_tail);
    else
        look.font.draw_text(canvas, look.color, line, at, room, h_alignment, v_alignment);
}

bool ControlButtonBase::contains(Point point) const
{
    // Transparent pixels of the current state's picture let the point through; with no bitmap, the
    // whole rectangle hits.
    if (!impl_->draws() || !Control::contains(point))
        return false;
    const Picture& picture = get_state_skins()[static_cast<int>(current_state())].picture;
    if (!picture.get_bitmap())
        return true;
    return !picture.is_transparent_at(point, position(), size());
}

// --- Press sources -------------------------------------------------------------------------

void ControlButtonBase::report_press_change(bool was_pressed)
{
    // Reports only when the combined is_pressed() result actually differs.
    if (was_pressed != is_pressed())
        on_press_changed(is_pressed());
}

void ControlButtonBase::on_pointer_down(Point point, bool double_tap)
{
    const bool was_pressed = is_pressed();
    pointer_pressed_ = true;
    report_press_change(was_pressed);
    invalidate();
    impl_->on_pointer_down(point, double_tap);
}

void ControlButtonBase::on_pointer_move(Point point)
{
    impl_->on_pointer_move(point);
}

void ControlButtonBase::on_pointer_up(Point point, bool double_tap)
{
    const bool was_pressed = is_pressed();
    pointer_pressed_ = false;
    report_press_change(was_pressed);
    impl_->on_pointer_up(point, double_tap);
    invalidate();
    // Releasing outside the button, or after it became disabled, cancels the click; a double tap
    // sets repeated to 1.
    if (was_pressed && !is_pressed() && contains(point) && is_enabled())
        on_action(ClickInfo{static_cast<std::uint8_t>(double_tap ? 1 : 0), point.x, point.y});
}

bool ControlButtonBase::on_key_down(KeyCode key)
{
    // Other keys return false so they are left for other handlers.
    if (key != action_key)
        return false;
    const bool was_pressed = is_pressed();
    key_pressed_ = true;
    report_press_change(was_pressed);
    invalidate();
    return true;
}

bool ControlButtonBase::on_key_up(KeyCode key)
{
    if (key != action_key)
        return false;
    const bool was_pressed = is_pressed();
    key_pressed_ = false;
    report_press_change(was_pressed);
    invalidate();
    if (was_pressed && !is_pressed())
        fire_action();
    return true;
}

void ControlButtonBase::set_pressed(bool pressed)
{
    const bool was_pressed = is_pressed();
    program_pressed_ = pressed;
    report_press_change(was_pressed);
    invalidate();
    // set_pressed(true) alone never clicks; the later set_pressed(false) does.
    if (was_pressed && !is_pressed())
        fire_action();
}

void ControlButtonBase::on_focus_lost()
{
    const bool was_pressed = is_pressed();
    // Clears only the key press and fires nothing, so moving focus away while holding the key
    // cancels its click.
    key_pressed_ = false;
    report_press_change(was_pressed);
    Control::on_focus_lost();
}

} // namespace vestro
