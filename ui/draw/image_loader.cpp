/*
 * Searches one skin for an image by name: archive members first, then loose files, stopping at the
 * first step whose outcome is not missing. Each step opens its member or file and wraps it in an
 * ImageSource whose read callback refers to that reader. It then decodes the data and turns the
 * decoded surface into a GDI bitmap held by the caller's GdiOwner. The steps differ mainly in how
 * a failure is reported: found and failed both end the search, while missing lets it go on.
 */
#include "ui/draw/image_loader.h"

#include "base/os/file.h"
#include "base/os/log.h"
#include "base/os/path.h"
#include "platform/image/png_decoder.h"

namespace vestro {

namespace {

using platform::GdiOwner;
using platform::ImageFormat;

// The member or file behind a data callback, as the decoders read it.
template <typename Reader>
platform::ImageSource source_over(Reader& reader)
{
    // The lambda holds a reference to the reader, so the source is only usable while that reader
    // lives; each step uses it within its own scope.
    return platform::ImageSource(
        [&reader](void* buffer, std::int32_t count) { return reader.read(buffer, count); },
        reader.size());
}

void log_decode_error(const char16_t* where, const std::u16string& what, const std::string& error)
{
    os::log() << where << u": can't decode '" << what << u"' - " << error << u"\n";
}

} // namespace

ImageLoader::ImageLoader(const std::u16string& archive)
    : archive_path_(archive), archive_(archive), folder_(os::get_folder(archive))
{}

GdiOwner ImageLoader::load_image(const std::u16string& name, int bit_depth)
{
    GdiOwner bitmap;
    Outcome outcome = load_member(name + u".gif", ImageFormat::gif, bit_depth, bitmap);
    if (outcome == Outcome::missing)
        outcome = load_member(name + u".bmp", ImageFormat::bmp, bit_depth, bitmap);
    if (outcome == Outcome::missing)
        outcome = load_png_file(os::join_path(folder_, name + u".png"), bitmap);
    if (outcome == Outcome::missing)
        outcome = load_loose_file(os::join_path(folder_, name + u".bmp"), ImageFormat::bmp, bitmap);
    if (outcome == Outcome::missing)
        outcome = load_loose_file(os::join_path(folder_, name + u".gif"), ImageFormat::gif, bitmap);
    // This step's outcome is not needed: bitmap stays empty unless the JPEG was found.
    if (outcome == Outcome::missing)
        load_loose_file(os::join_path(folder_, name + u".jpg"), ImageFormat::jpeg, bitmap);
    return bitmap;
}

ImageLoader::Outcome ImageLoader::load_member(const std::u16string& member, ImageFormat format,
                                              int bit_depth, GdiOwner& bitmap)
{
    // A false open means the archive has no such member, so load_image goes on to the next step.
    if (!archive_.open_entry(member))
        return Outcome::missing;
    platform::ImageSource source = source_over(archive_);
    platform::DecodedImage image = platform::decode_image(source, format, bit_depth);
    if (!image.ok()) {
        log_decode_error(u"ImageLoader::load_member", member, image.error);
        return Outcome::failed;
    }
    // Only BMP members log their decoded bits per pixel.
    if (format == ImageFormat::bmp)
        os::log() << u"load_zipped_image: " << member << u" - " << image.bits_per_pixel << u"\n";
    bitmap.reset(platform::create_bitmap_from_surface(std::move(image.surface)));
    // A surface that cannot become a bitmap counts as failed, which ends the search.
    return bitmap ? Outcome::found : Outcome::failed;
}

ImageLoader::Outcome ImageLoader::load_png_file(const std::u16string& path, GdiOwner& bitmap)
{
    os::File file(path, os::File::open_read);
    if (file.failed())
        return Outcome::missing;
    platform::ImageSource source = source_over(file);
    platform::DecodedImage image = platform::decode_png(source);
    if (!image.ok()) {
        log_decode_error(u"ImageLoader::load_png_file", path, image.error);
        // A PNG whose bytes could not all be read ends the search. One that read fine but did not
        // decode lets the loose BMP, GIF and JPEG files be tried.
        return source.failed() ? Outcome::failed : Outcome::missing;
    }
    bitmap.reset(platform::create_bitmap_from_surface(std::move(image.surface)));
    return bitmap ? Outcome::found : Outcome::failed;
}

ImageLoader::Outcome ImageLoader::load_loose_file(const std::u16string& path, ImageFormat format,
                                                  GdiOwner& bitmap)
{
    os::File file(path, os::File::open_read);
    if (file.failed())
        return Outcome::missing;
    platform::ImageSource source = source_over(file);
    // Loose files decode at depth 0, the screen's, not at the depth passed to load_image.
    platform::DecodedImage image = platform::decode_image(source, format, 0);
    if (!image.ok()) {
        log_decode_error(u"ImageLoader::load_loose_file", path, image.error);
        return Outcome::missing;
    }
    bitmap.reset(platform::create_bitmap_from_surface(std::move(image.surface)));
    return bitmap ? Outcome::found : Outcome::missing;
}

} // namespace vestro
