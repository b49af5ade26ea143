/*
 * Implements the single-line edit: the text, anchor and caret live here, and a ControlEditImpl
 * made by make_impl is told of text, selection, rectangle and visibility changes, while its
 * draws() decides whether this control paints text and takes keys and characters at all. Edits
 * made here go through replace_range, and set_text replaces the whole text; both raise
 * on_text_change only when the text differs. Painting measures the text once per text and font
 * into char_edges_, which also serves hit testing and the context-menu point. It then scrolls so
 * the caret is visible and draws the selection picture and the text as runs around the caret. A
 * timer, started at construction when drawing, drives the caret blink while focused.
 */
#include "ui/controls/control_edit.h"

#include "base/fundo/text.h"
#include "base/os/log.h"
#include "platform/clipboard/clipboard.h"
#include "platform/font/font_engine.h"
#include "platform/text/utf8.h"
#include "ui/draw/clip_scope.h"
#include "ui/form/form.h"
#include "ui/form/form_impl.h"
#include "ui/menu/popup_menu.h"

#include <algorithm>
#include <unordered_map>

namespace vestro {

namespace {

// These masks are passed to is_modifier_down.
constexpr int modifier_shift = 1;
constexpr int modifier_control = 2;
// This is the PasswordChar default in read_edit_properties. Any value the skin gives, an empty one
// included, differs from it, so presence can be told from absence.
constexpr char16_t unset_password_char[] = u"\x01unset\x01";

constexpr KeyCode letter(char upper)
{
    // Maps an upper-case letter by its offset from KeyCode::a, so 'C' gives KeyCode::a plus 2.
    // This relies on the letter codes being consecutive.
    return static_cast<KeyCode>(static_cast<int>(KeyCode::a) + (upper - 'A'));
}
constexpr KeyCode key_c = letter('C');
constexpr KeyCode key_v = letter('V');
constexpr KeyCode key_x = letter('X');

// Whether a position lies between the two halves of a surrogate pair.
bool splits_pair(const std::u16string& text, int position)
{
    // Positions 0 and the length never split a pair, whatever the text.
    return position > 0 && position < static_cast<int>(text.size()) &&
           platform::is_high_surrogate(text[position - 1]) &&
           platform::is_low_surrogate(text[position]);
}

// The character boundary before or after a position (a pair is one character).
int previous_boundary(const std::u16string& text, int position)
{
    if (position <= 0)
        return 0;
    --position;
    // If one step back lands inside a pair, step back again. With "a" followed by a pair in units
    // 1 and 2, going back from 3 reaches 2, which splits, so the result is 1.
    return splits_pair(text, position) ? position - 1 : position;
}

int next_boundary(const std::u16string& text, int position)
{
    const int length = static_cast<int>(text.size());
    if (position >= length)
        return length;
    ++position;
    // This mirrors previous_boundary: from 1 in the same text, 2 splits the pair, so the result is
    // 3.
    return splits_pair(text, position) ? position + 1 : position;
}

// White space at a position; past the end counts as not white space.
bool space_at(const std::u16string& text, int position)
{
    return position >= 0 && position < static_cast<int>(text.size()) &&
           fundo::is_space(text[position]);
}

// The text up to its first character below U+0020 (a line break or a zero ends it).
std::u16string first_line(const std::u16string& text)
{
    // Pasted "ab\r\ncd" keeps only "ab".
    const auto end = std::find_if(text.begin(), text.end(), [](char16_t c) { return c < 0x20; });
    return std::u16string(text.begin(), end);
}

} // namespace

ControlEdit::ControlEdit(Container& container, const std::u16string& name, ControlMode mode)
    : Control(container, name, mode), text_(get_string(u"Text", u""))
{
    set_gestures(1);
    read_edit_properties();
    // Without an implementation draws() is false, so the control would neither paint text nor
    // handle keys and characters.
    make_impl();
    apply_rect();
    // The blink timer starts only when the implementation draws at construction.
    if (draws())
        start_timer(0.05);
}

ControlEdit::~ControlEdit()
{
    // impl_ is declared first and would otherwise be destroyed last. Resetting it here ends the
    // implementation, which was created with *this, while the rest of the control still exists.
    impl_.reset();
}

// --- Text and selection --------------------------------------------------------------------

void ControlEdit::set_text(const std::u16string& text)
{
    // The same text changes nothing: no broadcast, and the selection stays as it was.
    if (text == text_)
        return;
    const int old_length = length();
    const int old_anchor = anchor_;
    const int old_caret = caret_;
    text_ = text;
    if (impl_)
        impl_->set_text(text_);
    // Example: with "abc" and the caret at 3, setting "hello" moves the caret to 5, while an
    // anchor at 1 stays 1. Values past the new end are clamped by store_selection.
    const auto follow = [&](int position) { return position == old_length ? length() : position; };
    store_selection(follow(old_anchor), follow(old_caret));
    raise_text_change();
    invalidate();
}

void ControlEdit::set_selection(int anchor, int caret)
{
    // An unchanged selection causes no redraw.
    if (anchor == anchor_ && caret == caret_)
        return;
    store_selection(anchor, caret);
}

void ControlEdit::store_selection(int anchor, int caret)
{
    anchor_ = to_position(anchor);
    caret_ = to_position(caret);
    if (impl_)
        impl_->set_selection(anchor_, caret_);
    invalidate();
}

int ControlEdit::to_position(int position) const
{
    position = std::clamp(position, 0, length());
    // A position inside a pair moves to the start of the pair.
    return splits_pair(text_, position) ? position - 1 : position;
}

void ControlEdit::mirror_text(const std::u16string& text)
{
    // Unlike set_text, this sends nothing back to impl_ and raises no change, since the text came
    // from the implementation.
    text_ = text;
    anchor_ = to_position(anchor_);
    caret_ = to_position(caret_);
}

void ControlEdit::raise_text_change()
{
    on_text_change_broadcast(*this);
}

void ControlEdit::raise_click(const ClickInfo& info)
{
    on_click_broadcast(*this, info);
}

void ControlEdit::replace_range(int start, int end, const std::u16string& with)
{
    const std::u16string before = text_;
    text_.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start), with);
    // The selection collapses after the new text. Replacing 2..5 with "xy" leaves anchor and caret
    // at 4.
    caret_ = anchor_ = to_position(start + static_cast<int>(with.size()));
    // Deleting an empty selection, or writing the same text back, leaves the text as it was: the
    // caret has still moved, but nothing is raised or redrawn.
    if (text_ == before)
        return;
    raise_text_change();
    invalidate();
}

