#pragma once

// Creating, deleting and measuring on the file system. Every path is macro expanded first.

#include <string>

namespace os {

// Deletes the file; true when it was deleted.
bool delete_file(const std::u16string& path);

// True when the path itself is a symbolic link (its target may be missing).
bool is_link(const std::u16string& path);

// True when both paths name one existing file, however each is spelled (another case on a
// case-insensitive volume, another hard link).
bool is_same_file(const std::u16string& a, const std::u16string& b);

// Creates the folder and every missing parent ("%app_path%/tracks/today/" makes "tracks", then
// "today"); folders that exist already are fine. True when the folder exists afterwards.
bool create_folders(const std::u16string& path);

// Bytes free for this user on the volume that holds the path, measured on the path itself (a
// folder on a storage card reports the card; a path not made yet, its nearest existing parent);
// 0 when it cannot be measured.
double get_free_space(const std::u16string& path);

// Total bytes of that volume, measured the same way; 0 when it cannot be measured.
double get_total_space(const std::u16string& path);

} // namespace os
