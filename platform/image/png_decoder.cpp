#include "platform/image/png_decoder.h"

#include <png.h>

#include <csetjmp>
#include <string>
#include <vector>

namespace platform {

namespace {

// The most any chunk may hold (or a compressed one unpack to): text, profiles and the other
// chunks that are not drawn are skipped anyway, and no chunk that is drawn needs more.
constexpr png_alloc_size_t max_chunk_bytes = 1u << 20;

// The chunks that do not change the pixels as they are decoded here, skipped unread; each
// name takes five bytes with its terminating zero.
constexpr png_byte undrawn_chunks[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0tIME\0hIST\0pCAL\0"
                                      "sCAL\0oFFs\0pHYs\0sBIT\0cHRM\0gAMA\0sRGB\0bKGD";
constexpr int undrawn_chunk_count = int(sizeof undrawn_chunks / 5);

// The passes of an interlaced picture, each with the sides of its part of the picture; one
// pass of the whole picture otherwise. libpng leaves out the passes without pixels.
struct Pass {
    int number;
    png_uint_32 columns;
    png_uint_32 rows;
};

// What the libpng callbacks share with the decoding; lives outside the frame that calls
// setjmp, so a longjmp never skips a destructor.
struct PngContext {
    ImageSource* source = nullptr;
    std::string error;
    std::vector<Pass> passes;
    std::vector<std::uint32_t> row;    // libpng fills a whole row even for a pass's shorter one
    std::vector<std::uint32_t> pixels; // the rows read so far, pass after pass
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
    png_read_update_info(png, info);
}

std::vector<Pass> passes_of(png_structp png, png_infop info)
{
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_ADAM7)
        return {{0, width, height}};
    std::vector<Pass> passes;
    for (int pass = 0; pass < 7; ++pass) {
        const Pass part{pass, PNG_PASS_COLS(width, pass), PNG_PASS_ROWS(height, pass)};
        if (part.columns > 0 && part.rows > 0)
            passes.push_back(part);
    }
    return passes;
}

// Each row goes onto the end of the pixels as libpng decodes it, so memory grows with the
// data and never runs ahead of it on the header's word alone.
void read_pass(png_structp png, const Pass& pass, PngContext& context)
{
    for (png_uint_32 y = 0; y < pass.rows; ++y) {
        png_read_row(png, reinterpret_cast<png_bytep>(context.row.data()), nullptr);
        context.pixels.insert(context.pixels.end(), context.row.begin(),
                              context.row.begin() + std::ptrdiff_t(pass.columns));
    }
}

// Puts the pixels of the passes, read one after the other, in their places in the picture.
Surface interlaced_picture(png_uint_32 width, png_uint_32 height, const std::vector<Pass>& passes,
                           const std::vector<std::uint32_t>& pixels)
{
    Surface surface(static_cast<int>(width), static_cast<int>(height));
    const std::uint32_t* in = pixels.data();
    for (const Pass& pass : passes)
        for (png_uint_32 y = 0; y < pass.rows; ++y) {
            std::uint32_t* out = surface.row(int(PNG_ROW_FROM_PASS_ROW(y, pass.number)));
            for (png_uint_32 x = 0; x < pass.columns; ++x)
                out[PNG_COL_FROM_PASS_COL(x, pass.number)] = *in++;
        }
    return surface;
}

// The part that libpng may leave through longjmp: only plain locals here.
bool run_decoder(png_structp png, png_infop info, PngContext& context)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &context, on_read);
    png_set_user_limits(png, max_surface_side, max_surface_side);
    png_set_chunk_malloc_max(png, max_chunk_bytes);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, undrawn_chunks, undrawn_chunk_count);
    png_read_info(png, info);
    if (!picture_fits_caps(png_get_image_width(png, info), png_get_image_height(png, info)))
        png_error(png, "PNG image too large");
    context.bits_per_pixel = png_get_bit_depth(png, info) * png_get_channels(png, info);
    request_bgra(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (png_get_rowbytes(png, info) != png_size_t(width) * 4)
        png_error(png, "PNG row layout not supported");
    context.passes = passes_of(png, info);
    context.row.resize(width);
    for (const Pass& pass : context.passes)
        read_pass(png, pass, context);
    png_read_end(png, nullptr);
    context.surface = context.passes.size() == 1
                          ? Surface(int(width), int(height), std::move(context.pixels))
                          : interlaced_picture(width, height, context.passes, context.pixels);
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