void ControlEdit::delete_selection()
{
    // Backspace and Delete widen an empty selection by one character before calling this.
    replace_range(selection_start(), selection_end(), u"");
}

void ControlEdit::insert_text(const std::u16string& inserted)
{
    replace_range(selection_start(), selection_end(), inserted);
}

// --- Clipboard -------------------------------------------------------------------------------

void ControlEdit::copy_to_clipboard() const
{
    platform::Clipboard clipboard;
    if (!clipboard.is_open())
        return;
    // The clipboard's old contents are cleared before the new data is set.
    clipboard.empty();
    const std::u16string selected =
        text_.substr(static_cast<std::size_t>(selection_start()),
                     static_cast<std::size_t>(selection_end() - selection_start()));
    // The block is UTF-16 in little-endian order with a zeroed terminating unit, (n + 1) * 2
    // bytes. For "ab" that is 6 bytes, the low byte of each unit first.
    platform::ClipboardBlock block((selected.size() + 1) * 2, 0);
    for (std::size_t i = 0; i < selected.size(); ++i) {
        block[2 * i] = static_cast<std::uint8_t>(selected[i]);
        block[2 * i + 1] = static_cast<std::uint8_t>(selected[i] >> 8);
    }
    clipboard.set_data(platform::CF_UNICODETEXT, std::move(block));
}

