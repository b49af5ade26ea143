// A second start of the program hands its command line over while a dialog runs over the main
// form: a real second process sends it, the main form receives it after the sender's call
// returned, and the dialog comes to the front. Also: a long computation that pumps messages
// loses neither the end of its form's loop nor the quit message.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "base/os/application.h"
#include "platform/device/shell.h"
#include "platform/text/utf8.h"
#include "platform/window/message.h"
#include "platform/window/window.h"
#include "tests/ui/support/form_fixture.h"
#include "ui/form/form.h"
#include "ui/form/form_impl.h"

using vestro::Form;
using vestro::FormImpl;
using vestro::Size;

namespace {

const char16_t application_name[] = u"HandOverTest";
const char sender_flag[] = "MARVENTO_HANDOVER_SENDER";

const std::string skin_source = R"(skin "Marvento_test"
resolution 240 320
form Main
  point Size 240 200
  control a
    point Size 10 10
form Dialog
  point Size 100 60
  int StartPosition 2
  control a
    point Size 10 10
)";

// The second start: it finds the running instance and hands its command line over.
TEST(HandOverSender, DISABLED_SendsItsCommandLine)
{
    if (std::getenv(sender_flag) == nullptr)
        GTEST_SKIP();
    os::Application application(0);
    EXPECT_TRUE(
        application.show_running_instance_open_bracket(u"-open track.kmz", application_name));
}

class MainForm : public Form {
public:
    MainForm(vestro::Properties& skin, std::vector<std::string>& log)
        : Form(nullptr, skin, u"Main"), trigger(*this, u"a", log)
    {}
    void on_copy_data(const std::u16string& command_line) override
    {
        received = command_line;
        Form::on_copy_data(command_line);
        foreground_after = platform::get_foreground_window();
        if (on_received)
            on_received();
    }
    RecordingControl trigger;
    std::u16string received;
    platform::WindowHandle foreground_after = 0;
    std::function<void()> on_received;
};

TEST(FormHandOver, ACommandLineFromASecondProcessReachesTheMainFormAndRaisesTheDialog)
{
    std::vector<std::string> log;
    SkinHolder skin(skin_source, Size{240, 320}, Size{240, 268});
    os::Application application(0);
    ASSERT_FALSE(application.show_running_instance_open_bracket(u"", application_name));
    MainForm main(skin.properties(), log);
    application.release_instance_mutex();
    Form dialog(&main, skin.properties(), u"Dialog");

    main.trigger.on_timer_do = [&] {
        main.trigger.stop_timer();
        ::setenv(sender_flag, "1", 1);
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
        ASSERT_TRUE(platform::start_program(
            platform::utf8_to_utf16(self.string()),
            {u"--gtest_also_run_disabled_tests", u"--gtest_filter=HandOverSender.*"}));
        ::unsetenv(sender_flag);
        dialog.do_modal();
        main.close();
    };
    main.on_received = [&] { dialog.close(); };
    main.trigger.start_timer(0.001);
    main.do_modal();

    EXPECT_EQ(main.received, u"-open track.kmz");
    EXPECT_EQ(main.foreground_after, dialog.window()) << "the dialog came to the front";
}

TEST(FormPump, PumpingKeepsTheEndOfTheLoopAndTheQuitMessage)
{
    std::vector<std::string> log;
    SkinHolder skin(skin_source, Size{240, 320}, Size{240, 268});
    MainForm form(skin.properties(), log);
    form.trigger.on_timer_do = [&] {
        form.trigger.stop_timer();
        form.close();
        FormImpl::pump_messages(); // takes the end message
        FormImpl::pump_messages();
    };
    form.trigger.start_timer(0.001);
    form.do_modal(); // ends: the end message was kept for this loop

    platform::post_quit_message(3);
    FormImpl::pump_messages();
    platform::Message msg;
    ASSERT_TRUE(platform::peek_message(msg));
    EXPECT_EQ(msg.message, platform::WM_QUIT);
    EXPECT_EQ(msg.wparam, 3u);
}

} // namespace
