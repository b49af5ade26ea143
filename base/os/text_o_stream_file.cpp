/*
 * Writes UTF-16 text as little-endian bytes into a File it owns. open creates the file and writes
 * the byte-order mark first, write packs the characters into one buffer handed to the file in one
 * call, and close drops the file so later writes and flushes are skipped.
 */
#include "base/os/text_o_stream_file.h"

#include "base/os/file.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace os {

TextOStreamFile::TextOStreamFile(const std::u16string& path)
{
    open(path);
}

TextOStreamFile::~TextOStreamFile() = default;

void TextOStreamFile::write(const char16_t* begin, const char16_t* end)
{
    if (!file_ || end <= begin)
        return;
    // Keeps the byte count within the int32 size that File::write takes; characters past this many
    // are not written.
    constexpr std::ptrdiff_t most = std::numeric_limits<std::int32_t>::max() / 2;
    const std::ptrdiff_t count = std::min(end - begin, most);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(count) * 2);
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        bytes[2 * i] = static_cast<unsigned char>(begin[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(begin[i] >> 8);
    }
    file_->write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

void TextOStreamFile::flush()
{
    if (file_)
        file_->flush();
}

void TextOStreamFile::open(const std::u16string& path)
{
    static const unsigned char byte_order_mark[2] = {0xFF, 0xFE};
    file_ = std::make_unique<File>(path, File::open_create);
    file_->write(byte_order_mark, sizeof byte_order_mark);
}

void TextOStreamFile::close()
{
    file_.reset();
}

} // namespace os
