// The drawn edit of Pocket PC: typing, caret and selection moves by injected keys, taps, double
// taps and drags, the clipboard chords, the caret's blink and scrolling, what it draws in each
// state, and hostile text that must leave caret and selection inside the text.

#include "tests/ui/support/edit_fixture.h"

#include "platform/clipboard/clipboard.h"
#include "platform/menu/popup_menu.h"
#include "platform/window/gesture.h"
#include "platform/window/input_method.h"
#include "platform/window/message.h"
#include "tests/ui/support/golden.h"
#include "tests/ui/support/popup_menu_answerer.h"

using vestro::ControlEdit;
using vestro::Point;

namespace {

// Every test here runs on the fixture built as the Pocket PC edition. Each edit comes from the
// skin by its id through make_edit, and form().events records the click and change events the
// tests compare.
class ControlEditTest : public EditFixture {
protected:
    ControlEditTest() : EditFixture(platform::Edition::pocket_pc) {}

    // The edit with a text and a selection, focused.
    std::unique_ptr<ControlEdit> edit_with(const std::u16string& text, int anchor, int caret)
    {
        // Set the text before the selection: set_text clamps a selection into the new text, so a
        // selection set first could be moved.
        auto edit = make_edit(u"edit");
        edit->set_text(text);
        focus(*edit);
        edit->set_selection(anchor, caret);
        // Setting the text and the focus already records events, so clearing here lets a test
        // count only what its own keys, taps or calls cause. For example, KeyCase.changed expects
        // exactly one event or none.
        form().events.clear();
        return edit;
    }
};

// Tests compare text through UTF-8 so that a failing gtest expectation prints readable characters
// instead of UTF-16 code units.
std::string utf8(const std::u16string& text)
{
    return platform::utf16_to_utf8(text);
}

TEST_F(ControlEditTest, ReadsItsLooksAndTextAndDrawsItselfOnPocketPc)
{
    const auto edit = make_edit(u"edit");
    // These values are the skin's defaults for the control "edit", before any test changes them.
    EXPECT_EQ(edit->get_text(), u"abc def");
    EXPECT_EQ(edit->border_min(), (Point{3, 2}));
    EXPECT_EQ(edit->border_max(), (Point{3, 2})) << "BorderMax defaults to BorderMin";
    // Assert rather than expect, so the next line never dereferences a null impl.
    ASSERT_NE(edit->impl(), nullptr);
    EXPECT_TRUE(edit->impl()->draws());
    EXPECT_EQ(edit->anchor(), 0);
    EXPECT_EQ(edit->caret(), 0);
}

TEST_F(ControlEditTest, PropertiesItCannotHonourAreReported)
{
    // The catcher collects every message box raised while "odd" is built from its skin. The three
    // reports must come in this order.
    MessageBoxCatcher boxes;
    const auto odd = make_edit(u"odd");
    std::vector<std::string> seen;
    for (const auto& box : boxes.boxes)
        seen.push_back(utf8(box.caption) + ": " + utf8(box.text));
    // Assert the count first, so indexing seen[2] below stays in range.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NE(seen[0].find("InputMode"), std::string::npos) << seen[0];
    EXPECT_NE(seen[1].find("Readonly"), std::string::npos) << seen[1];
    EXPECT_EQ(seen[2], "PasswordChar: Unsupported");
}

// One key (or tap) after another from a text and selection, with the result and the events.
struct KeyCase {
    // The label SCOPED_TRACE shows when this case fails.
    const char* what;
    std::u16string text;
    int anchor;
    int caret;
    // The virtual key that is pressed.
    std::uint32_t key;
    // The character the keyboard delivers with the key, or 0 for keys that type nothing.
    char16_t character;
    bool ctrl;
    bool shift;
    std::u16string expected_text;
    int expected_anchor;
    int expected_caret;
    // Whether exactly one change event is expected (true) or none (false).
    bool changed;
};

TEST_F(ControlEditTest, KeysEditAndMoveCaretAndSelection)
{
    // Word moves in "abc def": ctrl+left from 5 stops at 4, the start of "def", and from 4 it goes
    // to 0. Ctrl+right from 0 goes past the blank to 4. In "a\U0001F600b" the units are a at 0,
    // the pair at 1 and 2, and b at 3, so one step left from 3 lands on 1, never on 2.
    const KeyCase cases[] = {
        {"typing into an empty edit", u"", 0, 0, 'X', u'x', false, false, u"x", 1, 1, true},
        {"typing replaces the selection", u"abc def", 1, 3, 'X', u'x', false, false, u"ax def", 2,
         2, true},
        {"backspace, caret at the selection's end", u"abc def", 1, 3, vk_back, u'\b', false, false,
         u"a def", 1, 1, true},
        {"backspace, caret at the selection's start", u"abc def", 3, 1, vk_back, u'\b', false,
         false, u"a def", 1, 1, true},
        {"backspace without a selection", u"abc", 2, 2, vk_back, u'\b', false, false, u"ac", 1, 1,
         true},
        {"backspace at the start", u"abc", 0, 0, vk_back, u'\b', false, false, u"abc", 0, 0, false},
        {"delete at the end", u"abc", 3, 3, vk_delete, 0, false, false, u"abc", 3, 3, false},
        {"delete before a character", u"abc", 1, 1, vk_delete, 0, false, false, u"ac", 1, 1, true},
        {"shift+left at the start", u"abc", 0, 0, vk_left, 0, false, true, u"abc", 0, 0, false},
        {"shift+left stretches", u"abc", 2, 2, vk_left, 0, false, true, u"abc", 2, 1, false},
        {"left drops the selection", u"abc", 0, 2, vk_left, 0, false, false, u"abc", 1, 1, false},
        {"right at the end", u"abc", 3, 3, vk_right, 0, false, false, u"abc", 3, 3, false},
        {"shift+right stretches", u"abc", 1, 1, vk_right, 0, false, true, u"abc", 1, 2, false},
        {"ctrl+left from the second word", u"abc def", 5, 5, vk_left, 0, true, false, u"abc def", 4,
         4, false},
        {"ctrl+left from the second word's start", u"abc def", 4, 4, vk_left, 0, true, false,
         u"abc def", 0, 0, false},
        {"ctrl+right from the start", u"abc def", 0, 0, vk_right, 0, true, false, u"abc def", 4, 4,
         false},
        {"ctrl+right in the last word", u"abc def", 5, 5, vk_right, 0, true, false, u"abc def", 7,
         7, false},
        {"ctrl+shift+left selects the word", u"abc def", 7, 7, vk_left, 0, true, true, u"abc def",
         7, 4, false},
        {"home", u"abc", 1, 2, vk_home, 0, false, false, u"abc", 0, 0, false},
        {"shift+home", u"abc", 1, 2, vk_home, 0, false, true, u"abc", 1, 0, false},
        {"end", u"abc", 1, 1, vk_end, 0, false, false, u"abc", 3, 3, false},
        {"shift+end", u"abc", 1, 1, vk_end, 0, false, true, u"abc", 1, 3, false},
        {"left over a surrogate pair", u"a\U0001F600b", 3, 3, vk_left, 0, false, false,
         u"a\U0001F600b", 1, 1, false},
        {"right over a surrogate pair", u"a\U0001F600b", 1, 1, vk_right, 0, false, false,
         u"a\U0001F600b", 3, 3, false},
        {"backspace takes the whole pair", u"a\U0001F600b", 3, 3, vk_back, u'\b', false, false,
         u"ab", 1, 1, true},
        {"delete takes the whole pair", u"a\U0001F600b", 1, 1, vk_delete, 0, false, false, u"ab", 1,
         1, true},
    };
    // Each case gets a fresh edit, so no case depends on the one before it.
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto edit = edit_with(c.text, c.anchor, c.caret);
        // Assert the start, since set_selection may move a position it cannot keep; the case would
        // then test something else.
        ASSERT_EQ(edit->anchor(), c.anchor);
        ASSERT_EQ(edit->caret(), c.caret);
        key(c.key, c.character, c.ctrl, c.shift);
        EXPECT_EQ(utf8(edit->get_text()), utf8(c.expected_text));
        EXPECT_EQ(edit->anchor(), c.expected_anchor);
        EXPECT_EQ(edit->caret(), c.expected_caret);
        // A key that leaves the text as it was must raise no change event, even when it moves the
        // selection.
        EXPECT_EQ(form().events.size(), c.changed ? 1u : 0u);
    }
}

