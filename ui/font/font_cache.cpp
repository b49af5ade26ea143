/*
 * Keeps the process-wide map from font description to a counted entry that owns its FontRep. The
 * map itself is created by the first live Font handle and deleted by the last. acquire and release
 * adjust an entry's reference count and reach the map through the_font_cache, so they rely on a
 * handle being alive.
 */
#include "ui/font/font_cache.h"

namespace vestro {

namespace {

FontCache* the_font_cache = nullptr;
long live_handles = 0;

} // namespace

void FontCache::add_handle()
{
    if (live_handles++ == 0)
        the_font_cache = new FontCache;
}

void FontCache::remove_handle()
{
    if (--live_handles == 0) {
        delete the_font_cache;
        the_font_cache = nullptr;
    }
}

FontCacheEntry* FontCache::acquire(const FontDescription& description)
{
    auto found = the_font_cache->entries_.find(description);
    if (found == the_font_cache->entries_.end()) {
        // Map nodes do not move, so the pointer to the key stays valid for the entry's whole life.
        found = the_font_cache->entries_.emplace(description, FontCacheEntry{}).first;
        found->second.rep = std::make_unique<FontRep>(description);
        found->second.description = &found->first;
    }
    ++found->second.count;
    return &found->second;
}

void FontCache::release(FontCacheEntry* entry)
{
    if (--entry->count > 0)
        return;
    // The key is copied first because description points into the node that erase destroys.
    FontDescription key = *entry->description;
    the_font_cache->entries_.erase(key);
}

FontCache* FontCache::instance()
{
    return the_font_cache;
}

const FontCacheEntry* FontCache::find(const FontDescription& description) const
{
    auto found = entries_.find(description);
    return found == entries_.end() ? nullptr : &found->second;
}

} // namespace vestro
