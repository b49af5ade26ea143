#pragma once

// The process-wide font cache: each distinct description owns one entry {reference count,
// FontRep}. The cache exists while at least one vestro::Font handle exists, empty ones
// included: the first handle of the process creates it, the last one destroys it. An entry
// lives while handles refer to it; the last reference deletes its platform font.
//
// UI thread only; nothing here is locked.

#include <cstddef>
#include <map>
#include <memory>

#include "ui/font/font_description.h"
#include "ui/font/font_rep.h"

namespace vestro {

struct FontCacheEntry {
    int count = 0;
    std::unique_ptr<FontRep> rep;
    const FontDescription* description = nullptr; // the entry's key in the cache
};

class FontCache {
public:
    // Counting of live handles; the first creates the cache, the last destroys it.
    static void add_handle();
    static void remove_handle();

    // The entry of the description with one more reference, created (with its FontRep, even
    // when the platform font cannot be made) when missing. Needs a live handle.
    static FontCacheEntry* acquire(const FontDescription& description);
    // One reference less; at 0 the platform font and the entry go.
    static void release(FontCacheEntry* entry);

    // The cache, or null while no handle exists.
    static FontCache* instance();

    std::size_t size() const { return entries_.size(); }
    // The entry of the description, or null (for tests).
    const FontCacheEntry* find(const FontDescription& description) const;

private:
    std::map<FontDescription, FontCacheEntry> entries_;
};

} // namespace vestro