TEST_F(ControlEditTest, KeysOutsideTheEditingSetGoOnToTheForm)
{
    // Down and up are not edit keys: the form takes them and moves the focus between the two
    // edits.
    const auto edit = edit_with(u"abc", 1, 1);
    const auto second = make_edit(u"second");
    key(vk_down);
    EXPECT_TRUE(second->is_focused()) << "Down moves the focus on";
    key(vk_up);
    EXPECT_TRUE(edit->is_focused());
    key(vk_insert);
    EXPECT_EQ(edit->get_text(), u"abc") << "Insert alone is not an edit key";
}

TEST_F(ControlEditTest, ClipboardChordsCopyCutAndPasteTheSelection)
{
    const auto edit = edit_with(u"abc def", 0, 3);
    key('C', 0, true);
    // value_or(u"?") tells a missing clipboard text from an empty one. That difference matters at
    // the last check, where the copied selection is empty.
    EXPECT_EQ(platform::Clipboard().text().value_or(u"?"), u"abc");
    key(vk_end);
    key('V', 0, true);
    EXPECT_EQ(edit->get_text(), u"abc defabc");
    edit->set_selection(3, 7);
    key(vk_delete, 0, false, true); // Shift+Delete cuts
    EXPECT_EQ(edit->get_text(), u"abcabc");
    EXPECT_EQ(platform::Clipboard().text().value_or(u"?"), u" def");
    key(vk_insert, 0, false, true); // Shift+Insert pastes
    EXPECT_EQ(edit->get_text(), u"abc defabc");
    edit->set_selection(0, 4);
    key('X', 0, true);
    EXPECT_EQ(edit->get_text(), u"defabc");
    edit->set_selection(6, 6);
    key(vk_insert, 0, true); // Ctrl+Insert copies the empty selection
    EXPECT_EQ(platform::Clipboard().text().value_or(u"?"), u"");
}