void ControlEdit::paste_from_clipboard()
{
    std::u16string pasted;
    {
        // This block scope ends the Clipboard object's life before the text is inserted.
        const platform::Clipboard clipboard;
        const auto block = clipboard.data(platform::CF_UNICODETEXT);
        // At least the terminating unit and an even byte count are needed; anything else pastes
        // nothing.
        if (!block || block->size() < 2 || block->size() % 2 != 0)
            return;
        // The last unit is taken as the terminator and dropped, so 6 bytes give 2 units.
        const std::size_t units = block->size() / 2 - 1;
        pasted.resize(units);
        for (std::size_t i = 0; i < units; ++i)
            pasted[i] = static_cast<char16_t>((*block)[2 * i] | ((*block)[2 * i + 1] << 8));
    }
    // Only the text before the first control character is inserted, replacing the selection.
    insert_text(first_line(pasted));
}

// --- Context menu ----------------------------------------------------------------------------

MenuItem ControlEdit::context_menu() const
{
    const bool selected = anchor_ != caret_;
    // Select All is offered only when something is left to select.
    const bool all_selected = selection_start() == 0 && selection_end() == length();
    MenuItem root(u"", u"");
    const auto add = [&](const char16_t* id, const char16_t* text, bool enabled) {
        MenuItem entry(id, translate_or(id, text));
        entry.enabled = enabled;
        root.sub_items.add(entry);
    };
    add(u"menuCut", u"Cut", selected);
    add(u"menuCopy", u"Copy", selected);
    add(u"menuPaste", u"Paste", true);
    add(u"menuDelete", u"Delete", selected);
    // The separator goes after Delete, the last entry added so far.
    root.sub_items[root.sub_items.count() - 1].separator_after = true;
    add(u"menuSelectAll", u"Select All", !text_.empty() && !all_selected);
    return root;
}

void ControlEdit::show_context_menu(Point point)
{
    Form* form = get_form();
    if (!form)
        return;
    // An id that matches no command in run_context_command does nothing.
    run_context_command(show_popup_menu(*form, context_menu(), point));
}

void ControlEdit::run_context_command(const std::u16string& id)
{
    if (id == u"menuCut") {
        // The copy comes first because deleting collapses the selection.
        copy_to_clipboard();
        delete_selection();
    } else if (id == u"menuCopy") {
        copy_to_clipboard();
    } else if (id == u"menuPaste") {
        paste_from_clipboard();
    } else if (id == u"menuDelete") {
        delete_selection();
    } else if (id == u"menuSelectAll") {
        set_selection(0, length());
    }
}

// At the caret, halfway down the text area.
Point ControlEdit::context_menu_point_at_caret()
{
    // The edges are refreshed here because prefix_width reads them and painting may not have run
    // for the current text.
    refresh_char_edges(current_font());
    const int height = size().y - border_min_.y - border_max_.y;
    // The text area's left edge is shifted by the scroll offset (0 or less) plus the width before
    // the caret.
    return Point{position().x + border_min_.x + scroll_ + prefix_width(caret_),
                 position().y + border_min_.y + height / 2};
}

// --- Pointer -----------------------------------------------------------------------------------

int ControlEdit::char_index_at(Point point) const
{
    // a is the x offset of the point from the unscrolled start of the text.
    const int a = point.x - scroll_ - border_min_.x - position().x;
    if (a < 0)
        return 0;
    // Both limits are applied so stale edges are never read past their end.
    const int n = std::min(length(), static_cast<int>(char_edges_.size()));
    int previous = 0;
    for (int i = 0; i < n; ++i) {
        // Character i spans from the previous edge to edges[i], and a point left of its middle
        // lands before it. With edges 10 and 20: x 4 gives 0, x 12 gives 1 because 12 < 15, and x
        // 17 gives 2.
        if (a < (char_edges_[i] + previous) / 2)
            return to_position(i);
        previous = char_edges_[i];
    }
    // A point past every midpoint lands at the end.
    return to_position(n);
}

void ControlEdit::on_pointer_down(Point point, bool double_tap)
{
    // While pressed_ is set, keys and typed text are not applied, and the caret is hidden.
    pressed_ = true;
    caret_ = anchor_ = char_index_at(point);
    if (double_tap)
        select_word_at_caret();
    // The point is kept so that a release at the same spot keeps the word a double tap selected.
    press_point_ = point;
}

