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

constexpr long max_decoder_memory = 512L << 20;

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
    Surface surface;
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

void on_message(j_common_ptr, int)
{}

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

void read_rows(JpegContext& context)
{
    jpeg_decompress_struct& info = context.info;
    while (info.output_scanline < info.output_height) {
        const int y = int(info.output_scanline);
        if (!is_cmyk(info)) {
            JSAMPROW row = reinterpret_cast<JSAMPROW>(context.surface.row(y));
            jpeg_read_scanlines(&info, &row, 1);
            continue;
        }
        JSAMPROW row = context.cmyk_row.data();
        jpeg_read_scanlines(&info, &row, 1);
        convert_cmyk_row(info, context.cmyk_row.data(), context.surface.row(y));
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
    if (info.image_width > JDIMENSION(max_surface_side) ||
        info.image_height > JDIMENSION(max_surface_side))
        fail(context, "JPEG image too large");
    info.out_color_space = is_cmyk(info) ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    context.surface = Surface(int(info.output_width), int(info.output_height));
    if (context.surface.empty())
        fail(context, "JPEG image without pixels");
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
    return {std::move(context.surface), std::string(), bits};
}

DecodedImage decode_jpeg(std::span<const std::uint8_t> bytes)
{
    ImageSource source(bytes);
    return decode_jpeg(source);
}

} // namespace platform
