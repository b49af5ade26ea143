#include "ui/draw/bitmap_cache.h"

namespace vestro {

namespace {

BitmapCache* cache = nullptr;
long live_pictures = 0;

} // namespace

BitmapCache* BitmapCache::instance()
{
    return cache;
}

void BitmapCache::picture_created()
{
    if (live_pictures++ == 0)
        cache = new BitmapCache();
}

void BitmapCache::picture_destroyed()
{
    if (--live_pictures > 0)
        return;
    delete cache;
    cache = nullptr;
}

BitmapCache::Entry& BitmapCache::acquire(const BitmapKey& key)
{
    auto [position, inserted] = entries_.try_emplace(key, key);
    Entry& entry = position->second;
    if (inserted)
        entry.bitmap.load(key);
    ++entry.count;
    return entry;
}

void BitmapCache::release(Entry& entry)
{
    if (--entry.count > 0)
        return;
    const BitmapKey key = entry.key;
    entries_.erase(key);
}

} // namespace vestro
