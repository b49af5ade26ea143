/*
 * Checks how show_message_box finds its answer. A hook set with set_message_box_hook is asked
 * first, then a presenter. With neither, the caption and text go to standard error as UTF-8, and
 * the default button's id is returned. default_message_box_button maps the button set in the flags
 * to the id of its first button, and icon bits do not change the result.
 */
#include "platform/window/message_box.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace platform;

class MessageBoxTest : public ::testing::Test {
protected:
    // Hook and presenter are process-wide, so each test clears both to keep one test's answerer
    // from leaking into the next.
    void TearDown() override
    {
        set_message_box_hook({});
        set_message_box_presenter({});
    }
};

TEST_F(MessageBoxTest, WithNobodyToAnswerTheTextGoesToStandardError)
{
    ::testing::internal::CaptureStderr();
    const int answer = show_message_box(0, u"Default_skin_failed \u00e9", u"Warning",
                                        message_box_ok | message_box_icon_exclamation);
    // The é (U+00E9) comes out as its two UTF-8 bytes, in the form "caption: text" followed by a
    // newline.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Warning: Default_skin_failed \xC3\xA9\n");
    EXPECT_EQ(answer, message_box_id_ok);
}

TEST_F(MessageBoxTest, TheDefaultAnswerIsTheFirstButton)
{
    const std::pair<std::uint32_t, int> cases[] = {
        {message_box_ok, message_box_id_ok},
        {message_box_ok_cancel, message_box_id_ok},
        {message_box_abort_retry_ignore, message_box_id_abort},
        {message_box_yes_no_cancel, message_box_id_yes},
        {message_box_yes_no | message_box_icon_question, message_box_id_yes},
        {message_box_retry_cancel, message_box_id_retry},
    };
    for (const auto& [flags, button] : cases)
        EXPECT_EQ(default_message_box_button(flags), button);
}

TEST_F(MessageBoxTest, TheHookAnswersBeforeThePresenter)
{
    MessageBoxRequest seen;
    set_message_box_presenter([](const MessageBoxRequest&) { return int(message_box_id_cancel); });
    EXPECT_EQ(show_message_box(5, u"t", u"c", message_box_ok_cancel), message_box_id_cancel);

    set_message_box_hook([&seen](const MessageBoxRequest& request) {
        seen = request;
        return int(message_box_id_no);
    });
    EXPECT_EQ(show_message_box(7, u"Delete?", u"Track", message_box_yes_no), message_box_id_no);
    EXPECT_EQ(seen.owner, 7);
    EXPECT_EQ(seen.text, u"Delete?");
    EXPECT_EQ(seen.caption, u"Track");
    EXPECT_EQ(seen.flags, std::uint32_t(message_box_yes_no));

    // Clearing the hook hands back the one it replaced, and the presenter answers again.
    const MessageBoxAnswer previous = set_message_box_hook({});
    EXPECT_TRUE(static_cast<bool>(previous));
    EXPECT_EQ(show_message_box(0, u"t", u"c", message_box_ok_cancel), message_box_id_cancel);
}

} // namespace
