/*
 * A Picture holds a counted reference to a cached bitmap entry, plus four points that cut the
 * bitmap into a nine-slice region. Copies add a reference, moves hand theirs over and release
 * drops it; picture_created and picture_destroyed run once per object, moved-from ones included.
 * An opaque bitmap is drawn by NineSlice straight onto the canvas DC. A bitmap with alpha is built
 * off-screen by draw_with_alpha, then blended into a copy of the canvas and copied back by
 * draw_blended.
 */
#include "ui/draw/picture.h"

#include "base/os/hdc_selector.h"
#include "ui/draw/dib_surface.h"
#include "ui/draw/image_loader.h"
#include "ui/draw/nine_slice.h"

#include <climits>
#include <cstdint>

namespace vestro {

namespace {

using platform::DcHandle;
using platform::GdiObject;

bool fits_in_int(Point position, Size size)
{
    // draw later builds position + size as an int Point, so the 64-bit sum must not exceed
    // INT_MAX.
    return std::int64_t(position.x) + size.x <= INT_MAX &&
           std::int64_t(position.y) + size.y <= INT_MAX;
}

// The mask's grey level, in each pixel's low byte, becomes its alpha; the colour becomes 0.
void move_low_byte_to_alpha(DibSurface& surface)
{
    // Worked: a grey mask pixel 0x00808080 shifted by 24 keeps only its low byte, giving
    // 0x80000000: alpha 0x80 over black.
    for (int y = 0; y < surface.size().y; ++y) {
        std::uint32_t* row = surface.row(y);
        for (int x = 0; x < surface.size().x; ++x)
            row[x] <<= 24;
    }
}

// Each of the four bytes: background + (alpha x (foreground - background)) / 256. That falls
// one short of the foreground where it is brighter, so a fully opaque pixel takes the
// foreground as it is.
std::uint32_t blend_pixel(std::uint32_t background, std::uint32_t foreground)
{
    // Worked at alpha 0x80: background 0x10 and foreground 0xF0 give 16 + (128 x 224 >> 8) = 128.
    // At alpha 0xFF the formula would give 16 + 223 = 239, hence the shortcut. The alpha byte is
    // blended like the others.
    const int alpha = int(foreground >> 24);
    if (alpha == 0xFF)
        return foreground;
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int back = int((background >> shift) & 0xFF);
        const int fore = int((foreground >> shift) & 0xFF);
        // A darker foreground makes the difference negative and the shift rounds down: 0x10 over
        // 0xF0 at alpha 0x80 gives 240 - 112 = 128.
        const int value = back + ((alpha * (fore - back)) >> 8);
        result |= std::uint32_t(value & 0xFF) << shift;
    }
    return result;
}

void blend(DibSurface& background, const DibSurface& foreground)
{
    for (int y = 0; y < background.size().y; ++y) {
        std::uint32_t* back = background.row(y);
        const std::uint32_t* fore = foreground.row(y);
        for (int x = 0; x < background.size().x; ++x)
            back[x] = blend_pixel(back[x], fore[x]);
    }
}

Size image_size(const Bitmap& bitmap)
{
    platform::BitmapInfo info;
    if (!platform::get_bitmap_info(bitmap.image(), &info))
        return {};
    return {info.width, info.height};
}

} // namespace

Picture::Picture()
{
    BitmapCache::picture_created();
}

Picture::Picture(const std::u16string& archive, const std::u16string& name, bool stretch, int scale)
    : stretch_(stretch)
{
    BitmapCache::picture_created();
    take_whole_image(BitmapKey{archive, name, scale}, nullptr);
}

Picture::Picture(ImageLoader& images, const std::u16string& name, bool stretch, int scale)
    : stretch_(stretch)
{
    BitmapCache::picture_created();
    take_whole_image(BitmapKey{images.archive_path(), name, scale}, &images);
}

void Picture::take_whole_image(const BitmapKey& key, ImageLoader* images)
{
    entry_ = &BitmapCache::instance()->acquire(key, images);
    const Size size = image_size(entry_->bitmap);
    // Both bottom-right points become the image size, so the right and bottom borders are empty.
    inner_bottom_right_ = size;
    outer_bottom_right_ = size;
}

