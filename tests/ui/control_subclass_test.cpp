// Several participants in one window's message stream.

#include <gtest/gtest.h>

#include "platform/window/message.h"
#include "platform/window/window.h"
#include "ui/form/control_subclass.h"

#include <string>
#include <vector>

namespace {

// Every participant and the original procedure push the name of whoever saw WM_USER here; SetUp
// and each loop case clear it, so each comparison sees the walk of one message only.
std::vector<std::string> calls;

// Stands in as the window class's own procedure and adds 7 to the default result, so a send whose
// result is 7 shows that the message went all the way through to it, as the fourth case expects.
platform::LResult original_procedure(platform::WindowHandle window, std::uint32_t message,
                                     platform::WParam wparam, platform::LParam lparam)
{
    if (message == platform::WM_USER)
        calls.push_back("original");
    return platform::default_window_proc(window, message, wparam, lparam) + 7;
}

class Participant : public vestro::ControlSubclass {
public:
    Participant(std::string name, bool handles, platform::LResult result)
        : name_(std::move(name)), handles_(handles), result_(result)
    {}
    // Any message other than WM_USER returns 0 and leaves call_default alone; for WM_USER the name
    // is recorded, a handling participant clears call_default, and result_ is returned whether or
    // not it handled.
    platform::LResult on_message(std::uint32_t message, platform::WParam, platform::LParam,
                                 bool& call_default) override
    {
        if (message != platform::WM_USER)
            return 0;
        calls.push_back(name_);
        if (handles_)
            call_default = false;
        return result_;
    }

private:
    std::string name_;
    bool handles_;
    platform::LResult result_;
};

platform::WindowHandle make_window()
{
    platform::register_class(platform::WindowClass{u"SubclassTest", original_procedure});
    platform::CreateInfo info;
    info.class_name = u"SubclassTest";
    return platform::create_window(info);
}

class ControlSubclassTest : public ::testing::Test {
protected:
    void SetUp() override { calls.clear(); }
};

TEST_F(ControlSubclassTest, TheLastAttachedSeesEachMessageFirstAndTheEarliestHandlerWins)
{
    const platform::WindowHandle window = make_window();
    // Each case names which of the two participants handles WM_USER, the result the send must
    // return and the order of the calls; first returns 1 and second returns 2.
    struct Case {
        bool first_handles;
        bool second_handles;
        platform::LResult result;
        std::vector<std::string> calls;
    };
    // Second, attached last, is called first, and first is still called even after second handles.
    // The result is that of the handler nearest the original: both handling gives 1, only second
    // gives 2. Only when nobody handles does the original run, and then its 7 replaces the
    // participants' results.
    const Case cases[] = {
        {true, false, 1, {"second", "first"}},
        {false, true, 2, {"second", "first"}},
        {true, true, 1, {"second", "first"}},
        {false, false, 7, {"second", "first", "original"}},
    };
    for (const Case& c : cases) {
        calls.clear();
        // Declared inside the loop, so both are destroyed at the end of each iteration; the check
        // after the loop expects that to have put the original procedure back.
        Participant first("first", c.first_handles, 1);
        Participant second("second", c.second_handles, 2);
        first.attach(window);
        second.attach(window);
        EXPECT_EQ(platform::send_message(window, platform::WM_USER, 0, 0), c.result);
        EXPECT_EQ(calls, c.calls);
    }
    EXPECT_EQ(platform::get_window_proc(window), &original_procedure)
        << "the last detach restores the previous procedure";
    platform::destroy_window(window);
}

// Destroying the window must leave both participants with a zero hwnd(), so the detach calls
// afterwards act on participants that are no longer attached.
TEST_F(ControlSubclassTest, DestroyingTheWindowDetachesEveryParticipant)
{
    const platform::WindowHandle window = make_window();
    Participant first("first", false, 0);
    Participant second("second", false, 0);
    first.attach(window);
    second.attach(window);
    platform::destroy_window(window);
    EXPECT_EQ(first.hwnd(), 0u);
    EXPECT_EQ(second.hwnd(), 0u);
    first.detach();
    second.detach();
    // Calling the shared procedure directly with the destroyed handle finds no participant and no
    // original procedure: it returns 0 and records nothing.
    EXPECT_EQ(vestro::ControlSubclass::shared_procedure(window, platform::WM_USER, 0, 0), 0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(ControlSubclassTest, AParticipantDetachedDuringTheWalkIsNotCalled)
{
    const platform::WindowHandle window = make_window();
    Participant first("first", false, 0);
    // Detaches another participant from inside its own on_message; it never clears call_default,
    // so the walk goes on to the original procedure.
    struct Detacher : vestro::ControlSubclass {
        ControlSubclass* other = nullptr;
        platform::LResult on_message(std::uint32_t message, platform::WParam, platform::LParam,
                                     bool&) override
        {
            if (message == platform::WM_USER) {
                calls.push_back("detacher");
                other->detach();
            }
            return 0;
        }
    } detacher;
    detacher.other = &first;
    // Detacher is attached last, so it runs first and removes first before the walk reaches it;
    // first must then be skipped rather than called.
    first.attach(window);
    detacher.attach(window);
    platform::send_message(window, platform::WM_USER, 0, 0);
    const std::vector<std::string> expected = {"detacher", "original"};
    EXPECT_EQ(calls, expected);
    detacher.detach();
    EXPECT_EQ(platform::get_window_proc(window), &original_procedure);
    platform::destroy_window(window);
}

} // namespace
