#include "platform/image/jpeg_decoder.h"

#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <array>
#include <csetjmp>
#include <string>
#include <vector>

namespace platform {

namespace {

// What libjpeg may take for its own buffers: the coefficients of a progressive picture of the
// largest size (two bytes a sample, four components) and its row buffers. Beyond it libjpeg
// would need a backing store, which it has not, and refuses the picture.
constexpr long max_decoder_memory = 48L << 20;

// Everything the libjpeg callbacks share with the decoding. It lives outside the frame that
// calls setjmp, so a longjmp never skips a destructor.
struct JpegContext {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_source_mgr reader{};
    std::jmp_buf jump{};
    ImageSource* source = nullptr;
    std::array<JOCTET, 4096> buffer{};
    std::string error;
    std::vector<JSAMPLE> cmyk_row;
    std::vector<std::uint32_t> pixels; // the rows decoded so far
};

JpegContext& context_of(j_common_ptr info)
{
    return *static_cast<JpegContext*>(info->client_data);
}

void on_error(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX] = {};
    (*info->err->format_message)(info, text);
    context_of(info).error = text;
    std::longjmp(context_of(info).jump, 1);
}

[[noreturn]] void fail(JpegContext& context, const char* text)
{
    context.error = text;
    std::longjmp(context.jump, 1);
}

// Warnings are ignored but one: entropy data that ends before the picture does, which libjpeg
// would fill with grey. A small file claiming a large picture is refused that way, before
// memory for the rows it lacks is taken.
void on_message(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_HIT_MARKER)
        fail(context_of(info), "JPEG data cut short");
}

void on_init_source(j_decompress_ptr)
{}

void on_term_source(j_decompress_ptr)
{}

boolean on_fill_input(j_decompress_ptr info)
{
    JpegContext& context = context_of(reinterpret_cast<j_common_ptr>(info));
    const std::size_t got = context.source->read(context.buffer.data(), context.buffer.size());
    if (got == 0)
        fail(context, "JPEG data cut short");
    context.reader.next_input_byte = context.buffer.data();
    context.reader.bytes_in_buffer = got;
    return TRUE;
}

void on_skip_input(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr& reader = *info->src;
    while (std::size_t(count) > reader.bytes_in_buffer) {
        count -= long(reader.bytes_in_buffer);
        on_fill_input(info);
    }
    reader.next_input_byte += count;
    reader.bytes_in_buffer -= std::size_t(count);
}

void attach_source(JpegContext& context)
{
    context.reader.init_source = on_init_source;
    context.reader.fill_input_buffer = on_fill_input;
    context.reader.skip_input_data = on_skip_input;
    context.reader.resync_to_restart = jpeg_resync_to_restart;
    context.reader.term_source = on_term_source;
    context.info.src = &context.reader;
}

bool is_cmyk(const jpeg_decompress_struct& info)
{
    return info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
}

// Adobe writes CMYK inverted, so a sample is already the amount of white.
void convert_cmyk_row(const jpeg_decompress_struct& info, const JSAMPLE* in, std::uint32_t* out)
{
    const bool inverted = info.saw_Adobe_marker;
    for (JDIMENSION x = 0; x < info.output_width; ++x, in += 4) {
        auto white = [&](int i) { return unsigned(inverted ? in[i] : 255 - in[i]); };
        const unsigned k = white(3);
        out[x] = bgra(std::uint8_t(white(0) * k / 255), std::uint8_t(white(1) * k / 255),
                      std::uint8_t(white(2) * k / 255), 0xFF);
    }
}

// Each row is added to the pixels as libjpeg decodes it, so memory grows with the data.
void read_rows(JpegContext& context)
{
    jpeg_decompress_struct& info = context.info;
    const std::size_t width = info.output_width;
    while (info.output_scanline < info.output_height) {
        context.pixels.resize(context.pixels.size() + width);
        std::uint32_t* out = context.pixels.data() + context.pixels.size() - width;
        if (!is_cmyk(info)) {
            JSAMPROW row = reinterpret_cast<JSAMPROW>(out);
            jpeg_read_scanlines(&info, &row, 1);
            continue;
        }
        JSAMPROW row = context.cmyk_row.data();
        jpeg_read_scanlines(&info, &row, 1);
        convert_cmyk_row(info, context.cmyk_row.data(), out);
    }
}

// The part that libjpeg may leave through longjmp: only plain locals here.
bool run_decoder(JpegContext& context)
{
    if (setjmp(context.jump))
        return false;
    jpeg_decompress_struct& info = context.info;
    jpeg_create_decompress(&info);
    info.client_data = &context;
    info.mem->max_memory_to_use = max_decoder_memory;
    attach_source(context);
    jpeg_read_header(&info, TRUE);
    if (!picture_fits_caps(info.image_width, info.image_height))
        fail(context, "JPEG image too large");
    info.out_color_space = is_cmyk(info) ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    if (is_cmyk(info))
        context.cmyk_row.resize(std::size_t(info.output_width) * 4);
    read_rows(context);
    return true;
}

} // namespace

DecodedImage decode_jpeg(ImageSource& source)
{
    JpegContext context;
    context.source = &source;
    context.info.err = jpeg_std_error(&context.errors);
    context.errors.error_exit = on_error;
    context.errors.emit_message = on_message;
    context.info.client_data = &context;
    const bool decoded = run_decoder(context);
    jpeg_destroy_decompress(&context.info);
    if (!decoded)
        return {Surface(), context.error};
    const int bits = context.info.num_components * 8;
    Surface surface(int(context.info.output_width), int(context.info.output_height),
                    std::move(context.pixels));
    return {std::move(surface), std::string(), bits};
}

DecodedImage decode_jpeg(std::span<const std::uint8_t> bytes)
{
    ImageSource source(bytes);
    return decode_jpeg(source);
}

} // namespace platform
