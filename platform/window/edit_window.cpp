/*
 * Implements the single-line edit class. edit_proc creates an EditState on WM_CREATE, keeps its
 * pointer in the window's first extra slot and deletes it on WM_DESTROY, handing every other
 * message to EditState::handle. The text lives only in the window text, and the state holds the
 * selection as anchor and caret indices into it. Edits go through replace_selection or set_text,
 * which rewrite the window text, move the caret, invalidate the client and tell the parent with
 * EN_CHANGE; paint redraws everything from that state.
 */
#include "platform/window/edit_window.h"

#include "platform/clipboard/clipboard.h"
#include "platform/font/font_engine.h"
#include "platform/gdi/draw_text.h"
#include "platform/gdi/gdi_owner.h"
#include "platform/gdi/paint_dc.h"
#include "platform/text/utf8.h"
#include "platform/window/input.h"
#include "platform/window/input_method.h"
#include "platform/window/message.h"
#include "platform/window/virtual_key.h"
#include "platform/window/window.h"

#include <algorithm>
#include <cwctype>
#include <vector>

namespace platform {
namespace {

constexpr ColorRef edit_ground = rgb(0x1B, 0x24, 0x2B);
constexpr ColorRef edit_border = rgb(0x2C, 0x39, 0x44);
constexpr ColorRef edit_figure = rgb(0xF2, 0xF5, 0xF7);
constexpr ColorRef edit_selection = rgb(0x4F, 0xC3, 0xF7);
constexpr ColorRef edit_selected_figure = rgb(0x0E, 0x14, 0x18);

// One edit window's state; the text itself is the window's text.
class EditState {
public:
    explicit EditState(WindowHandle window, std::uint32_t style)
        : window_(window), read_only_(style & ES_READONLY)
    {
        LogicalFont logical;
        // The height doubles on screens at least 480 pixels wide: a width of 240 gives -13 and 480
        // gives -26.
        logical.height = -13 * (get_screen_size().x >= 480 ? 2 : 1);
        logical.face = u"Tahoma";
        font_ = create_font(logical);
    }
    ~EditState() { delete_font(font_); }
    EditState(const EditState&) = delete;
    EditState& operator=(const EditState&) = delete;

    LResult handle(std::uint32_t message, WParam wparam, LParam lparam);

private:
    std::u16string text() const { return get_window_text(window_); }
    // The selection may run either way; start and end order it, and they are equal when there is
    // only a caret.
    std::size_t start() const { return std::min(anchor_, caret_); }
    std::size_t end() const { return std::max(anchor_, caret_); }

    void select(std::size_t anchor, std::size_t caret);
    void replace_selection(std::u16string_view with);
    void set_text(const std::u16string& text);
    void type(char16_t character);
    void key(std::uint32_t virtual_key);
    void copy() const;
    void paste();
    std::size_t step(std::size_t at, int direction) const;
    void changed_look();
    void paint();
    void draw_selected(DcHandle dc, const std::u16string& t, const Rect& area, const Rect& band,
                       const Rect& text_box) const;
    void draw_text_in(DcHandle dc, const std::u16string& t, Rect area, ColorRef colour) const;

