/*
 * Turns a surface into PNG bytes in memory and, when asked, puts them on disk. encode_png sets up
 * the libpng write structures. encode_rows, the only function holding the setjmp point, writes the
 * header and packs each row into one reused buffer, and libpng's write callback appends the output
 * to a vector. write_png encodes first, then writes the bytes to a uniquely named file beside the
 * target, syncs and closes it, and only then hands it to replace_file. Each failing step after the
 * file exists removes it and reports a reason through encoding_failed.
 */
#include "platform/image/png_encoder.h"

#include "platform/files/file_replace.h"
#include "platform/text/utf8.h"

#include <png.h>

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

std::size_t bytes_per_pixel(PngChannels channels)
{
    // Bytes per packed pixel: 3 for rgb and 4 for rgba, so a 100-pixel-wide rgba surface needs a
    // 400-byte row buffer.
    return channels == PngChannels::rgba ? 4 : 3;
}

// One row in the memory order libpng expects for the chosen channels.
void pack_row(const std::uint32_t* pixels, int width, PngChannels channels, std::uint8_t* out)
{
    // Bytes go out as R, G, B and then A when kept, matching the RGB and RGB_ALPHA colour types
    // set in encode_rows; for rgb the fourth byte is simply skipped.
    const bool alpha = channels == PngChannels::rgba;
    for (int x = 0; x < width; ++x) {
        *out++ = red_of(pixels[x]);
        *out++ = green_of(pixels[x]);
        *out++ = blue_of(pixels[x]);
        if (alpha)
            *out++ = alpha_of(pixels[x]);
    }
}

void append_bytes(png_structp png, png_bytep data, png_size_t length)
{
    // The io pointer is the vector given to png_set_write_fn in encode_rows; each block libpng
    // produces is appended in order.
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// There is nothing to flush, because the bytes are already in the vector.
void no_flush(png_structp)
{}

// libpng reports a failure by a long jump back into the function that set it up; nothing
// with a destructor may live between that point and the jump.
bool encode_rows(png_structp png, png_infop info, const Surface& surface, PngChannels channels,
                 std::uint8_t* row, std::vector<std::uint8_t>& out)
{
    // setjmp returns nonzero when libpng's error handler jumps back here, so any libpng failure
    // below becomes false; out may then hold a partial stream, which encode_png clears.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, &out, append_bytes, no_flush);
    png_set_IHDR(png, info, png_uint_32(surface.width()), png_uint_32(surface.height()), 8,
                 channels == PngChannels::rgba ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows pass one at a time through the single buffer, so the only extra memory beyond the
    // output is one row.
    for (int y = 0; y < surface.height(); ++y) {
        pack_row(surface.row(y), surface.width(), channels, row);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

// Returns false every time, so callers can record the reason and fail in a single return
// statement.
bool encoding_failed(std::string* error, const std::string& reason)
{
    if (error)
        *error = reason;
    return false;
}

// A fresh file beside `path` (created with the usual permissions, the umask applied); its
// descriptor, or -1.
int create_beside(const std::string& path, std::string& name)
{
    // The counter is shared across threads and the name also carries the pid; O_EXCL turns a name
    // that already exists into another attempt rather than an overwrite.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Any error other than EEXIST ends the search at once; after 100 names that are all taken,
        // it gives up with -1.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool write_all(int fd, const std::vector<std::uint8_t>& bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte write counts as failure, so the loop cannot spin without progress.
        if (n <= 0)
            return false;
        written += std::size_t(n);
    }
    // fsync makes the data durable before replace_file puts the file in place.
    return fsync(fd) == 0;
}

// Writes all bytes to a fresh file beside `path`; its name, or empty on failure.
std::string write_temporary(const std::string& path, const std::vector<std::uint8_t>& bytes,
                            std::string* error)
{
    std::string name;
    const int fd = create_beside(path, name);
    if (fd < 0) {
        encoding_failed(error,
                        "cannot create a file beside \"" + path + "\": " + std::strerror(errno));
        return {};
    }
    const bool complete = write_all(fd, bytes);
    // The write's errno is kept because close may overwrite it; the reported reason is close's
    // error when the write succeeded, and the write's error otherwise.
    const int saved = errno;
    if (::close(fd) != 0 || !complete) {
        const std::string reason = std::strerror(complete ? errno : saved);
        // The incomplete file is removed, so a failed attempt leaves nothing beside path.
        unlink(name.c_str());
        encoding_failed(error, "cannot write \"" + name + "\": " + reason);
        return {};
    }
    return name;
}

} // namespace

std::vector<std::uint8_t> encode_png(const Surface& surface, PngChannels channels)
{
    std::vector<std::uint8_t> out;
    // An empty surface gives empty bytes, the same result as a libpng failure.
    if (surface.empty())
        return out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return out;
    png_infop info = png_create_info_struct(png);
    std::vector<std::uint8_t> row(std::size_t(surface.width()) * bytes_per_pixel(channels));
    // If the info struct could not be made, nothing is encoded and the empty output signals
    // failure.
    const bool done = info && encode_rows(png, info, surface, channels, row.data(), out);
    // Frees the libpng state whether or not encoding succeeded; null is passed for info when it
    // was never created.
    png_destroy_write_struct(&png, info ? &info : nullptr);
    // A failure midway can leave partial bytes from append_bytes; clearing them keeps an empty
    // vector as the only failure signal.
    if (!done)
        out.clear();
    return out;
}

bool write_png(const Surface& surface, const std::string& path, PngChannels channels,
               std::string* error)
{
    if (surface.empty())
        return encoding_failed(error, "the picture is empty");
    const std::vector<std::uint8_t> bytes = encode_png(surface, channels);
    if (bytes.empty())
        return encoding_failed(error, "the picture could not be encoded as PNG");
    const std::string temporary = write_temporary(path, bytes, error);
    if (temporary.empty())
        return false;
    // The target is touched only once the temporary file is complete and synced; both paths are
    // converted to UTF-16 for replace_file.
    if (!replace_file(utf8_to_utf16(temporary), utf8_to_utf16(path))) {
        const std::string reason = std::strerror(errno);
        unlink(temporary.c_str());
        return encoding_failed(error, "cannot put the picture at \"" + path + "\": " + reason);
    }
    return true;
}

} // namespace platform
