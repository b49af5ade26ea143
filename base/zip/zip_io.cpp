/*
 * Adapts os::File to minizip's 64-bit table of file functions. Each open creates an ArchiveFile
 * that minizip holds as its stream handle and passes back to every callback until close_file
 * deletes it. An archive opened for reading keeps its own position and serves bytes from a 64 KiB
 * cache, so a seek only moves that position and only reads touch the file. An archive opened for
 * writing passes positions and writes straight to the file. Offsets are held to the 32-bit range
 * that os::File takes.
 */
#include "base/zip/zip_io.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/os/file.h"

namespace {

constexpr std::int32_t read_cache_size = 64 * 1024;
// os::File positions are 32-bit, so sizes and seek targets above this are refused.
constexpr std::int64_t largest_offset = std::numeric_limits<std::int32_t>::max();

// minizip reads the headers a few bytes at a time and seeks between them, so an archive being
// read is served from a cache of the file's bytes; an archive being written is written as it
// comes (minizip gathers the compressed data itself).
struct ArchiveFile {
    ArchiveFile(const std::u16string& path, bool writing)
        : file(path, writing ? os::File::open_create : os::File::open_read), writing(writing),
          size(writing ? 0 : file.size())
    {}

    std::int32_t read(char* buffer, std::int32_t count)
    {
        std::int32_t done = 0;
        // Each pass copies from the cache and refills it at the current position when that
        // position lies outside it; a fill that fails ends the loop with a partial count.
        while (done < count && (in_cache() || fill_cache())) {
            // Example: cache_start 65536, cache_length 65536 and position 70000 give offset 4464
            // and at most 61072 bytes for this pass.
            std::int64_t offset = position - cache_start;
            std::int32_t part =
                std::min(count - done, static_cast<std::int32_t>(cache_length - offset));
            std::memcpy(buffer + done, cache.data() + offset, static_cast<std::size_t>(part));
            done += part;
            position += part;
        }
        return done;
    }

    bool in_cache() const
    {
        return position >= cache_start && position < cache_start + cache_length;
    }

    // Nothing is read at or past the end: minizip walks damaged headers there byte by byte.
    bool fill_cache()
    {
        cache_start = position;
        cache_length = 0;
        // cache_length is cleared before the check, so a failed fill leaves an empty cache that
        // in_cache never matches.
        if (position >= size || !file.set_position(static_cast<std::int32_t>(position)))
            return false;
        // A negative read result counts as zero bytes.
        cache_length = std::max(file.read(cache.data(), read_cache_size), 0);
        return cache_length > 0;
    }

    os::File file;
    bool writing;
    std::int64_t size;
    std::int64_t position = 0;
    std::int64_t cache_start = 0;
    std::int32_t cache_length = 0;
    std::vector<char> cache = std::vector<char>(read_cache_size);
};

ArchiveFile& archive_of(voidpf stream)
{
    return *static_cast<ArchiveFile*>(stream);
}

voidpf open_file(voidpf, const void* path, int mode)
{
    if (path == nullptr)
        return nullptr;
    // Only the create flag selects writing; any other mode opens the file for reading.
    bool writing = (mode & ZLIB_FILEFUNC_MODE_CREATE) != 0;
    auto* archive = new ArchiveFile(*static_cast<const std::u16string*>(path), writing);
    if (archive->file.failed()) {
        delete archive;
        return nullptr;
    }
    return archive;
}

uLong read_file(voidpf, voidpf stream, void* buffer, uLong size)
{
    ArchiveFile& archive = archive_of(stream);
    // A read from an archive opened for writing, or one larger than int32, returns 0 bytes.
    if (archive.writing || size > static_cast<uLong>(largest_offset))
        return 0;
    return static_cast<uLong>(
        archive.read(static_cast<char*>(buffer), static_cast<std::int32_t>(size)));
}

uLong write_file(voidpf, voidpf stream, const void* bytes, uLong size)
{
    ArchiveFile& archive = archive_of(stream);
    if (!archive.writing || size > static_cast<uLong>(largest_offset))
        return 0;
    std::int32_t written = archive.file.write(bytes, static_cast<std::int32_t>(size));
    return written > 0 ? static_cast<uLong>(written) : 0;
}

ZPOS64_T tell_file(voidpf, voidpf stream)
{
    ArchiveFile& archive = archive_of(stream);
    // For reading, this is the position kept by seek_file and read, not the file's own position.
    if (!archive.writing)
        return static_cast<ZPOS64_T>(archive.position);
    std::int32_t position = archive.file.position();
    return archive.file.failed() ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(position);
}

long seek_file(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    ArchiveFile& archive = archive_of(stream);
    std::int64_t base = 0;
    // SEEK_SET keeps base 0; the offset is unsigned, so no target is negative.
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = archive.writing ? archive.file.position() : archive.position;
    if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = archive.writing ? archive.file.size() : archive.size;
    if (archive.file.failed() || offset > static_cast<ZPOS64_T>(largest_offset) ||
        base + static_cast<std::int64_t>(offset) > largest_offset) {
        return -1;
    }
    std::int64_t target = base + static_cast<std::int64_t>(offset);
    if (!archive.writing) {
        // For reading, only the kept position moves. A target past the end is accepted, and later
        // reads give 0 bytes because fill_cache refuses that position.
        archive.position = target;
        return 0;
    }
    return archive.file.set_position(static_cast<std::int32_t>(target)) ? 0 : -1;
}

// A written archive must reach the disk before it is renamed into place; a failed flush is a
// failed close.
int close_file(voidpf, voidpf stream)
{
    auto* archive = static_cast<ArchiveFile*>(stream);
    // The flush runs before delete closes the file; an archive opened for reading skips it.
    bool sound = (!archive->writing || archive->file.flush()) && !archive->file.failed();
    delete archive;
    return sound ? 0 : -1;
}

int test_error(voidpf, voidpf stream)
{
    return archive_of(stream).file.failed() ? 1 : 0;
}

} // namespace

zlib_filefunc64_def zip_io_functions()
{
    zlib_filefunc64_def functions{};
    functions.zopen64_file = open_file;
    functions.zread_file = read_file;
    functions.zwrite_file = write_file;
    functions.ztell64_file = tell_file;
    functions.zseek64_file = seek_file;
    functions.zclose_file = close_file;
    functions.zerror_file = test_error;
    functions.opaque = nullptr;
    return functions;
}
