// Today's archive when the track folder refuses it, at the program's end or at "New": after the
// menu's Exit or "New" a box names the folder and why, after a signal only the log says so, and
// either way the track stays in today's folder.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "app/forms/form_message.h"
#include "app/program/exit_archive.h"
#include "base/os/log.h"
#include "base/os/registry.h"
#include "platform/files/file_system.h"
#include "platform/text/utf8.h"
#include "tests/app/support/dialog_text.h"
#include "tests/app/support/main_form_sandbox.h"
#include "tests/app/support/marks_sandbox.h"
#include "tests/app/support/modal_pilot.h"
#include "tests/support/log_reader.h"
#include "tests/support/read_only_folder.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using platform::FolderRefusal;

// The folder's volume reports this many bytes free, as a full one does.
class SmallVolume {
public:
    explicit SmallVolume(std::uint64_t free_bytes)
    {
        platform::set_volume_space_for_tests([free_bytes](const std::u16string&) {
            return platform::VolumeSpace{free_bytes, 2u << 20};
        });
    }
    ~SmallVolume() { platform::set_volume_space_for_tests({}); }
};

class ExitArchive : public testing::Test {
protected:
    void SetUp() override
    {
        os::registry_write_dword(u"HKEY_CURRENT_USER\\Software\\Ostrel", u"Log", 1);
        sandbox_.open_form();
        for (const gps::Point& fix : marks_test::walk(marks_test::utc(2009, 1, 5, 10, 0, 0), 20))
            sandbox_.feed(fix);
        ASSERT_NE(sandbox_.document().track, nullptr);
        fs::create_directories(folder());
    }
    void TearDown() override
    {
        if (fs::is_directory(folder()))
            test_support::make_writable(folder());
        os::registry_write_dword(u"HKEY_CURRENT_USER\\Software\\Ostrel", u"Log", 0);
    }

    fs::path folder() const { return sandbox_.folders().track_folder(); }

    // The texts of every box shown while `act` runs, as the user reads them (a folder may
    // break after any separator); each box is closed at once.
    static std::vector<std::u16string> boxes_while(const std::function<void()>& act)
    {
        std::vector<std::u16string> texts;
        app_test::ModalPilot pilot;
        pilot.when([] { return app_test::current<FormMessage>() != nullptr; },
                   [&] {
                       FormMessage& box = *app_test::current<FormMessage>();
                       std::u16string text = app_test::dialog_text(box);
                       std::erase(text, u'\u200B');
                       texts.push_back(text);
                       box.close();
                   });
        act();
        return texts;
    }

    // The boxes while the program ends: the main form has closed when today's track is
    // exported.
    std::vector<std::u16string> boxes_at_exit(bool tell_user, ExportResult expected)
    {
        sandbox_.form().close();
        return boxes_while(
            [&] { EXPECT_EQ(export_at_exit(sandbox_.document(), tell_user), expected); });
    }

    // The boxes of the menu's "New", chosen while the main form runs.
    std::vector<std::u16string> boxes_at_new()
    {
        return boxes_while([&] { sandbox_.form().on_menu_item_click_broadcast(u"New"); });
    }

    std::u16string box_text(const std::u16string& reason) const
    {
        return u"Today's track could not be saved to\n" + folder().u16string() + u"\n" + reason +
               u"\nThe track stays on the device and is saved at the next exit.";
    }

    void expect_track_kept()
    {
        ASSERT_NE(sandbox_.document().track, nullptr);
        EXPECT_EQ(sandbox_.document().track->point_count(), 20);
        EXPECT_EQ(sandbox_.folders().points_on_disk(), 20u);
    }

    app_test::MainFormSandbox sandbox_{"pocketpc:240x320"};
};

