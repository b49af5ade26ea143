/*
 * Tests the built-in edit window class in a headless screen. SetUp creates a visible form and a
 * focused, bordered 100x30 edit child. The form's procedure copies each WM_COMMAND, WM_CHAR and
 * WM_IME_COMPOSITION it receives into saw_, through the file-level parent_saw pointer. Helpers
 * drive the edit either by messages or by key presses on the fake display followed by drain().
 * changes() counts the EN_CHANGE notifications sent by this edit. Cases cover notifications,
 * selection, read-only and input modes, drawing of the selection, the clipboard, composed input
 * and the back key.
 */
#include "platform/window/edit_window.h"

#include "platform/clipboard/clipboard.h"
#include "platform/menu/back_key.h"
#include "platform/window/input_method.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include "tests/platform/support/headless_screen_fixture.h"

#include <functional>
#include <vector>

using namespace platform;

namespace {

// Set by SetUp and cleared by TearDown; parent_proc dereferences it, so the form must only receive
// messages while a test runs.
std::vector<Message>* parent_saw = nullptr;

LResult parent_proc(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam)
{
    if (message == WM_COMMAND || message == WM_CHAR || message == WM_IME_COMPOSITION)
        parent_saw->push_back(Message{window, message, wparam, lparam, 0, {}, 0, {}});
    return default_window_proc(window, message, wparam, lparam);
}

class EditWindowTest : public HeadlessScreenFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HeadlessScreenFixture::SetUp());
        parent_saw = &saw_;
        register_class(WindowClass{u"EditWindowTestForm", parent_proc});
        CreateInfo form;
        form.class_name = u"EditWindowTestForm";
        form.style = WS_VISIBLE;
        // Both x and width are CW_USEDEFAULT, so the form takes the default position and size.
        form.x = form.width = CW_USEDEFAULT;
        form_ = create_window(form);
        CreateInfo edit;
        edit.class_name = u"edit";
        edit.style = WS_CHILD | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | WS_VISIBLE;
        edit.width = 100;
        edit.height = 30;
        edit.parent = form_;
        edit_ = create_window(edit);
        ASSERT_NE(edit_, 0u);
        set_focus(edit_);
        drain();
        // Messages from creating and focusing are drained and dropped so they do not count in a
        // test.
        saw_.clear();
    }
    void TearDown() override
    {
        destroy_window(form_);
        HeadlessScreenFixture::TearDown();
        parent_saw = nullptr;
    }

    void set_text(const std::u16string& text)
    {
        // The lparam points at the caller's string, so it must stay alive for the send.
        send_message(edit_, WM_SETTEXT, 0, reinterpret_cast<LParam>(&text));
    }
    void select(int anchor, int caret) { send_message(edit_, EM_SETSEL, anchor, caret); }
    std::pair<int, int> selection()
    {
        const LResult r = send_message(edit_, EM_GETSEL, 0, 0);
        // The start is in the low 16 bits and the end in the high 16 bits; 0x00050001 gives (1,
        // 5).
        return {int(r & 0xFFFF), int((r >> 16) & 0xFFFF)};
    }
    void type(const std::u16string& text)
    {
        for (char16_t c : text)
            display_->press_key(c >= u'a' && c <= u'z' ? c - 32 : c, c);
        drain();
    }
    int changes() const
    {
        int n = 0;
        for (const Message& m : saw_)
            n += m.message == WM_COMMAND && (m.wparam >> 16) == EN_CHANGE &&
                 m.lparam == static_cast<LParam>(edit_);
        return n;
    }

    std::vector<Message> saw_;
    WindowHandle form_ = 0;
    WindowHandle edit_ = 0;
};

TEST_F(EditWindowTest, IsTheEditClassWhateverTheCaseAskedFor)
{
    // The name reads back as "EDIT" though the window was created as "edit", and "EDIT" creates
    // one too.
    EXPECT_EQ(get_class_name(edit_), u"EDIT");
    CreateInfo upper;
    upper.class_name = u"EDIT";
    upper.style = WS_CHILD;
    upper.parent = form_;
    EXPECT_NE(create_window(upper), 0u);
}

