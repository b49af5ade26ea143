#pragma once

// One looked-up path: whether it exists, its attributes, size and times.
//
//   FileInfo info(u"%app_path%/tracks/");   // a trailing separator is fine
//   if (info.exists() && info.is_folder()) ...

#include <cstdint>
#include <string>

#include "base/time/date_time.h"

class FileInfo {
public:
    // Attribute bits (the device's numbering).
    static constexpr std::int32_t attribute_read_only = 0x01;
    static constexpr std::int32_t attribute_directory = 0x10;
    static constexpr std::int32_t attribute_normal = 0x80;
    // attributes() of a path that was not found.
    static constexpr std::int32_t attributes_absent = -1;

    // Looks the path up (macro expanded, one trailing separator stripped, links followed).
    explicit FileInfo(const std::u16string& path);

    // The path as passed.
    const std::u16string& path() const { return path_; }

    // The attribute bits; attributes_absent when the path was not found.
    std::int32_t attributes() const { return attributes_; }

    // The system's error number of the last lookup or move (0 after success).
    int last_error() const { return last_error_; }

    // True for a file or a folder.
    bool exists() const { return attributes_ != attributes_absent; }
    bool is_folder() const { return exists() && (attributes_ & attribute_directory) != 0; }

    // The low 32 bits of the file's size; 0 for a folder or a missing path.
    std::uint32_t size() const { return size_; }

    // Local times; the creation time is the last-write time where the file system keeps no
    // birth time. The default value (1601-01-01) for a missing path.
    const DateTime& creation_time() const { return creation_time_; }
    const DateTime& last_write_time() const { return last_write_time_; }

    // The file's device and inode numbers: another path with equal numbers names the same file
    // (another hard link, another spelling on a case-insensitive volume). 0 for a missing path.
    std::uint64_t device() const { return device_; }
    std::uint64_t inode() const { return inode_; }

    // Moves the looked-up path to new_path (macro expanded); never replaces a file or folder that
    // exists there. Stores the error number; true on success. The stored path and values stay.
    bool move_to(const std::u16string& new_path);

private:
    std::u16string path_;
    std::int32_t attributes_ = attributes_absent;
    int last_error_ = 0;
    std::uint32_t size_ = 0;
    DateTime creation_time_;
    DateTime last_write_time_;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
};