Picture Picture::from_file(const std::u16string& archive, const std::u16string& name, bool stretch)
{
    return Picture(archive, name, stretch, 1);
}

Picture::Picture(const Picture& other)
    : entry_(other.entry_), outer_top_left_(other.outer_top_left_),
      inner_top_left_(other.inner_top_left_), inner_bottom_right_(other.inner_bottom_right_),
      outer_bottom_right_(other.outer_bottom_right_), stretch_(other.stretch_)
{
    BitmapCache::picture_created();
    // A copy shares the entry, so the cache's count rises here and falls again in its release.
    if (entry_ != nullptr)
        BitmapCache::instance()->add_reference(*entry_);
}

Picture::Picture(Picture&& other) noexcept
    : entry_(other.entry_), outer_top_left_(other.outer_top_left_),
      inner_top_left_(other.inner_top_left_), inner_bottom_right_(other.inner_bottom_right_),
      outer_bottom_right_(other.outer_bottom_right_), stretch_(other.stretch_)
{
    BitmapCache::picture_created();
    // Nulling the source moves the reference without touching the count; the moved-from picture's
    // release then does nothing.
    other.entry_ = nullptr;
}

Picture& Picture::operator=(const Picture& other)
{
    // Without this check, release would run before add_reference on the same entry, so its count
    // could reach zero in between.
    if (this == &other)
        return *this;
    release();
    entry_ = other.entry_;
    if (entry_ != nullptr)
        BitmapCache::instance()->add_reference(*entry_);
    set_points(other.outer_top_left_, other.inner_top_left_, other.inner_bottom_right_,
               other.outer_bottom_right_);
    stretch_ = other.stretch_;
    return *this;
}

Picture& Picture::operator=(Picture&& other) noexcept
{
    if (this == &other)
        return *this;
    release();
    entry_ = other.entry_;
    other.entry_ = nullptr;
    set_points(other.outer_top_left_, other.inner_top_left_, other.inner_bottom_right_,
               other.outer_bottom_right_);
    stretch_ = other.stretch_;
    return *this;
}

Picture::~Picture()
{
    release();
    BitmapCache::picture_destroyed();
}

void Picture::release()
{
    if (entry_ != nullptr)
        BitmapCache::instance()->release(*entry_);
    entry_ = nullptr;
}

Size Picture::get_size() const
{
    return outer_bottom_right_ - outer_top_left_;
}

Size Picture::get_border_size() const
{
    return {
        (inner_top_left_.x - outer_top_left_.x) + (outer_bottom_right_.x - inner_bottom_right_.x),
        (inner_top_left_.y - outer_top_left_.y) + (outer_bottom_right_.y - inner_bottom_right_.y)};
}

void Picture::set_points(Point outer_top_left, Point inner_top_left, Point inner_bottom_right,
                         Point outer_bottom_right)
{
    outer_top_left_ = outer_top_left;
    inner_top_left_ = inner_top_left;
    inner_bottom_right_ = inner_bottom_right;
    outer_bottom_right_ = outer_bottom_right;
}

void Picture::draw(Canvas& canvas, Point position, Size size) const
{
    const Bitmap* bitmap = get_bitmap();
    if (bitmap == nullptr || !bitmap->is_loaded() || size.x <= 0 || size.y <= 0 ||
        !fits_in_int(position, size))
        return;
    if (bitmap->has_alpha()) {
        draw_blended(canvas, position, size);
        return;
    }
    const os::HDCSelector image(canvas.dc(), bitmap->image());
    const os::HDCSelector mask(canvas.dc(), bitmap->mask());
    const NineSlice::Source source{image.memory_dc(), mask.memory_dc(), platform::SRCCOPY,
                                   bitmap->scale()};
    NineSlice(region(), source, canvas.dc()).draw(position, position + size);
}

void Picture::draw_blended(Canvas& canvas, Point position, Size size) const
{
    // The background holds the canvas pixels with opaque alpha, and the foreground starts all
    // zero. If either DIB section cannot be made, nothing is drawn.
    DibSurface background(canvas, position, size);
    DibSurface foreground(size);
    if (!background.is_valid() || !foreground.is_valid())
        return;
    draw_with_alpha(foreground);
    blend(background, foreground);
    background.blit(canvas, position);
}