// The word under the caret with the white space after it.
void ControlEdit::select_word_at_caret()
{
    while (caret_ < length() && !space_at(text_, caret_))
        ++caret_;
    while (caret_ < length() && space_at(text_, caret_))
        ++caret_;
    while (anchor_ > 1 && space_at(text_, anchor_))
        --anchor_;
    while (anchor_ > 0 && !space_at(text_, anchor_))
        --anchor_;
    // Example: "ab cd ef" tapped at 4 moves the caret to 5 and then past the space to 6, and the
    // anchor moves back to the space at 2 and then to 3, selecting "cd ".
    if (space_at(text_, anchor_))
        ++anchor_;
}

void ControlEdit::on_pointer_move(Point point)
{
    if (!pressed_)
        return;
    caret_ = char_index_at(point);
    invalidate();
}

void ControlEdit::on_pointer_up(Point point, bool double_tap)
{
    if (!pressed_)
        return;
    pressed_ = false;
    // Only a moved release moves the caret.
    if (point != press_point_)
        caret_ = char_index_at(point);
    raise_click(ClickInfo{static_cast<std::uint8_t>(double_tap), point.x, point.y});
    invalidate();
    // The caret is shown at once after release.
    blink_count_ = 0;
}

bool ControlEdit::contains(Point point) const
{
    if (!impl_)
        return false;
    // The hit test uses the state picture, so transparent pixels let the pointer pass to what lies
    // beneath.
    const Picture& look = !is_enabled() ? disabled_ : is_hovered() ? highlighted_ : normal_;
    return !look.is_transparent_at(point, position(), size());
}

// --- Keys and text -------------------------------------------------------------------------------

bool ControlEdit::on_key_down(KeyCode key)
{
    // Returning false leaves the key to other handlers.
    if (!draws() || pressed_)
        return false;
    const bool ctrl = is_modifier_down(modifier_control);
    const bool shift = is_modifier_down(modifier_shift);
    // Chords are checked first, so Shift+Delete cuts instead of deleting one character.
    if (handle_clipboard_chord(key, ctrl, shift))
        return true;
    switch (key) {
    case KeyCode::left:
        move_left(ctrl, shift);
        break;
    case KeyCode::right:
        move_right(ctrl, shift);
        break;
    case KeyCode::backspace:
        // An empty selection grows by one character back (a surrogate pair as a whole) so that
        // delete_selection removes it. At position 0 with no selection, nothing is removed.
        if (anchor_ == caret_ && caret_ > 0)
            caret_ = previous_boundary(text_, caret_);
        delete_selection();
        break;
    case KeyCode::del:
        if (anchor_ == caret_ && caret_ < length())
            caret_ = next_boundary(text_, caret_);
        delete_selection();
        break;
    case KeyCode::home:
        caret_ = 0;
        // With Shift the anchor stays, extending the selection to the start.
        if (!shift)
            anchor_ = 0;
        blink_count_ = 0;
        break;
    case KeyCode::end:
        caret_ = length();
        if (!shift)
            anchor_ = length();
        blink_count_ = 0;
        break;
    case KeyCode::apps:
        show_context_menu(context_menu_point_at_caret());
        break;
    default:
        return false;
    }
    // Every key handled in the switch causes a redraw.
    invalidate();
    return true;
}

bool ControlEdit::handle_clipboard_chord(KeyCode key, bool ctrl, bool shift)
{
    if ((ctrl && key == key_c) || (ctrl && key == KeyCode::insert)) {
        copy_to_clipboard();
        return true;
    }
    if ((ctrl && key == key_x) || (shift && key == KeyCode::del)) {
        copy_to_clipboard();
        delete_selection();
        return true;
    }
    if ((ctrl && key == key_v) || (shift && key == KeyCode::insert)) {
        paste_from_clipboard();
        return true;
    }
    return false;
}

