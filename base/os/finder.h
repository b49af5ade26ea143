#pragma once

// The visitor of folder walks (walk_folder) and of the storage-card search (find_drives).
// Callers derive from it and override what they need; returning false ends the listing of the
// folder being listed.

#include <string>

namespace os {

class Finder {
public:
    // A file found, by its full path (the walked folder as passed, joined with the name).
    virtual bool on_file(const std::u16string& path) { return true; }
    // A folder found, by its full path; for find_drives, a storage card's mount point.
    virtual bool on_folder(const std::u16string& path) { return true; }
    virtual ~Finder() = default;
};

} // namespace os
