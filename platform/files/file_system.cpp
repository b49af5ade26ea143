/*
 * Implements the device file operations on POSIX and Linux calls. native() turns each UTF-16 path
 * into UTF-8 at the call, descriptors are plain ints opened close-on-exec, and failures leave
 * errno set, with ErrnoKeeper guarding it across clean-up calls. Moves try an atomic rename
 * without replacement first, then fall back to link-and-unlink, a checked folder rename, or a
 * synced copy across volumes. Folder probing and volume space climb to the nearest existing
 * parent. Storage cards come from parsing /proc/self/mounts; cards and volume space can instead be
 * answered by values set for tests, each held under its own mutex.
 */
#include "platform/files/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

#include "platform/device/local_time.h"
#include "platform/text/code_page.h"
#include "platform/text/utf8.h"

namespace platform {
namespace {

// Test overrides for storage_cards and volume_space. Each is read and written only under its
// mutex, so a test may set one while other threads query.
std::mutex cards_for_tests_mutex;
std::optional<std::vector<std::u16string>> cards_for_tests;
std::mutex volume_space_for_tests_mutex;
std::function<std::optional<VolumeSpace>(const std::u16string&)> volume_space_for_tests;

std::string native(const std::u16string& path)
{
    return utf16_to_utf8(path);
}

// Restores errno on scope exit, so that clean-up calls do not hide the error being reported.
class ErrnoKeeper {
public:
    ErrnoKeeper() : saved_(errno) {}
    ~ErrnoKeeper() { errno = saved_; }
    ErrnoKeeper(const ErrnoKeeper&) = delete;
    ErrnoKeeper& operator=(const ErrnoKeeper&) = delete;

private:
    int saved_;
};

void close_keeping_errno(int descriptor)
{
    ErrnoKeeper keep;
    ::close(descriptor);
}

// read_write_else_read asks for read/write first; file_open itself drops O_RDWR and O_CREAT when
// that is refused. The trailing return covers a value outside the enumeration.
int open_flags(FileOpenMode mode)
{
    switch (mode) {
    case FileOpenMode::read_existing:
        return O_RDONLY;
    case FileOpenMode::create_empty:
        return O_WRONLY | O_CREAT | O_TRUNC;
    case FileOpenMode::write_append:
        return O_WRONLY | O_CREAT;
    case FileOpenMode::read_write:
    case FileOpenMode::read_write_else_read:
        return O_RDWR | O_CREAT;
    }
    return O_RDONLY;
}

int whence_of(SeekOrigin origin)
{
    switch (origin) {
    case SeekOrigin::start:
        return SEEK_SET;
    case SeekOrigin::current:
        return SEEK_CUR;
    case SeekOrigin::end:
        return SEEK_END;
    }
    return SEEK_SET;
}

// 100-ns units from 1601-01-01 to 1970-01-01.
constexpr std::int64_t unix_epoch_in_file_time = 116444736000000000LL;

// A POSIX time as a local file time; times before 1601 give 0.
std::uint64_t local_file_time(const struct statx_timestamp& when)
{
    // Example: tv_sec 0 with a local offset of 3600 gives local_seconds 3600. The count is
    // 116444736000000000 + 36000000000 = 116444772000000000. Nanoseconds below 100 are dropped by
    // the division.
    const std::int64_t local_seconds = when.tv_sec + utc_offset_seconds_at(when.tv_sec);
    const std::int64_t count =
        unix_epoch_in_file_time + local_seconds * 10000000LL + when.tv_nsec / 100;
    return count < 0 ? 0 : static_cast<std::uint64_t>(count);
}

// d_type answers directly for folders and plain entries. DT_UNKNOWN and links need fstatat
// relative to the open folder: first without following, to learn is_link, then following, to learn
// whether the target is a folder. A dangling link gives false with is_link true.
bool is_folder_entry(int folder_descriptor, const struct dirent& entry, bool& is_link)
{
    is_link = entry.d_type == DT_LNK;
    if (entry.d_type == DT_DIR)
        return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    struct stat info {};
    if (::fstatat(folder_descriptor, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    is_link = S_ISLNK(info.st_mode);
    if (is_link && ::fstatat(folder_descriptor, entry.d_name, &info, 0) != 0)
        return false;
    return S_ISDIR(info.st_mode);
}

bool is_dot_entry(const char* name)
{
    // Only exactly "." and ".." match; ".x" and "..." are ordinary names.
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Example: mask "a*c" against "abbc". 'a' matches; '*' sets star=1 with star_name=1. 'c' fails on
// 'b' twice, each time moving star_name on (n=2, then 3). 'c' then matches, leaving m=3, which
// equals the mask size, so the result is true.
bool matches_wildcards(std::u16string_view mask, std::u16string_view name)
{
    // Iterative wildcard match: on a mismatch, go back to the last "*" and let it take one more
    // character of the name.
    std::size_t m = 0;
    std::size_t n = 0;
    std::size_t star = std::u16string_view::npos;
    std::size_t star_name = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == u'*') {
            star = m++;
            star_name = n;
        } else if (m < mask.size() &&
                   (mask[m] == u'?' || lower_case(mask[m]) == lower_case(name[n]))) {
            ++m;
            ++n;
        } else if (star != std::u16string_view::npos) {
            m = star + 1;
            n = ++star_name;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty remainder, so "ab*" matches "ab".
    while (m < mask.size() && mask[m] == u'*')
        ++m;
    return m == mask.size();
}

// link() fails with EEXIST when the new name exists, which gives the no-replace rule. If the old
// name cannot be unlinked, the new link is removed so the file keeps one name, and the unlink's
// errno is reported.
bool link_then_unlink(const std::string& from, const std::string& to)
{
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    if (::unlink(from.c_str()) != 0) {
        ErrnoKeeper keep;
        ::unlink(to.c_str());
        return false;
    }
    return true;
}

// Renames a folder where the file system has no rename without replacement. rename() would
// replace an empty folder at the new path, so the new path is tested first.
bool rename_folder_unless_taken(const std::string& from, const std::string& to)
{
    // lstat, so even a dangling symbolic link at the new path counts as taken.
    struct stat info {};
    if (::lstat(to.c_str(), &info) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// Copies until file_read returns 0. A read error, or a write that takes fewer bytes than were
// read, fails the whole copy.
bool copy_bytes(int source, int target)
{
    char buffer[65536];
    for (;;) {
        const std::int64_t got = file_read(source, buffer, sizeof buffer);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (file_write(target, buffer, static_cast<std::size_t>(got)) != got)
            return false;
    }
}

// Moves a file to another volume: an exclusive copy that is complete and synced before the
// original goes.
bool copy_then_delete(const std::string& from, const std::string& to)
{
    // Steps: open the source, require a plain file, create the target exclusively, copy, fsync,
    // close both, and only then unlink the source.
    const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return false;
    struct stat info {};
    if (::fstat(source, &info) != 0) {
        close_keeping_errno(source);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(source);
        errno = EXDEV; // only plain files are carried across volumes
        return false;
    }
    // O_EXCL keeps the no-replace rule across volumes. The source's permission bits are reused,
    // less the umask.
    const int target =
        ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777);
    if (target < 0) {
        close_keeping_errno(source);
        return false;
    }
    // The copy must be synced before the original is unlinked, so a crash between the steps leaves
    // at least one complete file.
    const bool copied = copy_bytes(source, target) && ::fsync(target) == 0;
    close_keeping_errno(source);
    const bool closed = ::close(target) == 0;
    // Any failure removes the target, including a failed unlink of the original, so the file never
    // ends up under both names.
    if (!copied || !closed || ::unlink(from.c_str()) != 0) {
        ErrnoKeeper keep;
        ::unlink(to.c_str());
        return false;
    }
    return true;
}

// The password entry of the effective user, else $USER, else empty. An empty name makes
// storage_cards_in find no cards.
std::string user_name()
{
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
        return found->pw_name;
    const char* name = std::getenv("USER");
    return name != nullptr ? name : "";
}

// Needs a backslash followed by three octal digits, the first 0–3, so the value fits in a byte.
// The check i + 3 < size keeps every read in range.
bool is_octal_escape(std::string_view field, std::size_t i)
{
    return field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
           field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7';
}

// Decodes the octal escapes ("\040" for a blank) of a mount table field.
std::string unescape_mount_field(std::string_view field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (is_octal_escape(field, i)) {
            // Example: "\040" gives 0*64 + 4*8 + 0 = 32, a blank.
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// With user "u", "/media/u/CARD" is accepted. "/media/u/" itself fails the size test, and
// "/media/u/CARD/sub" fails because another slash follows the root.
bool is_card_mount_point(const std::string& mount_point, std::string_view user)
{
    for (const std::string& root :
         {"/media/" + std::string(user) + "/", "/run/media/" + std::string(user) + "/"}) {
        if (mount_point.size() > root.size() && mount_point.compare(0, root.size(), root) == 0 &&
            mount_point.find('/', root.size()) == std::string::npos)
            return true;
    }
    return false;
}

// "/a" gives "/", "a" gives ".", and "/" and "." give themselves. That fixed point is what ends
// the upward walks in folder_refusal and volume_space.
std::string parent_of(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

} // namespace

int file_open(const std::u16string& path, FileOpenMode mode, FileLinks links)
{
    const std::string name = native(path);
    // O_NOFOLLOW refuses only a link in the last component of the path; links in earlier folders
    // are still followed.
    const int flags = open_flags(mode) | O_CLOEXEC | (links == FileLinks::refuse ? O_NOFOLLOW : 0);
    int descriptor;
    do {
        descriptor = ::open(name.c_str(), flags, 0666);
    } while (descriptor < 0 && errno == EINTR);
    // The fallback keeps O_CLOEXEC and O_NOFOLLOW but drops O_RDWR and O_CREAT, so it never
    // creates a file. O_RDONLY is zero, so OR-ing it in only documents the intent.
    if (descriptor < 0 && mode == FileOpenMode::read_write_else_read &&
        (errno == EROFS || errno == EACCES)) {
        const int reading = (flags & ~(O_RDWR | O_CREAT)) | O_RDONLY;
        do {
            descriptor = ::open(name.c_str(), reading);
        } while (descriptor < 0 && errno == EINTR);
    }
    if (descriptor < 0)
        return -1;
    struct stat info {};
    // open() succeeds read-only on a folder, so folders are turned away here with EISDIR. If fstat
    // itself fails, the descriptor is still returned.
    if (::fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(descriptor);
        errno = EISDIR;
        return -1;
    }
    // The position is moved to the end once, at open. Without O_APPEND, a later seek moves writes
    // away from the end.
    if (mode == FileOpenMode::write_append && ::lseek(descriptor, 0, SEEK_END) < 0) {
        close_keeping_errno(descriptor);
        return -1;
    }
    return descriptor;
}

bool file_writable(int descriptor)
{
    const int flags = ::fcntl(descriptor, F_GETFL);
    // O_ACCMODE isolates the access bits; O_WRONLY and O_RDWR both count as writable.
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

// An error after some bytes arrived is not reported: the count so far is returned, and the error
// would show on the next call. EINTR simply retries.
std::int64_t file_read(int descriptor, void* buffer, std::size_t count)
{
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::read(descriptor, bytes + done, count - done);
        if (got > 0) {
            done += static_cast<std::size_t>(got);
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            if (done == 0)
                return -1;
            break;
        }
    }
    return static_cast<std::int64_t>(done);
}

// A write that returns 0 stops the loop with the count so far. -1 comes only when the first write
// failed.
std::int64_t file_write(int descriptor, const void* bytes, std::size_t count)
{
    const auto* data = static_cast<const char*>(bytes);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t put = ::write(descriptor, data + done, count - done);
        if (put > 0) {
            done += static_cast<std::size_t>(put);
        } else if (put == 0 || errno != EINTR) {
            if (done == 0 && put < 0)
                return -1;
            break;
        }
    }
    return static_cast<std::int64_t>(done);
}

std::int64_t file_seek(int descriptor, std::int64_t offset, SeekOrigin origin)
{
    return ::lseek(descriptor, offset, whence_of(origin));
}

std::int64_t file_size(int descriptor)
{
    struct stat info {};
    if (::fstat(descriptor, &info) != 0)
        return -1;
    return info.st_size;
}

// Walks SEEK_DATA and SEEK_HOLE in turn. Example: size 100 with data only in 0–40 gives data 0,
// hole 40, end 40; SEEK_DATA from 40 then fails with ENXIO, so the result is 40. A file system
// without hole support returns the size.
std::int64_t file_data_end(int descriptor)
{
    const std::int64_t size = file_size(descriptor);
    if (size < 0)
        return -1;
    std::int64_t end = 0;
    for (std::int64_t at = 0; at < size;) {
        const off_t data = ::lseek(descriptor, at, SEEK_DATA);
        if (data < 0)
            return errno == ENXIO ? end : size;
        const off_t hole = ::lseek(descriptor, data, SEEK_HOLE);
        if (hole < 0)
            return size;
        // The implicit hole at end of file makes trailing data end at the size; min guards against
        // a hole offset beyond it.
        end = std::min<std::int64_t>(hole, size);
        at = hole;
    }
    return end;
}

bool file_truncate(int descriptor, std::int64_t length)
{
    int result;
    do {
        result = ::ftruncate(descriptor, length);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// EINTR is retried. EINVAL and EROFS, which descriptors without a sync give, count as success.
bool file_flush(int descriptor)
{
    int result;
    do {
        result = ::fsync(descriptor);
    } while (result != 0 && errno == EINTR);
    // Pipes and character devices cannot be synced; there is nothing to push through.
    return result == 0 || errno == EINVAL || errno == EROFS;
}

// EINTR counts as success, because the descriptor is released anyway.
bool file_close(int descriptor)
{
    return ::close(descriptor) == 0 || errno == EINTR;
}

bool is_symbolic_link(const std::u16string& path)
{
    struct stat info {};
    return ::lstat(native(path).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::optional<FileStatus> file_status(const std::u16string& path)
{
    struct statx info {};
    // Flags 0 follow a symbolic link, so its target is described. STATX_BTIME is only requested;
    // stx_mask tells whether it arrived.
    if (::statx(AT_FDCWD, native(path).c_str(), 0,
                STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_BTIME, &info) != 0)
        return std::nullopt;
    FileStatus status;
    status.is_folder = S_ISDIR(info.stx_mode);
    // Only the owner's write bit is tested; the caller's actual access and the volume's mount mode
    // are not.
    status.read_only = (info.stx_mode & S_IWUSR) == 0;
    status.size = status.is_folder ? 0 : info.stx_size;
    status.last_write_time = local_file_time(info.stx_mtime);
    status.creation_time =
        local_file_time((info.stx_mask & STATX_BTIME) != 0 ? info.stx_btime : info.stx_mtime);
    // makedev joins major and minor into one number, comparable between lookups.
    status.device = makedev(info.stx_dev_major, info.stx_dev_minor);
    status.inode = info.stx_ino;
    return status;
}

std::optional<std::vector<FolderEntry>> list_folder(const std::u16string& path)
{
    // fdopendir takes over the descriptor, and closedir closes it. It stays valid for the fstatat
    // calls in is_folder_entry while the folder is open.
    const int descriptor = ::open(native(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    DIR* folder = ::fdopendir(descriptor);
    if (folder == nullptr) {
        close_keeping_errno(descriptor);
        return std::nullopt;
    }
    std::vector<FolderEntry> entries;
    while (const struct dirent* entry = ::readdir(folder)) {
        if (is_dot_entry(entry->d_name))
            continue;
        FolderEntry item;
        item.name = utf8_to_utf16(entry->d_name);
        item.is_folder = is_folder_entry(descriptor, *entry, item.is_link);
        entries.push_back(std::move(item));
    }
    ::closedir(folder);
    // Sorted by raw UTF-16 code units, so case matters: "B" comes before "a".
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

bool matches_file_mask(std::u16string_view mask, std::u16string_view name)
{
    // Without this case, matches_wildcards would demand a dot, and "README" would not match "*.*".
    if (mask == u"*.*")
        return true;
    return matches_wildcards(mask, name);
}

bool create_folder(const std::u16string& path)
{
    // Creates a single level only; it fails with EEXIST when the path exists.
    return ::mkdir(native(path).c_str(), 0777) == 0;
}

bool remove_folder(const std::u16string& path)
{
    return ::rmdir(native(path).c_str()) == 0;
}

bool same_file(const std::u16string& a, const std::u16string& b)
{
    struct stat first {};
    struct stat second {};
    // stat follows links, and both paths must exist for true.
    return ::stat(native(a).c_str(), &first) == 0 && ::stat(native(b).c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool delete_file(const std::u16string& path)
{
    return ::unlink(native(path).c_str()) == 0;
}

bool move_no_replace(const std::u16string& from, const std::u16string& to)
{
    const std::string old_name = native(from);
    const std::string new_name = native(to);
    // RENAME_NOREPLACE makes the check and the rename one atomic step; an existing target gives
    // EEXIST.
    if (::renameat2(AT_FDCWD, old_name.c_str(), AT_FDCWD, new_name.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Across volumes, only a plain file is copied; a folder is turned away inside copy_then_delete
    // with EXDEV.
    if (errno == EXDEV)
        return copy_then_delete(old_name, new_name);
    // These three codes mean the flag is not supported here; every other error is reported as it
    // stands.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    // lstat, so a symbolic link is judged by itself and never taken for the folder it points at.
    struct stat info {};
    if (::lstat(old_name.c_str(), &info) != 0)
        return false;
    if (S_ISDIR(info.st_mode))
        return rename_folder_unless_taken(old_name, new_name);
    return link_then_unlink(old_name, new_name);
}

namespace {

// Maps the errno of a failed create, write or sync to the refusal reported to callers.
FolderRefusal refusal_of(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return FolderRefusal::missing;
    case EROFS:
    case EACCES:
    case EPERM:
        return FolderRefusal::read_only;
    case ENOSPC:
    case EDQUOT:
        return FolderRefusal::full;
    default:
        return FolderRefusal::other;
    }
}

// One block of the volume at least, so that a volume without a free block refuses it.
bool write_probe(int descriptor)
{
    const std::vector<char> block(8192, 0);
    return file_write(descriptor, block.data(), block.size()) ==
               static_cast<std::int64_t>(block.size()) &&
           ::fsync(descriptor) == 0;
}

FolderRefusal probe_folder(const std::string& folder)
{
    // The process id keeps probes of concurrent processes apart. A leftover probe file makes
    // O_EXCL fail with EEXIST, which maps to other.
    const std::string probe =
        folder + "/.folder-probe-" + std::to_string(static_cast<long>(::getpid()));
    const int descriptor = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return refusal_of(errno);
    const bool written = write_probe(descriptor);
    // errno is taken before close and unlink can overwrite it; it is only consulted when the probe
    // failed.
    const int error = errno;
    ::close(descriptor);
    ::unlink(probe.c_str());
    // A limit on the size of a file (EFBIG) bounds each file, not what the folder takes.
    return written || error == EFBIG ? FolderRefusal::none : refusal_of(error);
}

} // namespace

FolderRefusal folder_refusal(const std::u16string& folder)
{
    const std::string place = native(folder);
    struct stat info {};
    // An existing folder is probed; an existing non-folder is missing.
    if (::stat(place.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? probe_folder(place) : FolderRefusal::missing;
    // Climbs until a path exists or the top is reached. Example: a missing "/mnt/card/new/sub"
    // tries "/mnt/card/new", then "/mnt/card".
    std::string parent = parent_of(place);
    while (::stat(parent.c_str(), &info) != 0 && parent_of(parent) != parent)
        parent = parent_of(parent);
    if (!S_ISDIR(info.st_mode))
        return FolderRefusal::missing;
    const FolderRefusal refusal = probe_folder(parent);
    // A parent that takes files still leaves the asked folder missing; only the parent's refusal
    // explains more.
    return refusal == FolderRefusal::none ? FolderRefusal::missing : refusal;
}

std::optional<VolumeSpace> volume_space(const std::u16string& path)
{
    {
        // The lock is held while the override is checked and called, so it cannot be swapped
        // mid-call.
        std::lock_guard<std::mutex> hold(volume_space_for_tests_mutex);
        if (volume_space_for_tests)
            return volume_space_for_tests(path);
    }
    std::string place = native(path);
    // An empty path is measured on the working folder.
    if (place.empty())
        place = ".";
    for (;;) {
        struct statvfs info {};
        if (::statvfs(place.c_str(), &info) == 0) {
            VolumeSpace space;
            // f_bavail counts the blocks available to unprivileged users. Example: 1000 blocks of
            // f_frsize 4096 give 4096000 bytes.
            space.free_bytes = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
            space.total_bytes = static_cast<std::uint64_t>(info.f_blocks) * info.f_frsize;
            return space;
        }
        // Only a missing component climbs to the parent; access errors give nothing.
        if (errno != ENOENT && errno != ENOTDIR)
            return std::nullopt;
        const std::string parent = parent_of(place);
        // parent_of returns its input at "/" and ".", which ends the loop.
        if (parent == place)
            return std::nullopt;
        place = parent;
    }
}

void set_volume_space_for_tests(
    std::function<std::optional<VolumeSpace>(const std::u16string& path)> measure)
{
    std::lock_guard<std::mutex> hold(volume_space_for_tests_mutex);
    volume_space_for_tests = std::move(measure);
}

std::vector<std::u16string> storage_cards()
{
    {
        std::lock_guard<std::mutex> hold(cards_for_tests_mutex);
        if (cards_for_tests)
            return *cards_for_tests;
    }
    // An unreadable table gives empty text, and so no cards.
    std::ifstream table("/proc/self/mounts");
    const std::string text{std::istreambuf_iterator<char>(table), std::istreambuf_iterator<char>()};
    return storage_cards_in(text, user_name());
}

void set_storage_cards_for_tests(std::optional<std::vector<std::u16string>> cards)
{
    std::lock_guard<std::mutex> hold(cards_for_tests_mutex);
    cards_for_tests = std::move(cards);
}

std::vector<std::u16string> storage_cards_in(std::string_view mount_table, std::string_view user)
{
    std::vector<std::u16string> cards;
    if (user.empty())
        return cards;
    std::istringstream lines{std::string(mount_table)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string device;
        std::string mount_point;
        // Lines with fewer than two fields are skipped; only the device and the mount point are
        // read.
        if (!(fields >> device >> mount_point))
            continue;
        mount_point = unescape_mount_field(mount_point);
        if (!is_card_mount_point(mount_point, user))
            continue;
        std::u16string card = utf8_to_utf16(mount_point);
        // A mount point listed twice is kept once, at its first place in the table.
        if (std::find(cards.begin(), cards.end(), card) == cards.end())
            cards.push_back(card);
    }
    return cards;
}

} // namespace platform
