// The edit in a real SDL2 window on a virtual X server: the stylus and keyboard are the host's
// (xdotool), and text copied in the edit reaches the host's clipboard (xclip reads it) while
// text the host copies pastes into the edit, only its first line.

#include "tests/support/slow_unwinder.h"
#include "tests/support/x_tool.h"
#include "tests/support/xvfb_server.h"
#include "tests/ui/support/edit_fixture.h"

#include "platform/display/host_library_leaks.h"
#include "platform/display/sdl_display.h"
#include "platform/window/message.h"

#include <optional>

namespace {

using test_support::run_x_tool;

class ControlEditSdlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!on_path("Xvfb") || !on_path("xclip") || !on_path("xdotool"))
            GTEST_SKIP() << "Xvfb, xclip or xdotool is not installed";
        server_ = std::make_unique<Xvfb>();
        ASSERT_TRUE(server_->running()) << "Xvfb did not start";
        setenv("DISPLAY", server_->name().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("MARVENTO_DISPLAY", "sdl", 1);
    }

    // Takes the host's events and handles the messages they became.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            platform::wait_message(5);
            vestro::FormImpl::pump_messages();
        }
    }
    int x_tool(const std::vector<std::string>& arguments, const std::string& input = "")
    {
        test_support::write_text_file(folder_.file("in"), input);
        return run_x_tool(arguments, server_->name(), folder_.file("in"), folder_.file("out"),
                          settle);
    }
    std::string x_tool_output() const { return test_support::read_text_file(folder_.file("out")); }

    // Waits, taking events, until `done` holds; false when it never did.
    static bool settle_until(const std::function<bool()>& done)
    {
        for (int attempt = 0; attempt < 400 && !done(); ++attempt)
            settle();
        return done();
    }

    std::unique_ptr<Xvfb> server_;
    test_support::ScratchFolder folder_;
};

// The fixture of the headless tests, opened on the SDL display instead.
class SdlEditForm : public EditFixture {
public:
    SdlEditForm() : EditFixture(platform::Edition::pocket_pc, platform::DisplayKind::sdl) {}
    void TestBody() override {}
    using EditFixture::form;
    using EditFixture::make_edit;
    platform::SdlDisplay& sdl() { return static_cast<platform::SdlDisplay&>(*display_); }
};

TEST_F(ControlEditSdlTest, CopyAndPasteGoThroughTheHostsClipboard)
{
    SdlEditForm fixture;
    auto& form = fixture.form();
    const auto edit = fixture.make_edit(u"edit");
    form.set_active(true);
    settle();

    // A real click on the edit gives it the focus; real keys select its text and copy it.
    const platform::Point window = fixture.sdl().window_position();
    const vestro::Point at = vestro::Point{window.x, window.y} + form.get_window_position() +
                             edit->position() + vestro::Point{4, 4};
    ASSERT_EQ(
        x_tool({"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y), "click", "1"}),
        0);
    ASSERT_TRUE(settle_until([&] { return edit->is_focused(); }));
    ASSERT_EQ(x_tool({"xdotool", "key", "End", "shift+Home", "ctrl+c"}), 0);
    ASSERT_TRUE(settle_until([&] { return platform::Clipboard().text() == u"abc def"; }));
    ASSERT_EQ(x_tool({"xclip", "-o", "-selection", "clipboard"}), 0);
    EXPECT_EQ(x_tool_output(), "abc def") << "the host reads what the edit copied";

    // The host's text, two lines of it, pastes its first line at the caret.
    ASSERT_EQ(x_tool({"xclip", "-i", "-selection", "clipboard"},
                     "vom Rechner \u2192 ins Ger\u00e4t\nzweite Zeile"),
              0);
    ASSERT_TRUE(settle_until(
        [&] { return platform::Clipboard().text().value_or(u"").starts_with(u"vom Rechner"); }));
    ASSERT_EQ(x_tool({"xdotool", "key", "End", "ctrl+v"}), 0);
    EXPECT_TRUE(settle_until([&] { return edit->get_text() != u"abc def"; }));
    EXPECT_EQ(platform::utf16_to_utf8(edit->get_text()),
              "abc defvom Rechner \u2192 ins Ger\u00e4t");
}

} // namespace