TEST_F(ExitArchive, TheMenusExitAndNewTellWhyTheFolderRefusedTheArchive)
{
    const fs::path archive = sandbox_.folders().archive("2009-01-05");
    // Exit and "New" both write the date's archive.
    const auto block_temporary_names = [&] {
        fs::create_directories(archive.string() + ".tmp/blocked");
    };
    struct Case {
        const char* name;
        std::function<bool()> refuse;
        std::u16string reason;
        std::optional<std::uint64_t> free_bytes;
    };
    const std::vector<Case> cases = {
        {"a file where the folder should be",
         [&] {
             fs::remove_all(folder());
             test_support::ScratchFolder::write_file(folder(), "not a folder");
             return true;
         },
         u"The folder is missing.",
         {}},
        {"a read-only folder",
         [&] { return test_support::make_read_only(folder()); },
         u"The folder is read-only.",
         {}},
        // The archives' temporary names are taken, which stops root too; the volume tells why.
        {"a full volume",
         [&] {
             block_temporary_names();
             return true;
         },
         u"The storage is full.", 1000},
        {"another failure",
         [&] {
             block_temporary_names();
             return true;
         },
         u"The archive could not be completed.",
         {}},
    };
    // "New" first: the program's end closes the main form, which runs no box after it.
    const std::vector<std::pair<const char*, std::function<std::vector<std::u16string>()>>> ways = {
        {"New", [&] { return boxes_at_new(); }},
        {"Exit", [&] { return boxes_at_exit(true, ExportResult::failed); }}};
    for (const auto& [way, boxes] : ways) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(way) + ", " + c.name);
            if (!c.refuse()) {
                test_support::make_writable(folder());
                std::printf("skipped: %s (no way to make a folder read-only for this user)\n",
                            c.name);
                continue;
            }
            std::optional<SmallVolume> small;
            if (c.free_bytes)
                small.emplace(*c.free_bytes);
            EXPECT_EQ(boxes(), std::vector<std::u16string>{box_text(c.reason)});
            expect_track_kept();
            small.reset();
            test_support::make_writable(folder());
            fs::remove_all(folder());
            fs::create_directories(folder());
        }
    }
    EXPECT_TRUE(boxes_at_exit(true, ExportResult::exported).empty()) << "written: no box";
    EXPECT_TRUE(fs::exists(archive));
}

TEST_F(ExitArchive, NewInAWritableFolderSaysNothing)
{
    EXPECT_TRUE(boxes_at_new().empty());
    EXPECT_TRUE(fs::exists(sandbox_.folders().track_folder() / "2009-01-05.kmz"));
    EXPECT_EQ(sandbox_.document().track, nullptr);
}

// Only the menu's Exit asks for the box; the form's close by a signal does not.
TEST_F(ExitArchive, TheMainFormKnowsWhetherTheMenusExitEndedIt)
{
    EXPECT_FALSE(sandbox_.form().exit_chosen());
    sandbox_.form().on_menu_item_click_broadcast(u"Exit");
    EXPECT_TRUE(sandbox_.form().exit_chosen());
}

TEST_F(ExitArchive, ASignalsEndOnlyLogsTheArchiveThatWasNotWritten)
{
    fs::remove_all(folder());
    test_support::ScratchFolder::write_file(folder(), "not a folder");
    EXPECT_TRUE(boxes_at_exit(false, ExportResult::failed).empty());
    expect_track_kept();
    os::log().flush();
    EXPECT_NE(test_support::log_text_utf8().find("not written"), std::string::npos);
    fs::remove(folder());
}

// What a file of the folder's own meets there, whoever runs the program.
TEST(FolderRefusal, NamesWhatStopsAFileOfItsOwn)
{
    const test_support::ScratchFolder scratch;
    const fs::path file = scratch.path() / "file";
    test_support::ScratchFolder::write_file(file, "x");
    fs::create_directories(scratch.path() / "open");
    EXPECT_EQ(platform::folder_refusal((scratch.path() / "open").u16string()), FolderRefusal::none);
    EXPECT_TRUE(fs::is_empty(scratch.path() / "open")) << "the probe is gone";
    EXPECT_EQ(platform::folder_refusal(file.u16string()), FolderRefusal::missing);
    EXPECT_EQ(platform::folder_refusal((file / "below").u16string()), FolderRefusal::missing);
    EXPECT_EQ(platform::folder_refusal((scratch.path() / "not/made/yet").u16string()),
              FolderRefusal::missing);

    const fs::path closed = scratch.path() / "closed";
    fs::create_directories(closed);
    if (!test_support::make_read_only(closed)) {
        test_support::make_writable(closed);
        GTEST_SKIP() << "no way to make a folder read-only for this user";
    }
    EXPECT_EQ(platform::folder_refusal(closed.u16string()), FolderRefusal::read_only);
    EXPECT_EQ(platform::folder_refusal((closed / "Marvento").u16string()), FolderRefusal::read_only)
        << "a folder that cannot be made in a read-only one";
    test_support::make_writable(closed);
}

} // namespace