TEST_F(EditWindowTest, EveryChangeOfTheTextNotifiesTheParentOnce)
{
    // Each case runs on the text the previous case left, so their order matters. Each typed
    // character counts as a change, setting the same text counts none, and a reversed selection of
    // 2..6 is removed whole by one backspace. A backspace removes both halves of a surrogate pair.
    struct Case {
        const char* what;
        std::function<void()> act;
        std::u16string text;
        int changes;
    } cases[] = {
        {"set", [&] { set_text(u"one two"); }, u"one two", 1},
        {"the same again", [&] { set_text(u"one two"); }, u"one two", 0},
        {"typed at the end", [&] { type(u"ab"); }, u"one twoab", 2},
        {"selection replaced",
         [&] {
             select(0, 3);
             type(u"1");
         },
         u"1 twoab", 1},
        {"backspace with a selection",
         [&] {
             select(6, 2);
             type(u"\b");
         },
         u"1 b", 1},
        {"backspace at the start does nothing",
         [&] {
             select(0, 0);
             type(u"\b");
         },
         u"1 b", 0},
        {"delete at the end does nothing",
         [&] {
             select(-1, -1);
             display_->press_key(46);
             drain();
         },
         u"1 b", 0},
        {"a surrogate pair goes whole",
         [&] {
             set_text(u"x\U0001F600");
             type(u"\b");
         },
         u"x", 2},
    };
    for (const Case& c : cases) {
        saw_.clear();
        c.act();
        EXPECT_EQ(get_window_text(edit_), c.text) << c.what;
        EXPECT_EQ(changes(), c.changes) << c.what;
    }
}

TEST_F(EditWindowTest, SelectionReadOnlyAndInputMode)
{
    set_text(u"hello");
    // A caret of -1 means the end of the text.
    select(1, -1);
    EXPECT_EQ(selection(), (std::pair{1, 5}));
    select(4, 2);
    EXPECT_EQ(selection(), (std::pair{2, 4})) << "start and end whichever way it was made";
    select(9, 99);
    EXPECT_EQ(selection(), (std::pair{5, 5})) << "cut to the text";

    saw_.clear();
    // While read-only, typing, backspace and key 46 all leave the text and send no EN_CHANGE.
    send_message(edit_, EM_SETREADONLY, 1, 0);
    type(u"x\b");
    display_->press_key(46);
    drain();
    EXPECT_EQ(get_window_text(edit_), u"hello");
    EXPECT_EQ(changes(), 0);
    send_message(edit_, EM_SETREADONLY, 0, 0);

    // In IM_NUMBERS mode letters are dropped, so "a1b2" adds only "12".
    send_message(edit_, EM_SETINPUTMODE, 0, IM_NUMBERS);
    EXPECT_EQ(send_message(edit_, EM_GETINPUTMODE, 0, 0), IM_NUMBERS);
    type(u"a1b2");
    EXPECT_EQ(get_window_text(edit_), u"hello12");
    send_message(edit_, EM_SETINPUTMODE, 0, IM_TEXT);
    type(u"c");
    EXPECT_EQ(get_window_text(edit_), u"hello12c");
}

// What the window shows of a selection: the columns of the accent band, and the pixels inside it
// in the ground and in the figure colour.
struct SelectionShown {
    int left = -1;
    int right = -1;
    int ground = 0;
    int figure = 0;
};

// The selection is drawn as the skin's edit draws it: the selected characters in the ground
// colour on a band of the accent colour that spans them, the rest of the text as before.
TEST_F(EditWindowTest, TheSelectionShowsAsTheAccentBandUnderItsCharacters)
{
    constexpr std::uint32_t accent = 0x4FC3F7;
    constexpr std::uint32_t ground = 0x0E1418;
    constexpr std::uint32_t figure = 0xF2F5F7;
    set_text(u"abcdef");
    // Without the focus no caret stands in the band.
    set_focus(form_);
    const auto shown = [&](int anchor, int caret) {
        select(anchor, caret);
        drain();
        const Surface screen = display_->shown();
        const Rect window = get_window_rect(edit_);
        SelectionShown seen;
        for (int x = window.left; x < window.right; ++x)
            for (int y = window.top; y < window.bottom; ++y)
                if ((screen.pixel(x, y) & 0xFFFFFF) == accent) {
                    seen.left = seen.left < 0 ? x : seen.left;
                    seen.right = x + 1;
                }
        // With no band, left and right are both -1 and this loop scans nothing.
        for (int x = std::max(seen.left, 0); x < seen.right; ++x)
            for (int y = window.top; y < window.bottom; ++y) {
                seen.ground += (screen.pixel(x, y) & 0xFFFFFF) == ground;
                seen.figure += (screen.pixel(x, y) & 0xFFFFFF) == figure;
            }
        return seen;
    };
    EXPECT_EQ(shown(3, 3).right, -1) << "no selection, no band";
    const SelectionShown all = shown(0, -1);
    ASSERT_GT(all.right, all.left);
    EXPECT_GT(all.ground, 0) << "the selected characters in the ground colour";
    EXPECT_EQ(all.figure, 0);
    // With all six characters selected, one character's advance is the band width divided by 6.
    // Selecting 1..3 either way must span from one advance to three advances in.
    const int advance = (all.right - all.left) / 6;
    for (const auto& [anchor, caret] : {std::pair{1, 3}, std::pair{3, 1}}) {
        const SelectionShown part = shown(anchor, caret);
        EXPECT_EQ(part.left, all.left + advance) << anchor << "-" << caret;
        EXPECT_EQ(part.right, all.left + 3 * advance) << anchor << "-" << caret;
        EXPECT_EQ(part.figure, 0) << anchor << "-" << caret;
    }
}