TEST_F(ControlEditTest, PasteTakesTheFirstLineAndIgnoresUnusableBlocks)
{
    const auto edit = edit_with(u"", 0, 0);
    // The clipboard holds two lines separated by CR LF, and only the text before the line end is
    // pasted.
    platform::Clipboard().set_text(u"first\r\nsecond");
    key('V', 0, true);
    EXPECT_EQ(edit->get_text(), u"first");

    // Three blocks: one empty, one of a single byte, and one of three bytes. Pasting any of them
    // must leave the text unchanged.
    const std::vector<platform::ClipboardBlock> unusable = {{}, {'x'}, {'x', 0, 'y'}};
    for (const auto& block : unusable) {
        {
            platform::Clipboard clipboard;
            clipboard.empty();
            clipboard.set_data(platform::CF_UNICODETEXT, block);
        }
        key('V', 0, true);
        EXPECT_EQ(edit->get_text(), u"first") << block.size() << " bytes are no text";
    }
    platform::Clipboard().set_text(u"more");
    {
        platform::Clipboard holder; // another holder has it open: paste does nothing
        key('V', 0, true);
    }
    EXPECT_EQ(edit->get_text(), u"first");
}

TEST_F(ControlEditTest, TapsPlaceTheCaretAndDoubleTapsSelectAWordWithItsSpace)
{
    const auto edit = edit_with(u"abc def ghi", 0, 0);
    vestro::FormImpl::pump_messages(); // painted: the character edges are known
    // The first tap only places the caret, at edge 5, and sends a single click event.
    tap(point_at(*edit, 5, 1));
    EXPECT_EQ(edit->caret(), 5);
    EXPECT_EQ(edit->anchor(), 5);
    EXPECT_EQ(form().events, std::vector<std::string>{"click edit"});
    const Point away{200, 150}; // a tap elsewhere, so the next one is no double tap
    tap(away);
    tap(point_at(*edit, 5, -advance(*edit) / 2 + 1)); // past the middle of "d"
    EXPECT_EQ(edit->caret(), 5);
    tap(away);
    tap(point_at(*edit, 5, -advance(*edit) / 2 - 1));
    EXPECT_EQ(edit->caret(), 4);

    const std::uint32_t before = platform::get_double_click_time();
    // A very long double-tap time makes each pair of taps below count as a double tap, however
    // slowly the run goes. The old time is restored at the end.
    platform::set_double_click_time(60000);
    struct WordCase {
        int at;
        int anchor;
        int caret;
    };
    // In "abc def ghi", a double tap at 5 selects "def " (4..8) with its trailing blank. At 3 it
    // selects "abc " (0..4). At 11 the last word has no blank after it, so it selects 8..11.
    for (const WordCase& c : {WordCase{5, 4, 8}, WordCase{3, 0, 4}, WordCase{11, 8, 11}}) {
        SCOPED_TRACE(c.at);
        tap(point_at(*edit, c.at, 1));
        tap(point_at(*edit, c.at, 1));
        EXPECT_EQ(edit->anchor(), c.anchor);
        EXPECT_EQ(edit->caret(), c.caret);
        // Tapping away between cases keeps the next case's first tap from counting as a further
        // tap of this pair.
        tap(away);
    }
    platform::set_double_click_time(before);
}

