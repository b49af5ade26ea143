#include "ui/font/font_cache.h"

namespace vestro {

namespace {

FontCache* cache = nullptr;
long live_handles = 0;

} // namespace

void FontCache::add_handle()
{
    if (live_handles++ == 0)
        cache = new FontCache;
}

void FontCache::remove_handle()
{
    if (--live_handles == 0) {
        delete cache;
        cache = nullptr;
    }
}

FontCacheEntry* FontCache::acquire(const FontDescription& description)
{
    auto found = cache->entries_.find(description);
    if (found == cache->entries_.end()) {
        found = cache->entries_.emplace(description, FontCacheEntry{}).first;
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
    FontDescription key = *entry->description;
    cache->entries_.erase(key);
}

FontCache* FontCache::instance()
{
    return cache;
}

const FontCacheEntry* FontCache::find(const FontDescription& description) const
{
    auto found = entries_.find(description);
    return found == entries_.end() ? nullptr : &found->second;
}

} // namespace vestro