TEST_F(EditWindowTest, ClipboardCopiesTheSelectionAndPastesTheFirstLine)
{
    set_text(u"copy me");
    select(0, 4);
    // Character 0x03 copies the selection, as the clipboard read below shows, and 0x16 pastes.
    type(u"\x03");
    {
        Clipboard clipboard;
        EXPECT_EQ(clipboard.text(), u"copy");
        clipboard.set_text(u"first\r\nsecond");
    }
    select(5, 7);
    // Pasting over "me" inserts only the clipboard's first line.
    type(u"\x16");
    EXPECT_EQ(get_window_text(edit_), u"copy first");
    select(0, 5);
    // Cutting removes "copy " and leaves it on the clipboard.
    send_message(edit_, WM_CUT, 0, 0);
    EXPECT_EQ(get_window_text(edit_), u"first");
    Clipboard clipboard;
    EXPECT_EQ(clipboard.text(), u"copy ");
}

TEST_F(EditWindowTest, InputMethodResultIsInsertedWhole)
{
    set_text(u"ab");
    select(1, 1);
    saw_.clear();
    // The composed text goes in at the caret as a single change, and the default procedure takes
    // the result string out of the context.
    ASSERT_TRUE(inject_composition_result(u"\u65e5\u672c\u8a9e"));
    drain();
    EXPECT_EQ(get_window_text(edit_), u"a\u65e5\u672c\u8a9eb");
    EXPECT_EQ(changes(), 1);
    EXPECT_EQ(InputContext(edit_).result_string(), u"") << "taken by the default procedure";

    // A window that does not read it loses it, and no characters follow.
    set_focus(form_);
    saw_.clear();
    ASSERT_TRUE(inject_composition_result(u"xyz"));
    drain();
    ASSERT_EQ(saw_.size(), 1u);
    EXPECT_EQ(saw_[0].message, WM_IME_COMPOSITION);
    EXPECT_EQ(saw_[0].lparam & GCS_RESULTSTR, GCS_RESULTSTR);
    EXPECT_EQ(InputContext(form_).result_string(), u"");
    // An empty result is refused.
    EXPECT_FALSE(inject_composition_result(u""));
}

// Typed text follows the rule of keys: an edit that keeps the focus in a form that a modal box
// or form disabled takes none, several characters at once and one beyond 16 bits included.
TEST_F(EditWindowTest, InputMethodResultReachesNoEditOfADisabledForm)
{
    set_text(u"ab");
    select(2, 2);
    enable_window(form_, false);
    saw_.clear();
    // With the form disabled the injection reports failure, the text stays and the form hears
    // nothing.
    EXPECT_FALSE(inject_composition_result(u"xy\U0001F600"));
    drain();
    EXPECT_EQ(get_window_text(edit_), u"ab");
    EXPECT_TRUE(saw_.empty());
    EXPECT_EQ(InputContext(edit_).result_string(), u"") << "nothing waits for a later message";

    enable_window(form_, true);
    // Focus is set on the edit again before the second injection, which then inserts all three
    // characters.
    set_focus(edit_);
    drain();
    ASSERT_TRUE(inject_composition_result(u"xy\U0001F600"));
    drain();
    EXPECT_EQ(get_window_text(edit_), u"abxy\U0001F600");
}

TEST_F(EditWindowTest, BackHandedBackDeletesACharacter)
{
    set_text(u"abc");
    saw_.clear();
    const LParam back = static_cast<LParam>(0x1B << 16);
    // The back key is sent twice, the second time with 0x1000 added to lparam, and together the
    // two sends delete one character with one change.
    ASSERT_TRUE(send_back_to_focus_window(WM_HOTKEY, 0x1B, back));
    ASSERT_TRUE(send_back_to_focus_window(WM_HOTKEY, 0x1B, back | 0x1000));
    drain();
    EXPECT_EQ(get_window_text(edit_), u"ab");
    EXPECT_EQ(changes(), 1);
}

} // namespace