// The text grew since the last paint, so the character edges end between the halves of the new
// pair: a tap past them must not leave the caret there, or typing would split the pair.
TEST_F(ControlEditTest, ATapPastStaleEdgesKeepsThePairWhole)
{
    const auto edit = edit_with(u"abc", 0, 0);
    // The paint records the character edges of "abc". The new text below is four units long, with
    // its pair at 2 and 3.
    vestro::FormImpl::pump_messages();
    edit->set_text(u"ab\U0001F600");
    const Point past_the_end = point_at(*edit, 6, 1);
    // The handlers are called directly, with no pump in between, so no paint refreshes the stale
    // edges before the tap is handled.
    edit->on_pointer_down(past_the_end, false);
    edit->on_pointer_up(past_the_end, false);
    EXPECT_EQ(edit->caret(), 2);
    EXPECT_TRUE(edit->on_text(u"x"));
    // Because the caret stayed at 2, "x" goes in before the whole pair.
    EXPECT_EQ(edit->get_text(), u"abx\U0001F600");
}

TEST_F(ControlEditTest, DraggingSelectsFromWhereThePointerWentDown)
{
    const auto edit = edit_with(u"abc def", 0, 0);
    vestro::FormImpl::pump_messages();
    // point_at gives a point relative to the form, so adding the window position turns it into a
    // screen point for the injected drag.
    const Point from = form().get_window_position() + point_at(*edit, 1, 1);
    const Point to = form().get_window_position() + point_at(*edit, 6, 1);
    screen().drag(to_platform(from), to_platform(to));
    // The drag arrives as injected pointer messages, which only take effect once they are pumped.
    vestro::FormImpl::pump_messages();
    EXPECT_EQ(edit->anchor(), 1);
    EXPECT_EQ(edit->caret(), 6);
}

TEST_F(ControlEditTest, SetTextKeepsTheSelectionInsideTheNewText)
{
    const auto edit = edit_with(u"abcdef", 1, 5);
    // "abcdef" with 1..5 becomes "ab": the anchor 1 stays, and the caret 5 is clamped to the end,
    // 2.
    edit->set_text(u"ab");
    EXPECT_EQ(edit->anchor(), 1);
    EXPECT_EQ(edit->caret(), 2) << "a caret beyond the new end is clamped";
    edit->set_selection(2, 2);
    edit->set_text(u"abcd");
    EXPECT_EQ(edit->caret(), 4) << "a caret at the old end moves to the new end";
    EXPECT_EQ(form().events, (std::vector<std::string>{"change edit ab", "change edit abcd"}));
    edit->set_text(u"abcd");
    EXPECT_EQ(form().events.size(), 2u) << "the same text changes nothing";

    // In "x\U0001F600y", x is at 0, the pair at 1 and 2, and y at 3, so the length is 4. Anchor 2
    // lies between the halves and moves back to 1, and -5 is clamped to 0.
    edit->set_text(u"x\U0001F600y");
    edit->set_selection(2, -5);
    EXPECT_EQ(edit->anchor(), 1) << "never between the halves of a pair";
    EXPECT_EQ(edit->caret(), 0);
    edit->set_selection(99, 99);
    EXPECT_EQ(edit->caret(), 4);
}

