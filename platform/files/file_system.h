#pragma once

// Files and folders of the device: open files as descriptors, folder listings, lookups,
// creating, removing and moving, volume sizes and the storage cards.
//
// Paths are UTF-16 and are converted to UTF-8 at the system call; they are used as given
// (no macro expansion here). Functions that fail leave the reason in errno.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// ---- Open files -----------------------------------------------------------------------------

// How a file is opened. Every mode opens the descriptor close-on-exec; new files get mode 0666
// less the umask.
enum class FileOpenMode {
    read_existing,        // read only; the file must exist
    create_empty,         // write only; created when missing, emptied when it exists
    write_append,         // write only; created when missing; the position starts at the end
    read_write,           // read and write; created when missing
    read_write_else_read, // read and write, created when missing; read only when the file or
                          // its volume refuses writing (a write-protected card)
};

// Whether an open goes on through a symbolic link that the path names.
enum class FileLinks {
    follow, // the link's target is opened
    refuse, // the open fails (errno ELOOP); nothing is written through the link
};

// Where a seek counts from.
enum class SeekOrigin { start, current, end };

// A descriptor, or -1 when the file cannot be opened.
int file_open(const std::u16string& path, FileOpenMode mode, FileLinks links = FileLinks::follow);

// Whether the open descriptor takes writes.
bool file_writable(int descriptor);

// Reads up to count bytes, looping over partial reads and interruptions until count bytes
// arrived or the file ended. The bytes read; -1 when an error came before any byte.
std::int64_t file_read(int descriptor, void* buffer, std::size_t count);

// Writes count bytes, looping over partial writes and interruptions. The bytes written (fewer
// when the device refused the rest); -1 when an error came before any byte.
std::int64_t file_write(int descriptor, const void* bytes, std::size_t count);

// Moves the position; the new offset from the start, -1 on failure.
std::int64_t file_seek(int descriptor, std::int64_t offset, SeekOrigin origin);

// The file's size in bytes; -1 on failure.
std::int64_t file_size(int descriptor);

// The offset past the file's last stretch of data: beyond it the file system keeps only a hole,
// which reads as zeros. The size when the file system cannot tell; -1 on failure. The position
// is left anywhere.
std::int64_t file_data_end(int descriptor);

// Cuts or extends the file to length bytes; the position does not move.
bool file_truncate(int descriptor, std::int64_t length);

// Pushes the file's data to the device (fsync).
bool file_flush(int descriptor);

// Closes the descriptor (never retried: on Linux it is gone even when close reports EINTR).
bool file_close(int descriptor);

// ---- Lookups and listings -------------------------------------------------------------------

// One looked-up path. Times are local "file times": 100-ns units since 1601-01-01 00:00 in the
// device's local time zone (the zone rules in effect at that instant).
struct FileStatus {
    bool is_folder = false;
    bool read_only = false;          // the owner may not write it
    std::uint64_t size = 0;          // bytes; 0 for a folder
    std::uint64_t creation_time = 0; // birth time where the file system keeps one, else the
                                     // last-write time
    std::uint64_t last_write_time = 0;
    // Together they name the file: two paths with equal numbers reach one file.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// The path looked up (links followed); nothing when it does not exist or cannot be reached.
std::optional<FileStatus> file_status(const std::u16string& path);

// True when the path itself is a symbolic link, whether its target exists or not.
bool is_symbolic_link(const std::u16string& path);

// True when both paths name one file that exists (same device and inode, links followed),
// however they are spelled: the same name in another case on a case-insensitive volume, or
// another hard link.
bool same_file(const std::u16string& a, const std::u16string& b);

// One entry of a folder.
struct FolderEntry {
    std::u16string name;
    bool is_folder = false; // a folder, or a link to one
    bool is_link = false;   // a symbolic link (walks do not descend into linked folders)
};

// The entries of a folder, "." and ".." left out, sorted by name (code units); nothing when
// the folder cannot be read. Entries that vanish while the folder is read are left out.
std::optional<std::vector<FolderEntry>> list_folder(const std::u16string& path);

// True when name matches the file mask of the platform's folder searches: "*" stands for any
// run of characters (none included), "?" for exactly one, other characters match themselves
// without regard to case; "*.*" matches every name, also names without a dot.
bool matches_file_mask(std::u16string_view mask, std::u16string_view name);

// ---- Changes --------------------------------------------------------------------------------

// Creates one folder (mode 0777 less the umask); its parent must exist.
bool create_folder(const std::u16string& path);

// Removes an empty folder.
bool remove_folder(const std::u16string& path);

// Deletes a file (not a folder).
bool delete_file(const std::u16string& path);

// Moves or renames a file or folder; never replaces anything at the new path (errno EEXIST).
// Within one volume the move is one atomic rename without replacement; where the file system
// cannot do that, a file is linked under the new name and then unlinked under the old one. A
// file moved to another volume is copied (the copy is created exclusively and synced) and the
// original deleted once the copy is complete.
bool move_no_replace(const std::u16string& from, const std::u16string& to);

// Why a folder takes no new file.
enum class FolderRefusal {
    none,      // a file of its own went in and out
    missing,   // the folder is not there, or is not a folder
    read_only, // the folder or its volume refuses writing, to this user or to anyone
    full,      // its volume has no room left
    other,     // another failure of the device
};

// Tries the folder with a small file of its own: created exclusively under a name that no
// program uses, written, synced and removed. A folder that is not there is missing, unless its
// nearest existing parent folder refuses the file too: then that is the reason (a read-only
// volume refuses the folder as well as its files).
FolderRefusal folder_refusal(const std::u16string& folder);

// ---- Volumes --------------------------------------------------------------------------------

struct VolumeSpace {
    std::uint64_t free_bytes = 0; // available to this user
    std::uint64_t total_bytes = 0;
};

// The sizes of the volume that holds the path, measured on the path itself (statvfs), so a
// folder on a mounted card reports the card. A path that does not exist yet is measured on its
// nearest existing parent folder. Nothing when no part of the path can be measured.
std::optional<VolumeSpace> volume_space(const std::u16string& path);

// Makes `volume_space` answer through this function (a small volume of a test, which can fill
// up); an empty function goes back to the file system.
void set_volume_space_for_tests(
    std::function<std::optional<VolumeSpace>(const std::u16string& path)> measure);

// The mounted storage cards: the mount points directly under "/media/<user>" and
// "/run/media/<user>" (where removable volumes are mounted for the logged-in user), in the
// order of the mount table, without trailing separator.
std::vector<std::u16string> storage_cards();

// Makes `storage_cards` return these folders instead of the mounted cards; nothing goes back to
// the mount table.
void set_storage_cards_for_tests(std::optional<std::vector<std::u16string>> cards);

// The same from a mount table in the format of /proc/self/mounts (octal escapes as "\040"
// decoded) for the given user name.
std::vector<std::u16string> storage_cards_in(std::string_view mount_table, std::string_view user);

} // namespace platform
