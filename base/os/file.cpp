/*
 * Wraps a platform file descriptor as a byte stream with an error list. The constructor opens the
 * file and notes whether it takes writes, and each operation first checks usable(), which needs
 * the file not failed and the descriptor open. 32-bit sizes and positions pass through
 * checked_count, which fails the file when a value is negative or too large. The 64-bit calls
 * (length, data_end, move_to, cut_to) skip that check and report trouble only by their return
 * value.
 */
#include "base/os/file.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <vector>

#include "base/os/path.h"
#include "platform/files/file_system.h"

namespace os {

// -1 means no open descriptor; a failed open leaves it there, and usable() then refuses every
// operation.
struct FileImpl {
    int descriptor = -1;
    bool writable = false;
};

namespace {

// Maps the public mode numbers onto the platform's; the default case turns 3 and every unknown
// value into read_write.
platform::FileOpenMode open_mode_of(int mode)
{
    switch (mode) {
    case File::open_read:
        return platform::FileOpenMode::read_existing;
    case File::open_create:
        return platform::FileOpenMode::create_empty;
    case File::open_append:
        return platform::FileOpenMode::write_append;
    case File::open_read_write_else_read:
        return platform::FileOpenMode::read_write_else_read;
    default:
        return platform::FileOpenMode::read_write;
    }
}

// The bytes a read or write moved (never more than asked for, so always a 32-bit count); 0 when
// it failed.
std::int32_t transferred(std::int64_t value)
{
    return value < 0 ? 0 : static_cast<std::int32_t>(value);
}

// The range checked_count accepts: a negative platform result, which is an error, does not fit,
// and neither does 3000000000 for a 2.8 GiB file.
bool fits_count(std::int64_t value)
{
    return value >= 0 && value <= std::numeric_limits<std::int32_t>::max();
}

} // namespace

File::File(const std::u16string& path, int mode, Links links) : impl_()
{
    impl_->descriptor = platform::file_open(expand_path(path), open_mode_of(mode),
                                            links == Links::refuse ? platform::FileLinks::refuse
                                                                   : platform::FileLinks::follow);
    // A failed open records an error, so every later call sees failed() and does nothing.
    // Writability is asked only of an open descriptor.
    if (impl_->descriptor < 0)
        add_error(u"can't open file '" + path + u"'");
    else
        impl_->writable = platform::file_writable(impl_->descriptor);
}

File::~File()
{
    if (impl_->descriptor >= 0)
        platform::file_close(impl_->descriptor);
    impl_->descriptor = -1;
}

// A size or position that cannot be read or held in 32 bits would pass for another one (a file
// past 2 GiB for an empty one, whose start the next write would then overwrite), so it fails the
// file instead.
std::int32_t File::checked_count(std::int64_t value, const char16_t* what)
{
    if (fits_count(value))
        return static_cast<std::int32_t>(value);
    add_error(std::u16string(what) + u" - can't read it or hold it in 32 bits");
    return 0;
}

bool File::usable() const
{
    return !failed() && impl_->descriptor >= 0;
}

std::int32_t File::read(void* buffer, std::int32_t count)
{
    // Returning early on count <= 0 keeps the cast to size_t from seeing a negative count. A
    // failed read records nothing, so the file stays usable.
    if (count <= 0 || !usable())
        return 0;
    return transferred(
        platform::file_read(impl_->descriptor, buffer, static_cast<std::size_t>(count)));
}

std::int32_t File::write(const void* bytes, std::int32_t count)
{
    if (count <= 0 || !usable())
        return 0;
    return transferred(
        platform::file_write(impl_->descriptor, bytes, static_cast<std::size_t>(count)));
}

std::int32_t File::skip(std::int32_t count)
{
    if (!usable())
        return 0;
    // The position is read before and after the move, so the result is the distance actually
    // moved: from 100 with count -30 the new position is 70 and skip returns -30. A failing seek
    // returns 0.
    const std::int64_t old_position =
        platform::file_seek(impl_->descriptor, 0, platform::SeekOrigin::current);
    if (old_position < 0)
        return 0;
    const std::int64_t new_position =
        platform::file_seek(impl_->descriptor, count, platform::SeekOrigin::current);
    if (new_position < 0)
        return 0;
    return static_cast<std::int32_t>(new_position - old_position);
}

std::int32_t File::size()
{
    if (!usable())
        return 0;
    return checked_count(platform::file_size(impl_->descriptor), u"File::size");
}

bool File::set_position(std::int32_t offset)
{
    // A negative offset is refused here rather than passed to the seek.
    if (!usable() || offset < 0)
        return false;
    return platform::file_seek(impl_->descriptor, offset, platform::SeekOrigin::start) >= 0;
}

std::int32_t File::position()
{
    if (!usable())
        return 0;
    return checked_count(platform::file_seek(impl_->descriptor, 0, platform::SeekOrigin::current),
                         u"File::position");
}

std::int64_t File::length()
{
    return usable() ? platform::file_size(impl_->descriptor) : -1;
}

std::int64_t File::data_end()
{
    if (!usable())
        return -1;
    constexpr std::int64_t block = 64 * 1024;
    std::vector<std::uint8_t> bytes(block);
    // Scans back from the platform's data end in 64 KiB blocks. With end 100000, from is 34464 and
    // 65536 bytes are read; if index 999 holds the last non-zero byte, rend - last is 1000 and the
    // result is 35464. An all-zero block moves end down to from, and reaching 0 returns 0.
    for (std::int64_t end = platform::file_data_end(impl_->descriptor); end > 0;) {
        const std::int64_t from = std::max<std::int64_t>(end - block, 0);
        // A short seek or read gives -1 rather than a guessed end.
        if (platform::file_seek(impl_->descriptor, from, platform::SeekOrigin::start) != from ||
            platform::file_read(impl_->descriptor, bytes.data(),
                                static_cast<std::size_t>(end - from)) != end - from)
            return -1;
        const auto last = std::find_if(std::make_reverse_iterator(bytes.begin() + (end - from)),
                                       bytes.rend(), [](std::uint8_t b) { return b != 0; });
        if (last != bytes.rend())
            return from + (bytes.rend() - last);
        end = from;
    }
    return 0;
}

bool File::move_to(std::int64_t offset)
{
    // Success needs the seek to land exactly on offset, not just to return a non-negative value.
    return usable() && offset >= 0 &&
           platform::file_seek(impl_->descriptor, offset, platform::SeekOrigin::start) == offset;
}

bool File::cut_to(std::int64_t length)
{
    return usable() && length >= 0 && platform::file_truncate(impl_->descriptor, length);
}

bool File::truncate(std::int32_t offset)
{
    // set_position checks usability and a negative offset first, so the truncate runs only on a
    // usable file positioned at offset.
    return set_position(offset) && platform::file_truncate(impl_->descriptor, offset);
}

bool File::flush()
{
    return usable() && platform::file_flush(impl_->descriptor);
}

bool File::writable() const
{
    return usable() && impl_->writable;
}

bool File::read_whole(const std::u16string& path, std::string& bytes)
{
    File file(path, open_read);
    // size() fails the file both when it did not open and when its size is out of range, so the
    // single failed() test covers both cases.
    const std::int32_t size = file.size();
    if (file.failed())
        return false;
    bytes.resize(static_cast<std::size_t>(size));
    // A zero-size file skips the read. Otherwise success needs the whole size read with no error
    // recorded.
    const std::int32_t got = size > 0 ? file.read(bytes.data(), size) : 0;
    return !file.failed() && got == size;
}

} // namespace os