TEST_F(ControlEditTest, TheContextMenuOffersWhatAppliesAndRunsTheChoice)
{
    PopupMenuAnswerer menu;
    const auto edit = edit_with(u"", 0, 0);
    key(vk_apps);
    // In the shown strings, a leading minus marks an item that cannot apply. With an empty
    // selection that is Cut, Copy and Delete; Select All gets it when everything is already
    // selected.
    EXPECT_EQ(menu.shown, "-Cut -Copy Paste -Delete |-Select All ") << "an empty edit";

    struct MenuCase {
        const char16_t* choice;
        int anchor;
        int caret;
        std::string shown;
        std::u16string text;
        int expected_anchor;
        int expected_caret;
        std::u16string clipboard;
    };
    // Paste at 3 inserts "pasted", giving "abcpasted def" with the caret at 3 + 6 = 9. Delete over
    // 7..3 removes " def". An empty choice closes the menu and changes nothing.
    const MenuCase cases[] = {
        {u"Cut", 4, 7, "Cut Copy Paste Delete |Select All ", u"abc ", 4, 4, u"def"},
        {u"Copy", 0, 3, "Cut Copy Paste Delete |Select All ", u"abc def", 0, 3, u"abc"},
        {u"Paste", 3, 3, "-Cut -Copy Paste -Delete |Select All ", u"abcpasted def", 9, 9,
         u"pasted"},
        {u"Delete", 7, 3, "Cut Copy Paste Delete |Select All ", u"abc", 3, 3, u"pasted"},
        {u"Select All", 1, 1, "-Cut -Copy Paste -Delete |Select All ", u"abc def", 0, 7, u"pasted"},
        {u"Select All", 7, 0, "Cut Copy Paste Delete |-Select All ", u"abc def", 7, 0, u"pasted"},
        {u"", 1, 2, "Cut Copy Paste Delete |Select All ", u"abc def", 1, 2, u"pasted"},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(utf8(c.choice));
        // Each case starts again from the same clipboard, text and selection, so one case's result
        // cannot leak into the next.
        platform::Clipboard().set_text(u"pasted");
        edit->set_text(u"abc def");
        edit->set_selection(c.anchor, c.caret);
        menu.choose = c.choice;
        key(vk_apps);
        EXPECT_EQ(menu.shown, c.shown);
        EXPECT_EQ(utf8(edit->get_text()), utf8(c.text));
        EXPECT_EQ(edit->anchor(), c.expected_anchor);
        EXPECT_EQ(edit->caret(), c.expected_caret);
        EXPECT_EQ(platform::Clipboard().text().value_or(u"?"), c.clipboard);
    }
}

TEST_F(ControlEditTest, TheContextMenuOpensAtTheCaretOrWhereTheStylusWasHeld)
{
    PopupMenuAnswerer menu;
    const auto edit = edit_with(u"abc def", 3, 3);
    vestro::FormImpl::pump_messages();
    key(vk_apps);
    const Point window = form().get_window_position();
    EXPECT_EQ(menu.point.x, window.x + point_at(*edit, 3).x);
    // Opened from the keyboard, the menu sits at the caret's x and at the vertical middle of the
    // edit.
    EXPECT_EQ(menu.point.y, window.y + edit->position().y + edit->size().y / 2);

    // A hold: the stylus stays down past the hold time.
    const std::uint32_t hold = platform::get_hold_time();
    // A hold time of 1 makes the stylus held below count as a hold almost at once. The old time is
    // restored afterwards.
    platform::set_hold_time(1);
    const Point held = form().get_window_position() + point_at(*edit, 5);
    platform::inject_pointer(platform::PointerAction::down, to_platform(held));
    // The first menu came from the apps key, so a count of 2 means the hold has opened a second
    // one.
    ASSERT_TRUE(pump_until([&] { return menu.count == 2; }));
    platform::inject_pointer(platform::PointerAction::up, to_platform(held));
    vestro::FormImpl::pump_messages();
    platform::set_hold_time(hold);
    EXPECT_EQ(menu.point.x, held.x);
    EXPECT_EQ(menu.point.y, held.y);
    EXPECT_EQ(edit->caret(), 3) << "a hold places no caret";
}

TEST_F(ControlEditTest, AFinishedCompositionIsInsertedWhole)
{
    const auto edit = edit_with(u"abc", 1, 2);
    // The result is four units: two characters and one pair. It replaces the selected "b", so the
    // caret ends at 1 + 4 = 5.
    ASSERT_TRUE(platform::inject_composition_result(u"\u65E5\u672C\U0001F600"));
    vestro::FormImpl::pump_messages();
    EXPECT_EQ(edit->get_text(), u"a\u65E5\u672C\U0001F600c");
    EXPECT_EQ(edit->caret(), 5);
    EXPECT_EQ(form().events.size(), 1u) << "one change for the whole composition";
}

