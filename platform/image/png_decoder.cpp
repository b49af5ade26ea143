#include "platform/image/png_decoder.h"

#include <png.h>

#include <csetjmp>
#include <string>
#include <vector>

namespace platform {

namespace {

// What the libpng callbacks share with the decoding; lives outside the frame that calls
// setjmp, so a longjmp never skips a destructor.
struct PngContext {
    ImageSource* source = nullptr;
    std::string error;
    std::vector<png_bytep> rows;
    Surface surface;
    int bits_per_pixel = 0;
};

PngContext& context_of(png_structp png)
{
    return *static_cast<PngContext*>(png_get_error_ptr(png));
}

void on_error(png_structp png, png_const_charp message)
{
    context_of(png).error = message == nullptr ? "PNG error" : message;
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp)
{}

void on_read(png_structp png, png_bytep buffer, png_size_t count)
{
    auto* context = static_cast<PngContext*>(png_get_io_ptr(png));
    if (context->source->read(buffer, count) != count)
        png_error(png, "PNG data cut short");
}

// Asks libpng for 8-bit blue, green, red, alpha pixels whatever the file holds.
void request_bgra(png_structp png, png_infop info)
{
    const int color_type = png_get_color_type(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

// The part that libpng may leave through longjmp: only plain locals here.
bool run_decoder(png_structp png, png_infop info, PngContext& context)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &context, on_read);
    png_set_user_limits(png, max_surface_side, max_surface_side);
    png_set_chunk_malloc_max(png, 8u << 20);
    png_read_info(png, info);
    context.bits_per_pixel = png_get_bit_depth(png, info) * png_get_channels(png, info);
    request_bgra(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (png_get_rowbytes(png, info) != png_size_t(width) * 4)
        png_error(png, "PNG row layout not supported");
    context.surface = Surface(int(width), int(height));
    if (context.surface.empty())
        png_error(png, "PNG image too large");
    context.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        context.rows[y] = reinterpret_cast<png_bytep>(context.surface.row(int(y)));
    png_read_image(png, context.rows.data());
    png_read_end(png, nullptr);
    return true;
}

} // namespace

DecodedImage decode_png(ImageSource& source)
{
    PngContext context;
    context.source = &source;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, on_error, on_warning);
    if (png == nullptr)
        return {Surface(), "PNG decoder cannot start"};
    png_infop info = png_create_info_struct(png);
    const bool decoded = info != nullptr && run_decoder(png, info, context);
    png_destroy_read_struct(&png, info == nullptr ? nullptr : &info, nullptr);
    if (!decoded)
        return {Surface(), context.error.empty() ? "PNG decoder cannot start" : context.error};
    return {std::move(context.surface), std::string(), context.bits_per_pixel};
}

DecodedImage decode_png(std::span<const std::uint8_t> bytes)
{
    ImageSource source(bytes);
    return decode_png(source);
}

} // namespace platform
