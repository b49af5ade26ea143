/*
 * Decodes the first image of a GIF through giflib, which pulls its bytes from an ImageSource
 * through a read callback. decode_gif opens the handle, and a GifCloser closes it on return.
 * read_records walks the records, letting graphic control extensions set the transparency index
 * until the first image descriptor. read_first_image then gathers that image's rows in stored
 * order and places them on a surface large enough for both the screen and the image.
 */
#include "platform/image/gif_decoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace platform {

namespace {

// Indices are unsigned bytes, so no index equals -1 and color_of keeps every pixel opaque when no
// extension gave a transparent index.
constexpr int no_transparency = -1;

int read_from_source(GifFileType* gif, GifByteType* buffer, int count)
{
    if (count <= 0)
        return 0;
    // UserData is the ImageSource given to DGifOpen. A return below count means the source ran
    // out.
    return int(static_cast<ImageSource*>(gif->UserData)->read(buffer, std::size_t(count)));
}

std::string gif_error(int code, const char* fallback)
{
    const char* text = GifErrorString(code);
    return text == nullptr ? fallback : text;
}

// Closes the file on every path.
struct GifCloser {
    GifFileType* gif;
    ~GifCloser()
    {
        int ignored = 0;
        DGifCloseFile(gif, &ignored);
    }
};

// The transparency index of a graphic control extension; the extension's blocks are read.
bool read_extension(GifFileType* gif, int& transparent)
{
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
        return false;
    // block[0] is the sub-block length. Bit 0 of the packed flags in block[1] makes block[4] the
    // transparent index, and a later extension without the flag clears it again.
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4)
        transparent = (block[1] & 0x01) != 0 ? block[4] : no_transparency;
    // The remaining sub-blocks must be consumed so that the next record type is read from the
    // right place. giflib sets block to null after the last one.
    while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
            return false;
    }
    return true;
}

std::uint32_t color_of(const ColorMapObject& map, int index, int transparent)
{
    // An index past the table gives opaque black; with ColorCount 4, index 7 comes out black.
    if (index >= map.ColorCount)
        return bgra(0, 0, 0, 0xFF);
    const GifColorType& c = map.Colors[index];
    return bgra(c.Red, c.Green, c.Blue, index == transparent ? 0 : 0xFF);
}

// The rows of the image in the order the file stores them.
std::vector<int> stored_row_order(int height, bool interlaced)
{
    std::vector<int> order;
    order.reserve(std::size_t(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            order.push_back(y);
        return order;
    }
    // An interlaced image stores every 8th row from 0, every 8th from 4, every 4th from 2, then
    // every 2nd from 1. With a height of 10 the order is 0,8,4,2,6,1,3,5,7,9.
    const int starts[] = {0, 4, 2, 1};
    const int steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = starts[pass]; y < height; y += steps[pass])
            order.push_back(y);
    return order;
}

// The colour indices of the image's rows in stored order, gathered as the data decodes, so
// that a header claiming more rows than the data holds costs no more memory than the data.
bool read_stored_lines(GifFileType* gif, std::vector<GifPixelType>& lines)
{
    const GifImageDesc& desc = gif->Image;
    const std::size_t width = std::size_t(desc.Width);
    for (int y = 0; y < desc.Height; ++y) {
        // Growing one row at a time keeps memory to the rows giflib actually delivered.
        lines.resize(lines.size() + width);
        if (DGifGetLine(gif, lines.data() + lines.size() - width, desc.Width) == GIF_ERROR)
            return false;
    }
    return true;
}

DecodedImage read_first_image(GifFileType* gif, int transparent)
{
    if (DGifGetImageDesc(gif) == GIF_ERROR)
        return {Surface(), gif_error(gif->Error, "GIF image header damaged")};
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    if (map == nullptr)
        return {Surface(), "GIF image without colour table"};
    if (desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0)
        return {Surface(), "GIF image without pixels"};
    // The surface is the screen, enlarged when the image extends past it. A 100x50 screen with an
    // 80x40 image at (30,20) gives 110x60.
    const int width = std::max(gif->SWidth, desc.Left + desc.Width);
    const int height = std::max(gif->SHeight, desc.Top + desc.Height);
    if (!picture_fits_caps(width, height))
        return {Surface(), "GIF image too large"};
    std::vector<GifPixelType> lines;
    if (!read_stored_lines(gif, lines))
        return {Surface(), gif_error(gif->Error, "GIF data cut short")};
    DecodedImage result{Surface(width, height), std::string(), map->BitsPerPixel};
    const GifPixelType* line = lines.data();
    // line walks lines in stored order, one image row per step, while y gives that row's place in
    // the picture.
    for (const int y : stored_row_order(desc.Height, desc.Interlace)) {
        std::uint32_t* out = result.surface.row(desc.Top + y) + desc.Left;
        for (int x = 0; x < desc.Width; ++x)
            out[x] = color_of(*map, line[x], transparent);
        line += desc.Width;
    }
    return result;
}

DecodedImage read_records(GifFileType* gif)
{
    // A zero screen side is raised to 1, so only an oversized screen fails here, before any record
    // is read.
    if (!picture_fits_caps(std::max(gif->SWidth, 1), std::max(gif->SHeight, 1)))
        return {Surface(), "GIF image too large"};
    // The index persists across records, so an extension before the image applies to it.
    int transparent = no_transparency;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            return {Surface(), gif_error(gif->Error, "GIF data damaged")};
        if (type == IMAGE_DESC_RECORD_TYPE)
            return read_first_image(gif, transparent);
        if (type == TERMINATE_RECORD_TYPE)
            return {Surface(), "GIF file without image"};
        if (type == EXTENSION_RECORD_TYPE && !read_extension(gif, transparent))
            return {Surface(), gif_error(gif->Error, "GIF extension damaged")};
    }
}

} // namespace

DecodedImage decode_gif(ImageSource& source)
{
    int error = 0;
    GifFileType* gif = DGifOpen(&source, read_from_source, &error);
    if (gif == nullptr)
        return {Surface(), gif_error(error, "not a GIF file")};
    const GifCloser closer{gif};
    return read_records(gif);
}

DecodedImage decode_gif(std::span<const std::uint8_t> bytes)
{
    ImageSource source(bytes);
    return decode_gif(source);
}

} // namespace platform