TEST_F(ControlEditTest, TypedTextIsSwallowedWhilePressedAndAnEmptyTextClears)
{
    const auto edit = edit_with(u"abc", 3, 3);
    // "\U0001F600!" is three units, so inserting it at 3 leaves the caret at 6.
    EXPECT_TRUE(edit->on_text(u"\U0001F600!"));
    EXPECT_EQ(edit->get_text(), u"abc\U0001F600!");
    EXPECT_EQ(edit->caret(), 6);
    // A pointer down with no matching up leaves the edit pressed. Until the up, typed text is
    // swallowed (reported as handled, but not inserted) and keys are refused.
    edit->on_pointer_down(point_at(*edit, 0), false);
    EXPECT_TRUE(edit->on_text(u"z"));
    EXPECT_FALSE(edit->on_key_down(vestro::KeyCode::home)) << "keys are ignored while pressed";
    edit->on_pointer_up(point_at(*edit, 0), false);
    EXPECT_EQ(edit->get_text(), u"abc\U0001F600!");
    // After the release, an empty text is accepted and empties the edit, putting the caret at 0.
    EXPECT_TRUE(edit->on_text(u""));
    EXPECT_EQ(edit->get_text(), u"");
    EXPECT_EQ(edit->caret(), 0);
}

TEST_F(ControlEditTest, TheCaretBlinksFiveTicksOnAndFiveOffOnlyWithTheFocus)
{
    const auto edit = edit_with(u"", 0, 0);
    // This is the left edge of the text area, 10 pixels down, where the caret of an empty text is
    // drawn.
    const Point caret{edit->position().x + edit->border_min().x, edit->position().y + 10};
    // The colour expected where the caret is drawn.
    const std::uint32_t mark = 0x2050C0;
    EXPECT_EQ(shown_at(caret), mark) << "an empty selection with the caret shown draws the caret";
    for (int tick = 1; tick <= 5; ++tick)
        edit->on_timer();
    // After five timer ticks the caret is hidden; five more show it again.
    EXPECT_NE(shown_at(caret), mark);
    for (int tick = 1; tick <= 5; ++tick)
        edit->on_timer();
    EXPECT_EQ(shown_at(caret), mark);
    EXPECT_NE(shown_at(caret + Point{1, 0}), mark) << "one pixel wide";

    const auto second = make_edit(u"second");
    // Moving the focus away hides the caret.
    second->set_focus();
    for (int tick = 1; tick <= 5; ++tick)
        edit->on_timer();
    EXPECT_NE(shown_at(caret), mark) << "no caret without the focus";
    edit->set_focus();
    // If the ticks without focus had counted, the caret would be in its hidden phase here. It
    // shows at once instead.
    EXPECT_EQ(shown_at(caret), mark) << "ticks without the focus do nothing";
}

TEST_F(ControlEditTest, WithoutASelectionPictureNeitherCaretNorSelectionShows)
{
    const auto plain = make_edit(u"plain");
    plain->set_text(u"abc");
    focus(*plain);
    plain->set_selection(0, 3);
    const Point inside{plain->position().x + plain->border_min().x + 1, plain->position().y + 1};
    // Even with all three characters selected, this pixel inside the text area shows 0xF8F8F0
    // rather than any selection.
    EXPECT_EQ(shown_at(inside), 0xF8F8F0u);
}

TEST_F(ControlEditTest, ALongTextScrollsToKeepTheCaretInsideAndHomeScrollsBack)
{
    const auto edit = edit_with(u"", 0, 0);
    const std::u16string long_text(60, u'w');
    edit->set_text(long_text);
    key(vk_end);
    vestro::FormImpl::pump_messages();
    // The room for text is the edit's width minus the border on each side.
    const int area = edit->size().x - 2 * edit->border_min().x;
    const int width = 60 * advance(*edit);
    // At the end, the scroll is a negative offset that puts the caret's right edge at the right of
    // the room. For example, with 200 pixels of room, a 1-pixel caret and 8-pixel characters, it
    // would be 200 - 1 - 480 = -281.
    EXPECT_EQ(edit->scroll(), area - ControlEdit::caret_width - width);
    key(vk_home);
    vestro::FormImpl::pump_messages();
    EXPECT_EQ(edit->scroll(), 0);
}