void ControlEdit::move_left(bool ctrl, bool shift)
{
    int i = previous_boundary(text_, caret_);
    // From position 1, Ctrl+Left only moves one character.
    if (ctrl && caret_ >= 2)
        i = word_start_before(i);
    if (!shift)
        anchor_ = caret_ = i;
    else if (caret_ != 0)
        caret_ = i;
    blink_count_ = 0;
}

// From the character before the caret back to the start of its word (over the white space
// between).
int ControlEdit::word_start_before(int i) const
{
    while (i > 0 && space_at(text_, i))
        --i;
    while (i > 0 && !space_at(text_, i))
        --i;
    // Example: in "ab cd", from caret 5 the character before it is at 4; the search walks back to
    // the space at 2 and returns 3. From caret 3 it goes over the space and back to 0.
    if (space_at(text_, i))
        ++i;
    return i;
}

void ControlEdit::move_right(bool ctrl, bool shift)
{
    int i = next_boundary(text_, caret_);
    // Example: in "ab cd", from caret 0 the next boundary is 1; the word end is the space at 2,
    // and skipping it gives 3.
    if (ctrl && i != length())
        i = word_end_after(i);
    caret_ = i;
    if (!shift)
        anchor_ = i;
    blink_count_ = 0;
}

// From inside a word on to the start of the next one.
int ControlEdit::word_end_after(int i) const
{
    while (i < length() && !space_at(text_, i))
        ++i;
    while (i < length() && space_at(text_, i))
        ++i;
    return i;
}

bool ControlEdit::on_text(const std::u16string& text)
{
    if (!draws())
        return false;
    os::log() << u"on_text" << text << u"\n";
    // While pressed, text is taken but dropped.
    if (pressed_)
        return true;
    // Empty text clears the whole text, not only the selection.
    if (text.empty()) {
        set_text(u"");
        return true;
    }
    insert_text(text);
    blink_count_ = 0;
    return true;
}

// --- Timer, focus, visibility, rectangle ----------------------------------------------------

void ControlEdit::on_timer()
{
    if (!draws() || !is_focused())
        return;
    const bool was_visible = blink_visible();
    // blink_count_ runs from 0 to 9, and the caret shows for 0 to 4. A redraw is requested only
    // when visibility flips, twice per period.
    blink_count_ = (blink_count_ + 1) % blink_period;
    if (blink_visible() != was_visible)
        invalidate();
}

void ControlEdit::on_focus_gained()
{
    // The input panel opens only for an enabled edit, but it is closed on any focus loss.
    if (is_enabled())
        if (Form* form = get_form())
            FormImpl::set_input_panel(*form, true);
    redraw();
    if (impl_)
        impl_->focus_and_select_all();
}

void ControlEdit::on_focus_lost()
{
    // A count of 0 makes the caret start in its shown half on the next focus.
    if (blink_count_ != 0) {
        blink_count_ = 0;
        invalidate();
    }
    if (Form* form = get_form())
        FormImpl::set_input_panel(*form, false);
    redraw();
    if (impl_)
        impl_->return_focus_to_form();
}

bool ControlEdit::on_form_activate()
{
    // Form activation hands native focus to the implementation. Without one, nothing takes it and
    // false is returned.
    return impl_ && impl_->take_native_focus();
}

void ControlEdit::on_visible_changed(bool visible)
{
    if (impl_)
        impl_->set_visible(visible);
}

void ControlEdit::set_rect(Point position, Size size)
{
    if (impl_)
        impl_->set_rect(position, size);
    // The implementation gets the new rectangle before the base control stores it.
    Control::set_rect(position, size);
}

// --- Properties ------------------------------------------------------------------------------

void ControlEdit::load_properties()
{
    Control::load_properties();
    read_edit_properties();
    // A new implementation is made after each load, so the skin values just read are in place when
    // it is created.
    make_impl();
}