void Picture::draw_with_alpha(DibSurface& surface) const
{
    const Bitmap* bitmap = get_bitmap();
    if (bitmap == nullptr || !bitmap->is_loaded() || !surface.is_valid())
        return;
    const std::unique_ptr<CanvasImpl> canvas = surface.create_canvas();
    const DcHandle dc = canvas->dc();
    // The mask is drawn through the same nine-slice geometry so its grey levels line up with the
    // image, then becomes the alpha of otherwise black pixels. Without a mask, the whole surface
    // is opaque black.
    if (bitmap->mask() != GdiObject::none) {
        const os::HDCSelector mask(dc, bitmap->mask());
        const NineSlice::Source source{mask.memory_dc(), DcHandle::none, platform::SRCCOPY,
                                       bitmap->scale()};
        NineSlice(region(), source, dc).draw({0, 0}, surface.size());
        move_low_byte_to_alpha(surface);
    } else {
        surface.fill(Color{0, 0, 0, 0xFF});
    }
    const os::HDCSelector image(dc, bitmap->image());
    const os::HDCSelector alpha(dc, bitmap->mask());
    // The image is OR-ed onto those black pixels. The mask is passed again as alpha_mask, so a
    // single-colour centre is written with its grey level as alpha.
    const NineSlice::Source source{image.memory_dc(), DcHandle::none,    platform::SRCPAINT,
                                   bitmap->scale(),   alpha.memory_dc(), &surface};
    NineSlice(region(), source, dc).draw({0, 0}, surface.size());
}

bool Picture::is_transparent_at(Point point, Point position, Size size) const
{
    if (entry_ == nullptr)
        return true;
    const int x =
        map_point_to_source(point.x, outer_top_left_.x, inner_top_left_.x, inner_bottom_right_.x,
                            outer_bottom_right_.x, position.x, position.x + size.x, stretch_);
    const int y =
        map_point_to_source(point.y, outer_top_left_.y, inner_top_left_.y, inner_bottom_right_.y,
                            outer_bottom_right_.y, position.y, position.y + size.y, stretch_);
    if (x == -1 || y == -1)
        return true;
    const GdiObject mask_bitmap = entry_->bitmap.mask();
    if (mask_bitmap == GdiObject::none)
        return false;
    const os::HDCSelector mask(DcHandle::none, mask_bitmap);
    // Only a black mask pixel, 0, is transparent; any other value, CLR_INVALID included, is not.
    return platform::get_pixel(mask.memory_dc(), x, y) == 0;
}

int Picture::map_point_to_source(int coordinate, int p1, int p2, int p3, int p4, int start, int end,
                                 bool stretch)
{
    if (coordinate < start || coordinate >= end)
        return -1;
    const std::int64_t offset = std::int64_t(coordinate) - start;
    const std::int64_t width = std::int64_t(end) - start;
    const std::int64_t first = std::int64_t(p2) - p1;
    const std::int64_t second = std::int64_t(p4) - p3;
    const std::int64_t middle = std::int64_t(p3) - p2;
    // Worked with p1 0, p2 4, p3 6, p4 10 drawn over 0 to 20: 3 maps to 3, 17 maps to 10 - 3 = 7,
    // and 9 tiles to 4 + 5 % 2 = 5.
    if (offset <= first)
        return int(p1 + offset);
    if (offset >= width - second)
        return int(p4 - (std::int64_t(end) - coordinate));
    // Reaching here means first < offset < width - second, so the divisor is at least 2;
    // stretched, 9 maps to 4 + 5 x 2 / 12 = 4.
    if (stretch)
        return int(p2 + (offset - first) * middle / (width - second - first));
    return middle == 0 ? p2 : int(p2 + (offset - first) % middle);
}

NineSlice::Region Picture::region() const
{
    return {outer_top_left_, inner_top_left_, inner_bottom_right_, outer_bottom_right_, stretch_};
}

} // namespace vestro