TEST_F(ControlEditTest, StatesMatchTheirScreenshots)
{
    const auto edit = make_edit(u"edit");
    const auto plain = make_edit(u"plain");
    const auto second = make_edit(u"second");
    second->set_text(u"disabled");
    second->set_enabled(false);
    focus(*edit);
    edit->set_selection(1, 5);
    vestro::FormImpl::pump_messages();
    // First screenshot: the focused edit with 1..5 selected, beside a disabled edit.
    expect_matches_golden(screen().shown(), "edit_selected_240x320.png");

    // Second screenshot: 44 characters with the caret at the end, which scrolls the edit, while
    // plain is hovered.
    edit->set_text(std::u16string(40, u'w') + u" end");
    edit->set_selection(44, 44);
    form().set_hovered(plain.get());
    vestro::FormImpl::pump_messages();
    expect_matches_golden(screen().shown(), "edit_scrolled_240x320.png");
}

// Hostile text: no crash, no hang, and whatever is done with it, caret and selection stay in
// the text and off the middle of a surrogate pair.
TEST_F(ControlEditTest, HostileTextKeepsCaretAndSelectionInside)
{
    // 100000 units are picked by (i*7 + i/3) % 10. For example, i = 0 picks 'a', i = 1 picks
    // 0xDBFF, and i = 2 picks a newline. The mix includes lone surrogates, NUL and control
    // characters, and a real pair is appended at the end.
    std::u16string hostile;
    for (int i = 0; i < 100000; ++i) {
        const char16_t pick[] = {u'a', u' ', 0xD800, 0xDC00, u'\n', 0, u'\t', 0xDBFF, u'z', 0x7F};
        hostile += pick[(i * 7 + i / 3) % 10];
    }
    hostile += u"\U0001F600";
    const auto edit = edit_with(hostile, 0, 0);
    // Both ends of the selection must lie in 0..length and never between a high and a low
    // surrogate. That includes pairs formed by chance from the lone units.
    const auto inside = [&] {
        const int length = static_cast<int>(edit->get_text().size());
        const std::u16string& text = edit->get_text();
        for (int position : {edit->anchor(), edit->caret()}) {
            EXPECT_GE(position, 0);
            EXPECT_LE(position, length);
            if (position > 0 && position < length) {
                EXPECT_FALSE(text[position - 1] >= 0xD800 && text[position - 1] <= 0xDBFF &&
                             text[position] >= 0xDC00 && text[position] <= 0xDFFF)
                    << position;
            }
        }
    };
    vestro::FormImpl::pump_messages();
    key(vk_end);
    inside();
    EXPECT_EQ(edit->caret(), static_cast<int>(edit->get_text().size()));
    key(vk_left);
    inside();
    for (int i = 0; i < 20; ++i) {
        // Word moves to the left, stretching the selection on every second step, so plain moves
        // and selecting moves interleave.
        key(vk_left, 0, true, i % 2 == 0);
        inside();
    }
    for (int i = 0; i < 20; ++i) {
        key(vk_right, 0, true, i % 3 == 0);
        inside();
    }
    key(vk_back, u'\b');
    inside();
    key(vk_home);
    // Taps step 7 pixels at a time across the first 120 pixels from edge 0.
    for (int at = 0; at < 120; at += 7) {
        tap(point_at(*edit, 0, at));
        inside();
    }
    edit->on_pointer_down(point_at(*edit, 0, 30), true);
    edit->on_pointer_up(point_at(*edit, 0, 30), true);
    inside();
    // The caret far beyond the end is clamped to the end, so Delete removes the whole text.
    edit->set_selection(0, 1 << 30);
    key(vk_delete);
    EXPECT_EQ(edit->get_text(), u"");
    inside();
    edit->set_text(hostile.substr(0, 5000));
    key(vk_end);
    // A lone low surrogate is one unit long, so the caret left at the end of the 5000 units is
    // clamped to 1.
    edit->set_text(u"\xDC00");
    inside();
    EXPECT_EQ(edit->caret(), 1);
    key(vk_left);
    inside();
}

} // namespace