void ControlEdit::read_edit_properties()
{
    border_min_ = get_point(u"BorderMin", Point{0, 0});
    // Missing values fall back along a chain: border_max to border_min, the state pictures to
    // normal_, highlighted_focused_ to highlighted_, and the fonts and colours to their normal
    // ones.
    border_max_ = get_point(u"BorderMax", border_min_);
    report_unsupported_string(u"InputMode");
    normal_ = get_picture(u"Normal", Picture());
    highlighted_ = get_picture(u"Highlighted", normal_);
    disabled_ = get_picture(u"Disabled", normal_);
    selection_ = get_picture(u"Selection", Picture());
    highlighted_focused_ = get_picture(u"HighlightedFocused", highlighted_);
    normal_focused_ = get_picture(u"NormalFocused", normal_);
    normal_font_ = get_font(u"Normal", Font());
    disabled_font_ = get_font(u"Disabled", normal_font_);
    normal_color_ = get_color(u"Normal", Color{0, 0, 0, 0});
    disabled_color_ = get_color(u"Disabled", normal_color_);
    selection_color_ = get_color(u"Selection", normal_color_);
    selection_focused_color_ = get_color(u"SelectionFocused", selection_color_);
    report_unsupported(u"Readonly");
    if (get_string(u"PasswordChar", unset_password_char) != unset_password_char)
        Form::message_box(get_form(), u"PasswordChar", u"Unsupported");
}

void ControlEdit::make_impl()
{
    // The old implementation is destroyed before the new one is created, so two never exist at
    // once.
    impl_.reset();
    impl_ = ControlEditImpl::create(*this);
    impl_->set_rect(position(), size());
    // The input mode and read-only state are always set to these values, since those properties
    // are only reported.
    impl_->set_input_mode(u"");
    impl_->set_readonly(false);
    impl_->set_text(text_);
    impl_->set_visible(is_visible());
}

// --- Painting ----------------------------------------------------------------------------------

const Picture& ControlEdit::background_picture() const
{
    // Disabled wins over hover and focus.
    if (!is_enabled())
        return disabled_;
    if (is_hovered())
        return is_focused() ? highlighted_focused_ : highlighted_;
    return is_focused() ? normal_focused_ : normal_;
}

const Font& ControlEdit::current_font() const
{
    return is_enabled() ? normal_font_ : disabled_font_;
}

bool ControlEdit::caret_shown() const
{
    return !pressed_ && blink_visible() && is_focused();
}

void ControlEdit::paint(Canvas& canvas, Point clip_position, Size clip_size)
{
    background_picture().draw(canvas, position(), size());
    if (draws())
        draw_text_area(canvas, current_font(), is_enabled() ? normal_color_ : disabled_color_);
    Control::paint(canvas, clip_position, clip_size);
}

// The prefix widths add up the advances of the characters one by one (a pair is one
// character, and the edge inside it is the width before it), so a long text costs one pass,
// made again only when the text or the font changed.
void ControlEdit::refresh_char_edges(const Font& font)
{
    const platform::FontHandle handle = font.platform_font();
    // The cached edges are reused while the font handle and the text are unchanged and the edge
    // count still matches the text.
    if (handle == edges_font_ && text_ == edges_text_ && char_edges_.size() == text_.size())
        return;
    char_edges_.assign(text_.size(), 0);
    if (!font.empty()) {
        // Advances are cached per character within this pass only. A pair is keyed by its high
        // unit shifted 16 bits left, joined with its low unit.
        std::unordered_map<char32_t, int> advances;
        int width = 0;
        for (std::size_t i = 0; i < text_.size(); ++i) {
            const bool pair = i + 1 < text_.size() && platform::is_high_surrogate(text_[i]) &&
                              platform::is_low_surrogate(text_[i + 1]);
            const std::size_t units = pair ? 2 : 1;
            const char32_t key = pair ? (char32_t(text_[i]) << 16) | text_[i + 1] : text_[i];
            auto found = advances.find(key);
            if (found == advances.end())
                found = advances
                            .emplace(key, platform::text_advance(
                                              handle, std::u16string_view(&text_[i], units)))
                            .first;
            if (pair)
                char_edges_[i++] = width;
            width += found->second;
            char_edges_[i] = width;
        }
    }
    edges_text_ = text_;
    edges_font_ = handle;
}

