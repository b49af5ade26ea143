/*
 * Serves the members of an archive of stored entries straight from the file by walking its local
 * headers in order. read_next_entry reads the header at next_entry_ through read_local_header and
 * filters it with is_servable; when the header is accepted, make_current sets the member's window
 * and moves next_entry_ past its data. open_entry builds a name index with one full walk, then
 * points next_entry_ back at the indexed header and reads it again. Reads, skips and seeks stay
 * inside [0, member_size_] of the current member, and the first read runs verify_member's CRC
 * pass.
 */
#include "base/zip/zip_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include <zlib.h>

#include "base/os/path.h"
#include "base/zip/zip_names.h"

namespace fundo {
namespace {

// Size of the fixed part of a local header; the name and the extra field follow it.
constexpr std::int32_t fixed_header_size = 30;
constexpr unsigned encrypted_flag = 0x0001;
constexpr unsigned descriptor_flag = 0x0008;
constexpr unsigned stored_method = 0;
constexpr std::int32_t crc_chunk = 64 * 1024;

// Builds the value from the last byte down, so {0x34, 0x12} with count 2 gives 0x1234.
std::uint32_t little_endian(const unsigned char* bytes, int count)
{
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

} // namespace

struct ZipFile::LocalHeader {
    unsigned flags = 0;
    unsigned method = 0;
    std::uint32_t crc = 0;
    std::uint32_t compressed_size = 0;
    std::uint32_t size = 0;
    std::int64_t data_offset = 0;
    std::u16string name;
};

ZipFile::ZipFile(const std::u16string& path)
    : archive_(path, os::File::open_read), archive_size_(archive_.size())
{}

ZipFile::~ZipFile() = default;

std::u16string ZipFile::read_next_entry()
{
    LocalHeader header;
    // A rejected or unreadable header leaves the current member and next_entry_ unchanged.
    if (!read_local_header(header) || !is_servable(header))
        return {};
    make_current(header);
    return header.name;
}

bool ZipFile::open_entry(const std::u16string& name)
{
    if (!index_)
        index_members();
    has_member_ = false;
    const auto found = index_->find(os::normalize_path(name));
    if (found != index_->end()) {
        next_entry_ = found->second;
        // The member is accepted only when its header still passes every check on a second read
        // and gives a name equal to the one asked for.
        if (os::paths_equal(read_next_entry(), name))
            return true;
    }
    has_member_ = false;
    // Pointing at the walk's end makes later read_next_entry calls return empty.
    next_entry_ = walk_end_;
    return false;
}

void ZipFile::index_members()
{
    index_.emplace();
    next_entry_ = 0;
    // Each pass records the offset of the header about to be read, because read_next_entry then
    // moves next_entry_ past that member.
    for (std::int32_t header = next_entry_;; header = next_entry_) {
        const std::u16string entry = read_next_entry();
        if (entry.empty())
            break;
        // try_emplace keeps the first member of a repeated name.
        index_->try_emplace(os::normalize_path(entry), header);
    }
    walk_end_ = next_entry_;
}

std::int32_t ZipFile::read(void* buffer, std::int32_t count)
{
    if (failed() || !has_member_ || count <= 0 || !verify_member())
        return 0;
    // Example: size 100, position 90, count 64 gives 10; at position 100 nothing is read.
    std::int32_t wanted = std::min(count, member_size_ - position_);
    // The archive is positioned again for every read because verify_member also moves it.
    if (wanted <= 0 || !archive_.set_position(data_offset_ + position_))
        return 0;
    std::int32_t got = archive_.read(buffer, wanted);
    position_ += got;
    return got;
}

std::int32_t ZipFile::skip(std::int32_t count)
{
    if (failed() || !has_member_ || count <= 0)
        return 0;
    // Skipping only advances position_; no data is read or checked.
    std::int32_t skipped = std::min(count, member_size_ - position_);
    position_ += skipped;
    return skipped;
}

std::int32_t ZipFile::size()
{
    return failed() || !has_member_ ? 0 : member_size_;
}

bool ZipFile::set_position(std::int32_t offset)
{
    // An offset equal to member_size_ is allowed and leaves reads at the end.
    if (failed() || !has_member_ || offset < 0 || offset > member_size_)
        return false;
    position_ = offset;
    return true;
}

std::int32_t ZipFile::position()
{
    return failed() || !has_member_ ? 0 : position_;
}

std::int32_t ZipFile::write(const void* bytes, std::int32_t count)
{
    return 0;
}

// Reads the header at the next-entry offset and checks every size and offset it gives against
// the archive file, so that a lying header ends the walk instead of pointing outside the file.
bool ZipFile::read_local_header(LocalHeader& header)
{
    unsigned char fixed[fixed_header_size];
    // Written as a subtraction to avoid overflow; the whole fixed header must lie before the end
    // of the file.
    if (next_entry_ < 0 || archive_size_ - next_entry_ < fixed_header_size)
        return false;
    if (!archive_.set_position(next_entry_) ||
        archive_.read(fixed, fixed_header_size) != fixed_header_size) {
        return false;
    }
    if (little_endian(fixed, 4) != 0x04034b50)
        return false;
    header.flags = little_endian(fixed + 6, 2);
    header.method = little_endian(fixed + 8, 2);
    header.crc = little_endian(fixed + 14, 4);
    header.compressed_size = little_endian(fixed + 18, 4);
    header.size = little_endian(fixed + 22, 4);
    std::int32_t name_length = static_cast<std::int32_t>(little_endian(fixed + 26, 2));
    std::int32_t extra_length = static_cast<std::int32_t>(little_endian(fixed + 28, 2));
    // Computed in 64 bits. A data offset past the end ends the walk, and the same check keeps the
    // name bytes inside the file.
    header.data_offset = std::int64_t{next_entry_} + fixed_header_size + name_length + extra_length;
    if (header.data_offset > archive_size_)
        return false;
    std::vector<char> name(static_cast<std::size_t>(name_length));
    if (name_length > 0 && archive_.read(name.data(), name_length) != name_length)
        return false;
    // The name bytes follow the fixed header directly, so the read position is already at them.
    header.name = zip_name_to_wide(name.data(), name.size(), header.flags & zip_utf8_name_flag);
    return true;
}

// Only a member whose data lies plainly in the file can be served in place.
bool ZipFile::is_servable(const LocalHeader& header) const
{
    if (header.method != stored_method || (header.flags & (encrypted_flag | descriptor_flag))) {
        return false;
    }
    // Example: in a 1000-byte file with data at 900, a size of 100 passes and 101 fails, which
    // keeps make_current's next offset inside the file.
    return header.compressed_size == header.size &&
           std::int64_t{header.size} <= std::int64_t{archive_size_} - header.data_offset;
}

void ZipFile::make_current(const LocalHeader& header)
{
    // Both casts fit in 32 bits because is_servable bounded the data offset plus the size by the
    // archive size.
    data_offset_ = static_cast<std::int32_t>(header.data_offset);
    member_size_ = static_cast<std::int32_t>(header.size);
    next_entry_ = data_offset_ + member_size_;
    member_crc_ = header.crc;
    member_name_ = header.name;
    position_ = 0;
    has_member_ = true;
    verified_ = false;
}

// The whole member is checked once, before its first byte is served.
bool ZipFile::verify_member()
{
    if (verified_)
        return true;
    // The buffer holds at most 64 KiB and is empty for a zero-size member, whose CRC is then that
    // of no bytes.
    std::vector<unsigned char> chunk(static_cast<std::size_t>(std::min(member_size_, crc_chunk)));
    uLong crc = crc32(0L, Z_NULL, 0);
    std::int32_t done = 0;
    bool readable = archive_.set_position(data_offset_);
    while (readable && done < member_size_) {
        std::int32_t wanted = std::min(member_size_ - done, crc_chunk);
        readable = archive_.read(chunk.data(), wanted) == wanted;
        crc = crc32(crc, chunk.data(), static_cast<uInt>(wanted));
        done += wanted;
    }
    if (!readable) {
        add_error(u"ZipFile - can't read member '" + member_name_ + u"'");
        return false;
    }
    if (crc != member_crc_) {
        add_error(u"ZipFile - CRC error in '" + member_name_ + u"'");
        return false;
    }
    // A failed check leaves verified_ false and records an error, which fails the reader, so read
    // serves nothing more.
    verified_ = true;
    return true;
}

} // namespace fundo
