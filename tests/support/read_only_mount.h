#pragma once

// A real read-only volume for a test: a small tmpfs mounted on a folder of the test's own, which
// the test fills and then remounts read-only, as a write-protected card or a volume the system
// remounted after an error. Mounting takes the right to mount (root, or a user namespace that
// allows it): where it is refused, `mounted()` is false and `why_not()` says why, for the test's
// skip message. The volume is unmounted when the object goes (detached, so a file still open
// in it does not keep it), before the folder it stands on is removed.
//
//   test_support::ReadOnlyMount card(folder / "card");
//   if (!card.mounted()) GTEST_SKIP() << card.why_not();
//   ... write files under card.path() ...
//   ASSERT_TRUE(card.remount_read_only());

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace test_support {

class ReadOnlyMount {
public:
    explicit ReadOnlyMount(std::filesystem::path path) : path_(std::move(path))
    {
        std::filesystem::create_directories(path_);
        if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16m") == 0)
            mounted_ = true;
        else
            why_not_ = "mounting a tmpfs is not permitted here (" +
                       std::string(std::strerror(errno)) + "): no read-only volume to test on";
    }
    ~ReadOnlyMount()
    {
        if (mounted_)
            ::umount2(path_.c_str(), MNT_DETACH);
    }
    ReadOnlyMount(const ReadOnlyMount&) = delete;
    ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why_not() const { return why_not_; }
    const std::filesystem::path& path() const { return path_; }

    // From now on the volume refuses every write, as a write-protected card does.
    bool remount_read_only()
    {
        return mounted_ && ::mount("tmpfs", path_.c_str(), "tmpfs",
                                   MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, "size=16m") == 0;
    }

private:
    std::filesystem::path path_;
    bool mounted_ = false;
    std::string why_not_;
};

} // namespace test_support