    WindowHandle window_;
    bool read_only_;
    LParam input_mode_ = IM_TEXT;
    std::size_t anchor_ = 0;
    std::size_t caret_ = 0;
    FontHandle font_ = FontHandle::none;
};

EditState* state_of(WindowHandle window)
{
    return reinterpret_cast<EditState*>(get_window_extra(window, 0));
}

LResult edit_proc(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam)
{
    if (message == WM_CREATE) {
        const auto* info = reinterpret_cast<const CreateInfo*>(lparam);
        // The class reserves one intptr_t of extra bytes (register_edit_class_for), which is the
        // slot that holds this pointer.
        set_window_extra(window, 0,
                         reinterpret_cast<std::intptr_t>(new EditState(window, info->style)));
        if (!info->title.empty())
            set_window_text(window, info->title);
        return 0;
    }
    EditState* state = state_of(window);
    // The slot is cleared before the delete, so any later message finds no state and goes to
    // default_window_proc, as do messages before WM_CREATE.
    if (message == WM_DESTROY) {
        set_window_extra(window, 0, 0);
        delete state;
        return 0;
    }
    return state ? state->handle(message, wparam, lparam)
                 : default_window_proc(window, message, wparam, lparam);
}

LResult EditState::handle(std::uint32_t message, WParam wparam, LParam lparam)
{
    switch (message) {
    case WM_SETTEXT:
        // Handled here rather than by the default procedure so that the caret moves to the end and
        // the parent hears EN_CHANGE. A null lparam changes nothing but still answers 1.
        if (lparam)
            set_text(*reinterpret_cast<const std::u16string*>(lparam));
        return 1;
    case WM_CHAR:
        type(static_cast<char16_t>(wparam));
        return 0;
    case WM_KEYDOWN:
        key(static_cast<std::uint32_t>(wparam));
        return 0;
    case WM_IME_COMPOSITION:
        // Only the finished string is inserted; the message still goes on to the default
        // procedure.
        if ((lparam & GCS_RESULTSTR) && !read_only_)
            replace_selection(InputContext(window_).result_string());
        return default_window_proc(window_, message, wparam, lparam);
    case EM_GETSEL:
        // Each index keeps its low 16 bits: start 3 and end 7 give 0x00070003.
        return static_cast<LResult>((start() & 0xFFFF) | (end() & 0xFFFF) << 16);
    case EM_SETSEL: {
        const std::size_t length = text().size();
        // A negative position means the end of the text, and a larger one is clamped to it: on
        // "hello", -1 and 99 both give 5.
        const auto position = [&](LParam p) {
            return p < 0 ? length : std::min<std::size_t>(static_cast<std::size_t>(p), length);
        };
        select(position(static_cast<LParam>(static_cast<std::intptr_t>(wparam))), position(lparam));
        return 0;
    }
    case EM_SETREADONLY:
        read_only_ = wparam != 0;
        changed_look();
        return 1;
    case EM_SETINPUTMODE:
        input_mode_ = lparam;
        return 0;
    case EM_GETINPUTMODE:
        return input_mode_;
    case WM_COPY:
        copy();
        return 0;
    case WM_CUT:
        copy();
        if (!read_only_)
            replace_selection(u"");
        return 0;
    case WM_PASTE:
        paste();
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        changed_look();
        return 0;
    case WM_PAINT:
        paint();
        return 0;
    case WM_ERASEBKGND:
        // paint fills the whole client itself, so erasing is skipped.
        return 1;
    default:
        return default_window_proc(window_, message, wparam, lparam);
    }
}

void EditState::select(std::size_t anchor, std::size_t caret)
{
    anchor_ = anchor;
    caret_ = caret;
    changed_look();
}

void EditState::set_text(const std::u16string& next)
{
    // Setting the text the window already has keeps the selection and sends no notice.
    if (next == text())
        return;
    set_window_text(window_, next);
    anchor_ = caret_ = next.size();
    changed_look();
    send_message(get_parent(window_), WM_COMMAND, static_cast<WParam>(EN_CHANGE) << 16,
                 static_cast<LParam>(window_));
}

void EditState::replace_selection(std::u16string_view with)
{
    const std::u16string old = text();
    // There is nothing to do when nothing is inserted and nothing is selected; this also makes
    // Backspace at position 0 do nothing.
    if (with.empty() && start() == end())
        return;
    // Example: "hello" with start 1, end 3 and `with` "XY" gives "hXYlo", with the caret at 3,
    // just after the insert.
    std::u16string next = old.substr(0, start());
    next.append(with);
    const std::size_t at = next.size();
    next.append(old.substr(end()));
    set_window_text(window_, next);
    anchor_ = caret_ = at;
    changed_look();
    // The caret always collapses, but EN_CHANGE goes out only when the text differs, which is not
    // the case when a selection is replaced by the same characters.
    if (next != old)
        send_message(get_parent(window_), WM_COMMAND, static_cast<WParam>(EN_CHANGE) << 16,
                     static_cast<LParam>(window_));
}

void EditState::type(char16_t character)
{
    switch (character) {
    // Clipboard control characters are handled before the read-only check, so copying still works
    // in a read-only edit; there, cut only copies.
    case 3: // Ctrl+C
        copy();
        return;
    case 22: // Ctrl+V
        paste();
        return;
    case 24: // Ctrl+X
        handle(WM_CUT, 0, 0);
        return;
    default:
        break;
    }
    if (read_only_)
        return;
    // With no selection, Backspace first moves the anchor one character back so that
    // replace_selection removes that character; with a selection it removes the selection.
    if (character == 8) {
        if (start() == end())
            anchor_ = step(caret_, -1);
        replace_selection(u"");
        return;
    }
    // Other control characters are dropped; in IM_NUMBERS mode, so is anything but 0 to 9.
    if (character < 0x20 ||
        (input_mode_ == IM_NUMBERS && !(character >= u'0' && character <= u'9')))
        return;
    replace_selection(std::u16string_view(&character, 1));
}

void EditState::key(std::uint32_t virtual_key)
{
    const bool shift = get_key_state(VK_SHIFT) & 0x8000;
    const std::size_t length = text().size();
    std::size_t to;
    switch (virtual_key) {
    case VK_LEFT:
        // Without Shift, a selection collapses to its left edge instead of the caret moving; with
        // Shift, the caret steps and the anchor stays.
        to = shift || start() == end() ? step(caret_, -1) : start();
        break;
    case VK_RIGHT:
        to = shift || start() == end() ? step(caret_, 1) : end();
        break;
    case VK_HOME:
        to = 0;
        break;
    case VK_END:
        to = length;
        break;
    case VK_DELETE:
        if (!read_only_) {
            if (start() == end())
                anchor_ = step(caret_, 1);
            replace_selection(u"");
        }
        return;
    default:
        return;
    }
    // With Shift the anchor stays, so the selection stretches to `to`; without it, both anchor and
    // caret land on `to`.
    select(shift ? anchor_ : to, to);
}

void EditState::copy() const
{
    if (start() == end())
        return;
    Clipboard clipboard(window_);
    if (!clipboard.is_open())
        return;
    clipboard.empty();
    clipboard.set_text(std::u16string_view(text()).substr(start(), end() - start()));
}

void EditState::paste()
{
    if (read_only_)
        return;
    std::optional<std::u16string> pasted;
    {
        Clipboard clipboard(window_);
        pasted = clipboard.text();
    }
    if (!pasted)
        return;
    // A single-line edit takes the first line.
    const auto stop =
        std::find_if(pasted->begin(), pasted->end(), [](char16_t c) { return c < 0x20; });
    // Example: "ab\r\ncd" pastes as "ab", and text that begins with a line break pastes nothing.
    pasted->erase(stop, pasted->end());
    replace_selection(*pasted);
}

// The next character boundary from `at` in `direction`; a surrogate pair is one character.
std::size_t EditState::step(std::size_t at, int direction) const
{
    const std::u16string t = text();
    if (direction < 0) {
        if (at == 0)
            return 0;
        --at;
        // Example: for "a" followed by a surrogate pair at 1 and 2, step(3, -1) gives 1 and
        // step(1, 1) gives 3, never a position between the pair's halves.
        return at > 0 && is_low_surrogate(t[at]) ? at - 1 : at;
    }
    if (at >= t.size())
        return t.size();
    ++at;
    return at < t.size() && is_low_surrogate(t[at]) ? at + 1 : at;
}

void EditState::changed_look()
{
    invalidate_rect(window_, nullptr, false);
}

void EditState::paint()
{
    const PaintDc paint(window_);
    const DcHandle dc = paint.get();
    const Rect client = get_client_rect(window_);
    const GdiOwner ground(create_solid_brush(edit_ground));
    fill_rect(dc, client, ground.get());
    // The text keeps 3 pixels from the sides with a border and 2 without; the border is the
    // client's four 1-pixel edges.
    const int inset = (get_window_style(window_) & WS_BORDER) ? 3 : 2;
    if (get_window_style(window_) & WS_BORDER) {
        const GdiOwner border(create_solid_brush(edit_border));
        for (const Rect& side :
             {Rect{0, 0, client.right, 1}, Rect{0, client.bottom - 1, client.right, client.bottom},
              Rect{0, 0, 1, client.bottom}, Rect{client.right - 1, 0, client.right, client.bottom}})
            fill_rect(dc, side, border.get());
    }
    const std::u16string t = text();
    const int line = font_metrics(font_).height;
    const int top = (client.height() - line) / 2;
    const int width = client.width() - 2 * inset;
    // Scrolled so that the caret shows.
    const int caret_x = text_advance(font_, std::u16string_view(t).substr(0, caret_));
    // Example: width 100 and caret_x 150 give scroll 51, which puts the caret at inset + 99, the
    // last column inside text_box; while the caret fits, scroll is 0.
    const int scroll = std::max(0, caret_x - width + 1);
    const int x0 = inset - scroll;
    const Rect text_box{inset, 0, client.right - inset, client.bottom};
    intersect_clip_rect(dc, text_box);
    select_font(dc, font_);
    set_bk_mode(dc, TRANSPARENT);
    const Rect area{x0, top, x0 + text_advance(font_, t) + 1, top + line};
    if (start() == end()) {
        draw_text_in(dc, t, area, edit_figure);
    } else {
        const int from = text_advance(font_, std::u16string_view(t).substr(0, start()));
        const int to = text_advance(font_, std::u16string_view(t).substr(0, end()));
        // The band is clamped to text_box, so a selection scrolled partly out of view highlights
        // only its visible part.
        const Rect band{std::max(x0 + from, text_box.left), top, std::min(x0 + to, text_box.right),
                        top + line};
        draw_selected(dc, t, area, band, text_box);
    }
    // The caret shows only in an editable edit that has the focus; WM_SETFOCUS and WM_KILLFOCUS
    // repaint so that it appears and disappears.
    if (get_focus() == window_ && !read_only_) {
        const GdiOwner caret(create_solid_brush(edit_figure));
        fill_rect(dc, Rect{x0 + caret_x, top, x0 + caret_x + 1, top + line}, caret.get());
    }
}

// As the skin's edit shows a selection: the selected text in the ground colour on the accent,
// the rest as ever. Leaves the clip at `text_box`.
void EditState::draw_selected(DcHandle dc, const std::u16string& t, const Rect& area,
                              const Rect& band, const Rect& text_box) const
{
    // The text is drawn twice: clipped outside the band in the normal colour, then clipped to the
    // band in the selected colour, so a glyph cut by the band's edge shows both colours.
    const GdiOwner selection(create_solid_brush(edit_selection));
    fill_rect(dc, band, selection.get());
    std::vector<Rect> outside;
    for (const Rect& side : {Rect{text_box.left, text_box.top, band.left, text_box.bottom},
                             Rect{band.right, text_box.top, text_box.right, text_box.bottom}})
        if (!side.empty())
            outside.push_back(side);
    select_clip_rgn(dc, &outside);
    draw_text_in(dc, t, area, edit_figure);
    const std::vector<Rect> inside{band};
    select_clip_rgn(dc, &inside);
    draw_text_in(dc, t, area, edit_selected_figure);
    const std::vector<Rect> whole{text_box};
    select_clip_rgn(dc, &whole);
}

void EditState::draw_text_in(DcHandle dc, const std::u16string& t, Rect area, ColorRef colour) const
{
    set_text_color(dc, colour);
    draw_text(dc, t, area, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
}

} // namespace

namespace detail {

bool register_edit_class_for(const std::u16string& name, std::u16string& registered_name)
{
    // Matches "edit" in any case, character by character through towlower, so "Edit" and "EDIT"
    // pass and "edits" does not; the class is registered as "EDIT" either way.
    if (name.size() != 4 ||
        !std::equal(name.begin(), name.end(), u"edit",
                    [](char16_t a, char16_t b) { return std::towlower(a) == b; }))
        return false;
    register_class(WindowClass{edit_window_class, edit_proc, CS_DBLCLKS,
                               static_cast<int>(sizeof(std::intptr_t))});
    registered_name = edit_window_class;
    return true;
}

} // namespace detail
} // namespace platform
