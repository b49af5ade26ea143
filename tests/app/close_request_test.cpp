// The user closes the program's window (the host window's close button) with whatever is in
// front: a dialog over a dialog, the main menu, a box of the program's own or one of the
// platform. The request ends the program as the menu's Exit does: every form closes and the
// main loop returns, and the shutdown learns that the user asked. The program also runs as a
// Smartphone (see CMakeLists.txt).

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/forms/form_list.h"
#include "app/forms/form_message.h"
#include "app/forms/form_statistics.h"
#include "app/program/signal_exit.h"
#include "platform/window/message_box.h"
#include "platform/window/message_box_window.h"
#include "platform/window/window.h"
#include "tests/app/support/main_form_sandbox.h"
#include "tests/app/support/modal_pilot.h"
#include "ui/form/form_impl.h"

namespace {

constexpr std::uint32_t vk_f2 = 0x71;

using app_test::current;

// One step of the user's, taken once `ready` holds.
struct Step {
    std::function<bool()> ready;
    std::function<void(app_test::MainFormSandbox&)> act;
};

// What stands in front when the user closes the window, opened step by step from the main
// form's loop, and what holds once it is open (nothing when the steps ask to close).
struct Front {
    const char* what;
    std::vector<Step> open;
    std::function<bool()> in_front;
};

void PrintTo(const Front& front, std::ostream* out)
{
    *out << front.what;
}

const TrackFigures& no_figures()
{
    static const TrackFigures figures;
    return figures;
}

bool main_form_in_front()
{
    return current<FormMain>() != nullptr;
}

const Front fronts[] = {
    {"the statistics over the track list",
     {{main_form_in_front,
       [](app_test::MainFormSandbox& sandbox) {
           FormList list(&sandbox.form(), sandbox.document().main_skin);
           list.do_modal();
       }},
      {[] { return current<FormList>() != nullptr; },
       [](app_test::MainFormSandbox& sandbox) {
           FormStatistics statistics(current<FormList>(), sandbox.document().main_skin,
                                     no_figures());
           statistics.do_modal();
       }}},
     [] { return current<FormStatistics>() != nullptr; }},
    {"the main menu",
     {{main_form_in_front,
       [](app_test::MainFormSandbox& sandbox) { sandbox.display().press_key(vk_f2, 0); }}},
     [] { return platform::get_capture() != 0; }},
    {"the program's box",
     {{main_form_in_front,
       [](app_test::MainFormSandbox& sandbox) {
           FormMessage box(&sandbox.form(), sandbox.document().dialogs_skin, u"Warning", u"Sure?",
                           u"MessageOk");
           box.do_modal();
       }}},
     [] { return current<FormMessage>() != nullptr; }},
    // The box's loop takes the request queued before it opened.
    {"a box of the platform",
     {{main_form_in_front,
       [](app_test::MainFormSandbox& sandbox) {
           sandbox.display().request_close();
           platform::show_message_box(static_cast<int>(sandbox.form().window()), u"Text",
                                      u"Caption", platform::message_box_ok);
       }}},
     nullptr},
};

class CloseRequest : public ::testing::TestWithParam<Front> {};

TEST_P(CloseRequest, EndsTheProgramWhateverIsInFront)
{
    const Front& front = GetParam();
    app_test::MainFormSandbox sandbox(vestro::FormImpl::is_smartphone() ? "smartphone:176x220"
                                                                        : "pocketpc:240x320");
    sandbox.open_form();
    platform::set_message_box_presenter(platform::present_message_box);
    FormMain& main = sandbox.form();
    SignalExit exit_on_close(main.window());
    sandbox.display().deliver_close_request_to(main.window(), SignalExit::close_message);
    app_test::ModalPilot pilot;
    for (const Step& step : front.open)
        pilot.when(step.ready, [&sandbox, &step] { step.act(sandbox); });
    if (front.in_front)
        pilot.when(front.in_front, [&] { sandbox.display().request_close(); });
    const std::size_t steps = front.open.size() + (front.in_front ? 1 : 0);
    // Never taken: a request that leaves a form open keeps the pilot waiting until it gives
    // up and closes the forms itself, failing the test instead of hanging it.
    pilot.when([] { return false; }, [] {});
    main.do_modal();
    platform::set_message_box_presenter({});
    EXPECT_EQ(pilot.steps_done(), steps);
    EXPECT_TRUE(exit_on_close.close_requested());
    EXPECT_EQ(vestro::Form::all_forms(), std::vector<vestro::Form*>{&main});
    EXPECT_FALSE(main.exit_chosen());
}

INSTANTIATE_TEST_SUITE_P(Fronts, CloseRequest, ::testing::ValuesIn(fronts));

} // namespace
