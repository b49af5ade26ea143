#pragma once

// The registry of the device, kept in one human-editable text file that holds every root:
//
//   ; comment
//   [HKEY_CURRENT_USER\Software\Ostrel]
//   "Log"=dword:00000001
//   [HKEY_CURRENT_USER\Software\Ostrel\GPS]
//   "port"="COM1:"
//
// A key is a full path beginning with its root name; components are separated by "\". Key and
// value names compare case-insensitively and keep the spelling of their creation. String values
// are written as UTF-8 between double quotes with the escapes \\ \" \n \r \t and \uXXXX;
// numbers as eight hexadecimal digits. A line that does not parse is skipped and the rest of
// the file is kept.
//
// Each operation is atomic across the threads and processes sharing the file: a change is made
// under an exclusive `flock` on "<file>.lock" beside it, on the file as it is at that moment,
// and saved by writing "<file>.tmp" and renaming it over the file, so a crash during a save
// leaves the previous file whole. Reads take no file lock and, while nothing changes, make no
// system call, so that the log switch can be read on every log line: every save adds one to a
// count that the processes of the store share in the lock file, which tells the next read of
// every other process that the file changed; changes made by anything else (an editor, a file
// renamed over it) are reported by a thread that waits for the kernel's reports of changes in
// the file's folder, a moment after they happen. Only then does a `stat` of the file (device,
// inode, size, modification time) decide, and a file written in place is re-read whatever its
// stat says. Where the reports are not to be had, the `stat` runs before every read.
//
// The program writes a few KiB: a file larger than file_bound is not read (every value reads as
// missing, so callers keep their defaults) and is reported on the standard error; the first
// change renames it to "<file>.refused" and starts a new file.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/detail/file_watch.h"
#include "platform/files/detail/save_counter.h"

namespace platform {

struct RegistryValue {
    enum class Type { dword, string };

    Type type = Type::dword;
    std::uint32_t dword = 0;
    std::u16string text;

    static RegistryValue of_dword(std::uint32_t number);
    static RegistryValue of_string(std::u16string text);
    bool operator==(const RegistryValue& other) const = default;
};

class RegistryStore {
public:
    static constexpr std::int64_t file_bound = 1024 * 1024;

    // The store on `path` (UTF-8). The file and its folder are created at the first change.
    explicit RegistryStore(std::string path);
    ~RegistryStore();
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    // The process's store: on `MARVENTO_REGISTRY` when set, else on
    // "$XDG_CONFIG_HOME/marvento/registry", else "~/.config/marvento/registry". The variables
    // are looked at on every call; a store replaced because they changed stays valid.
    static RegistryStore& shared();
    static std::string default_path();

    const std::string& path() const { return path_; }

    // Creates the key and every key above it that is missing. False when the path is empty, has
    // an empty component or a control character, or the file cannot be saved.
    bool create_key(const std::u16string& key);
    bool key_exists(const std::u16string& key);

    // The value, or nothing when the key or the value is missing.
    std::optional<RegistryValue> read_value(const std::u16string& key, const std::u16string& name);
    // Creates the key when `create` and it is missing, then reads the value. `key_ok` tells
    // whether the key exists afterwards.
    std::optional<RegistryValue> read_value(const std::u16string& key, const std::u16string& name,
                                            bool create, bool& key_ok);

    // Creates the key when missing and sets the value. True on success.
    bool write_value(const std::u16string& key, const std::u16string& name,
                     const RegistryValue& value);

    // True when the value existed and is gone.
    bool delete_value(const std::u16string& key, const std::u16string& name);
    // Removes the key with everything below it; true when it existed and is gone.
    bool delete_key(const std::u16string& key);

    // The names of the direct sub-keys in file order; empty when the key is missing.
    std::vector<std::u16string> subkeys(const std::u16string& key);

    // Every key path in file order (for tools and tests).
    std::vector<std::u16string> keys();

private:
    struct Tree;
    struct FileStamp {
        bool exists = false;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t mtime_ns = 0;
        bool operator==(const FileStamp& other) const = default;
    };

    template <class Change>
    bool change(Change&& apply);
    // Brings the tree up to date with the file; `look_at_file` stats the file even when nothing
    // reported a change (a change must be made on the file as it is).
    void refresh(bool look_at_file = false);
    FileStamp stamp_of_path() const;
    // Counts in the lock file now beside the file (called under its lock).
    void attach_save_counter();
    void load();
    void report_refused() const;
    bool keep_refused_aside();
    bool save();

    std::string path_;
    std::mutex mutex_;
    std::unique_ptr<Tree> tree_;
    FileStamp stamp_;
    FileWatch watch_;
    SaveCounter saves_;
    std::uint64_t saves_seen_ = 0;
    bool loaded_ = false;
    bool refused_ = false;
};

} // namespace platform
