#pragma once

// The process-wide cache of skin images: one vestro::Bitmap per (archive, name, scale), shared
// by reference count among the pictures that show it. The cache exists while at least one
// vestro::Picture exists (empty pictures included): the first picture creates it, the last one
// destroys it with whatever it still holds. UI thread only; nothing here is locked.

#include "base/fundo/nocopy.h"
#include "ui/draw/bitmap.h"

#include <compare>
#include <cstddef>
#include <map>
#include <string>

namespace vestro {

class ImageLoader;

struct BitmapKey {
    std::u16string archive; // the skin file's path as the skin was loaded from it
    std::u16string name;    // the picture name, without extension
    int scale = 1;          // 1 or 2

    // Scale first, then archive, then name (UTF-16 code units, a prefix first).
    friend std::strong_ordering operator<=>(const BitmapKey& a, const BitmapKey& b)
    {
        if (auto order = a.scale <=> b.scale; order != 0)
            return order;
        if (auto order = a.archive.compare(b.archive); order != 0)
            return order <=> 0;
        return a.name.compare(b.name) <=> 0;
    }
    friend bool operator==(const BitmapKey&, const BitmapKey&) = default;
};

class BitmapCache : fundo::Nocopy {
public:
    struct Entry {
        explicit Entry(const BitmapKey& key) : key(key) {}
        const BitmapKey key;
        int count = 0;
        Bitmap bitmap;
    };

    // The cache, or null while no picture exists.
    static BitmapCache* instance();

    // Kept by vestro::Picture: the count of live pictures creates and destroys the cache.
    static void picture_created();
    static void picture_destroyed();

    // The entry of the key with one more reference; a missing one is created and its bitmap
    // loaded at once (it stays cached, not loaded, when loading fails) through `images`, the
    // loader of the key's archive, or one of its own when none is given.
    Entry& acquire(const BitmapKey& key, ImageLoader* images = nullptr);
    // One reference more, for a copy of a picture.
    void add_reference(Entry& entry) { ++entry.count; }
    // One reference less; at none the entry and its bitmaps are deleted.
    void release(Entry& entry);

    // How many entries the cache holds.
    std::size_t size() const { return entries_.size(); }

private:
    BitmapCache() = default;

    std::map<BitmapKey, Entry> entries_;
};

} // namespace vestro