int ControlEdit::prefix_width(int length) const
{
    // With edges 5, 5, 13, prefix_width(2) is 5 and prefix_width(3) is 13. Lengths past the end
    // use the last edge.
    return length <= 0 || char_edges_.empty()
               ? 0
               : char_edges_[std::min<std::size_t>(length, char_edges_.size()) - 1];
}

void ControlEdit::scroll_to_caret(int area_width)
{
    const int t = prefix_width(length());
    const int u = prefix_width(caret_);
    const int d = area_width - caret_width;
    // scroll_ is 0 or negative. If the text end would sit left of the usable width, the text
    // shifts right to fill it, for example after a deletion.
    if (t + scroll_ < d)
        scroll_ = d - t;
    // Text shorter than the area always starts at the left edge.
    if (scroll_ > 0)
        scroll_ = 0;
    const int v = u + scroll_;
    if (v < 0)
        scroll_ = -u;
    // Example: area 50, so d is 49, with t and u both 100 and scroll 0: v is 100, so scroll
    // becomes -51 and the caret sits at 49.
    if (d < v)
        scroll_ += d - v;
}

void ControlEdit::draw_text_area(Canvas& canvas, const Font& font, const Color& color)
{
    const Point origin = position() + border_min_;
    const Size area = size() - border_min_ - border_max_;
    // An area with no room inside the borders draws no text or selection.
    if (area.x <= 0 || area.y <= 0)
        return;
    refresh_char_edges(font);
    scroll_to_caret(area.x);
    // Clipping lasts to the end of the function.
    const ClipScope clip(canvas, origin, area);

    const int start = selection_start();
    const int end = selection_end();
    const bool shown = caret_shown();
    const int i_width = prefix_width(start);
    const int j_width = prefix_width(end);
    const int k = shown && caret_ < anchor_ ? caret_width : 0;
    // When the caret shows, the selection rectangle makes room for it: it starts one caret width
    // later if the caret is at its left end, or extends one caret width if at its right end.
    const int l = shown && !(caret_ < anchor_) ? caret_width : 0;
    const int from = std::max(0, k + scroll_ + i_width);
    const int to = std::min(j_width + l + scroll_, area.x);
    if (to > from)
        selection_.draw(canvas, Point{origin.x + from, origin.y}, Size{to - from, area.y});

    const Color& selected = is_focused() ? selection_focused_color_ : selection_color_;
    const auto part = [&](int from_unit, int to_unit) {
        return text_.substr(static_cast<std::size_t>(from_unit),
                            static_cast<std::size_t>(to_unit - from_unit));
    };
    const int caret_x = scroll_ + prefix_width(caret_);

    // Left of the caret, aligned to it.
    if (anchor_ < caret_) {
        // The selected run ends at caret_x. The unselected text before it ends at scroll_ +
        // i_width and is skipped when that is scrolled out of view.
        font.draw_text(canvas, selected, part(anchor_, caret_), origin, Size{caret_x, area.y}, 2,
                       1);
        const int rest = scroll_ + i_width;
        if (rest > 0)
            font.draw_text(canvas, color, part(0, anchor_), origin, Size{rest, area.y}, 2, 1);
    } else {
        font.draw_text(canvas, color, part(0, caret_), origin, Size{caret_x, area.y}, 2, 1);
    }

    // Right of the caret, from it on.
    const Point right{origin.x + caret_x, origin.y};
    if (caret_ < anchor_) {
        // The selected run starts at the caret. The rest of the text starts at scroll_ + j_width
        // and is skipped when that lies past the area.
        font.draw_text(canvas, selected, part(caret_, anchor_), right,
                       Size{area.x - caret_x, area.y}, 0, 1);
        const int rest = scroll_ + j_width;
        if (rest < area.x)
            font.draw_text(canvas, color, part(anchor_, length()), Point{origin.x + rest, origin.y},
                           Size{area.x - rest, area.y}, 0, 1);
    } else {
        font.draw_text(canvas, color, part(caret_, length()), right, Size{area.x - caret_x, area.y},
                       0, 1);
    }
}

} // namespace vestro
