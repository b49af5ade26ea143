/*
 * Keeps the cache alive by a count of live pictures and shares each Bitmap through a reference
 * count per entry.
 */
#include "ui/draw/bitmap_cache.h"

#include "ui/draw/image_loader.h"

namespace vestro {

namespace {

BitmapCache* the_bitmap_cache = nullptr;
long live_pictures = 0;

} // namespace

BitmapCache* BitmapCache::instance()
{
    return the_bitmap_cache;
}

void BitmapCache::picture_created()
{
    // The cache is made when the count goes from 0 to 1, and deleted in picture_destroyed when it
    // falls back to 0.
    if (live_pictures++ == 0)
        the_bitmap_cache = new BitmapCache();
}

void BitmapCache::picture_destroyed()
{
    if (--live_pictures > 0)
        return;
    delete the_bitmap_cache;
    the_bitmap_cache = nullptr;
}

BitmapCache::Entry& BitmapCache::acquire(const BitmapKey& key, ImageLoader* images)
{
    // try_emplace builds an Entry only for a new key, and only a new entry is loaded; an entry
    // whose load failed stays cached.
    auto [position, inserted] = entries_.try_emplace(key, key);
    Entry& entry = position->second;
    if (inserted && images != nullptr) {
        entry.bitmap.load(key, *images);
    } else if (inserted) {
        ImageLoader own(key.archive);
        entry.bitmap.load(key, own);
    }
    ++entry.count;
    return entry;
}

void BitmapCache::release(Entry& entry)
{
    if (--entry.count > 0)
        return;
    // The key is copied because the erase destroys the entry that holds the original.
    const BitmapKey key = entry.key;
    entries_.erase(key);
}

} // namespace vestro
