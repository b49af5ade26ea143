#include "base/os/kept_aside.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/scoped_log.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Whatever stands at a path, a link by its target's name.
std::string what_stands(const fs::path& path)
{
    if (fs::is_symlink(path))
        return "-> " + fs::read_symlink(path).filename().string();
    if (!fs::exists(path))
        return "nothing";
    return test_support::ScratchFolder::read_file(path);
}

// The kept name is the first that nothing stands on, a link to nothing included, and a link
// is only ever moved (never compared with a file by its target's bytes, never deleted): each
// case keeps "file" aside from the name "file.kept", with what the folder held before.
TEST(KeepAside, TakesTheFirstFreeNameAndOnlyMovesALink)
{
    const struct Case {
        const char* what;
        bool file_is_link;       // "file" is a link to "target" (which holds "bytes")
        const char* kept_before; // "file.kept": "bytes", "other", "dangling" (a link), "" none
        os::KeptAside outcome;
        const char* kept_as;
    } cases[] = {
        {"a file, the name free", false, "", os::KeptAside::kept, "file.kept"},
        {"a file kept before", false, "bytes", os::KeptAside::already_kept, "file.kept"},
        {"a file, another kept before", false, "other", os::KeptAside::kept, "file.kept_1"},
        {"a file, a dangling link on the name", false, "dangling", os::KeptAside::kept,
         "file.kept_1"},
        {"a link, the name free", true, "", os::KeptAside::kept, "file.kept"},
        {"a link, its target's bytes kept before", true, "bytes", os::KeptAside::kept,
         "file.kept_1"},
        {"a link, a dangling link on the name", true, "dangling", os::KeptAside::kept,
         "file.kept_1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::ScopedLog log;
        test_support::ScratchFolder folder;
        folder.write("target", "bytes");
        if (c.file_is_link)
            fs::create_symlink(folder.file("target"), folder.file("file"));
        else
            folder.write("file", "bytes");
        const std::string kept_before = c.kept_before;
        if (kept_before == "dangling")
            fs::create_symlink(folder.file("gone"), folder.file("file.kept"));
        else if (!kept_before.empty())
            folder.write("file.kept", kept_before);
        const std::string before = what_stands(folder.file("file.kept"));
        const std::string moved = what_stands(folder.file("file"));

        EXPECT_EQ(os::keep_aside(folder.wide("file"), folder.wide("file.kept"), u"Test: file"),
                  c.outcome);
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder.file("file"))));
        EXPECT_EQ(folder.read("target"), "bytes");
        if (!kept_before.empty()) {
            EXPECT_EQ(what_stands(folder.file("file.kept")), before);
        }
        if (c.outcome == os::KeptAside::kept) {
            EXPECT_EQ(what_stands(folder.file(c.kept_as)), moved);
        }
        const std::string said =
            c.outcome == os::KeptAside::kept ? "; it is kept as " : "; it is already kept as ";
        EXPECT_NE(log.text().find("Test: file" + said + folder.file(c.kept_as).string() + "\n"),
                  std::string::npos)
            << log.text();
    }
}

// A move that fails says so, and only that: the file stays where it was.
TEST(KeepAside, AMoveThatFailsIsLoggedAsFailedAlone)
{
    test_support::ScopedLog log;
    test_support::ScratchFolder folder;
    folder.write("file", "bytes");
    const fs::path kept = folder.file("missing") / "file.kept";
    EXPECT_EQ(os::keep_aside(folder.wide("file"), kept.u16string(), u"Test: file"),
              os::KeptAside::failed);
    EXPECT_EQ(folder.read("file"), "bytes");
    const std::string text = log.text();
    EXPECT_NE(text.find("Test: file; it could not be kept as " + kept.string() + " (error "),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("it is kept as"), std::string::npos) << text;
    EXPECT_EQ(text.find("already kept"), std::string::npos) << text;
}

} // namespace
