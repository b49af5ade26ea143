/*
 * Reads a zip archive through minizip using the os::File functions and checks each entry before
 * and while it is served. open_file searches the directory for an exact name, admits the entry by
 * its header fields and opens its data. read then adds to delivered_ and a running CRC, and at the
 * end of the data finish_entry compares both with the header. extract copies an entry into a
 * temporary file that replaces the target only when the copy is whole and the reader has not
 * failed. One entry is open at a time, and close_entry runs before another entry opens and before
 * the archive closes.
 */
#include "base/zip/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "base/fundo/shared_buffer.h"
#include "base/os/file.h"
#include "base/os/file_replace.h"
#include "base/os/file_system.h"
#include "base/os/log.h"
#include "base/os/path.h"
#include "base/zip/zip_io.h"
#include "base/zip/zip_names.h"

namespace {

constexpr unsigned encrypted_flag = 0x0001;
constexpr std::int32_t read_chunk = 4096;
constexpr std::int32_t skip_chunk = 64 * 1024;

// Deflate cannot expand data by more than this factor; a header that claims more lies.
constexpr std::uint64_t deflate_max_ratio = 1032;
// Example: a deflated entry of 1000 compressed bytes may claim at most 1000 * 1032 + 1024 =
// 1033024 bytes.
constexpr std::uint64_t deflate_slack = 1024;

std::int64_t archive_file_size(const std::u16string& path)
{
    // The size comes from a separate handle. When that open fails the size is 0, and admit_entry
    // then refuses every entry with any compressed data.
    os::File file(path, os::File::open_read);
    std::int32_t size = file.size();
    return file.failed() ? 0 : size;
}

} // namespace

ZipReader::ZipReader(const std::u16string& path) : archive_size_(archive_file_size(path))
{
    zlib_filefunc64_def functions = zip_io_functions();
    // The address of the path is the name minizip passes to zip_io's open function.
    archive_ = unzOpen2_64(&path, &functions);
    if (archive_ == nullptr)
        add_error(u"ZipReader - can't open archive '" + path + u"'");
}

ZipReader::~ZipReader()
{
    if (archive_ == nullptr)
        return;
    // The open entry is closed before the archive handle is released.
    close_entry();
    unzClose(archive_);
}

bool ZipReader::open_file(const std::u16string& name)
{
    close_entry();
    if (failed() || archive_ == nullptr || name.empty())
        return false;
    for (int status = unzGoToFirstFile(archive_); status == UNZ_OK;
         status = unzGoToNextFile(archive_)) {
        unz_file_info info;
        std::u16string entry;
        // A directory record that cannot be read stops the search without recording an error.
        if (!read_entry_name(info, entry))
            return false;
        if (entry != name)
            continue;
        if (!admit_entry(info, entry))
            return false;
        if (unzOpenCurrentFile(archive_) != UNZ_OK) {
            add_error(u"ZipReader - can't open entry '" + entry + u"'");
            return false;
        }
        entry_open_ = true;
        entry_ = info;
        entry_name_ = entry;
        // Each open restarts the CRC and the byte count that finish_entry checks.
        crc_ = crc32(0L, Z_NULL, 0);
        delivered_ = 0;
        return true;
    }
    return false;
}

std::vector<std::u16string> ZipReader::get_file_names()
{
    std::vector<ZipEntryInfo> entries;
    // The result of the listing is ignored here, so a damaged directory gives the names before the
    // damage and records no error.
    list_entries(entries);
    std::vector<std::u16string> names;
    names.reserve(entries.size());
    for (ZipEntryInfo& entry : entries)
        names.push_back(std::move(entry.name));
    return names;
}

std::vector<ZipEntryInfo> ZipReader::get_file_infos()
{
    std::vector<ZipEntryInfo> entries;
    if (!list_entries(entries))
        add_error(u"ZipReader - can't list the entries of the archive");
    return entries;
}

// True when the directory was read to its end.
bool ZipReader::list_entries(std::vector<ZipEntryInfo>& entries)
{
    if (archive_ == nullptr)
        return false;
    unz_global_info64 global{};
    // A directory that states no entries gives an empty, complete list without a walk.
    if (unzGetGlobalInfo64(archive_, &global) == UNZ_OK && global.number_entry == 0)
        return true;
    int status = unzGoToFirstFile(archive_);
    for (; status == UNZ_OK; status = unzGoToNextFile(archive_)) {
        unz_file_info info;
        ZipEntryInfo entry;
        if (!read_entry_name(info, entry.name))
            return false;
        entry.size = info.uncompressed_size;
        entry.compressed_size = info.compressed_size;
        entries.push_back(std::move(entry));
    }
    // Any other status means the walk stopped on damage.
    return status == UNZ_END_OF_LIST_OF_FILE;
}

bool ZipReader::extract(const std::u16string& name, const std::u16string& folder)
{
    std::u16string file_name = zip_extract_name(name);
    if (file_name.empty()) {
        os::log() << u"ZipReader - refusing to extract '" << name << u"'\n";
        return false;
    }
    if (!open_file(name))
        return false;
    std::u16string target = os::expand_path(os::join_path(folder, file_name));
    std::u16string temporary = os::temporary_path_for(target);
    // The temporary file is closed when copy_entry_to returns, before it is moved into place.
    bool copied = copy_entry_to(temporary);
    close_entry();
    if (copied && os::replace_file(temporary, target))
        return true;
    // Every failure deletes the temporary file, so the folder keeps what it held.
    os::delete_file(temporary);
    return false;
}

std::int32_t ZipReader::read(void* buffer, std::int32_t count)
{
    if (failed() || !entry_open_ || count <= 0)
        return 0;
    int got = unzReadCurrentFile(archive_, buffer, static_cast<unsigned>(count));
    if (got < 0) {
        add_error(u"ZipReader - damaged data in '" + entry_name_ + u"'");
        // The negative minizip status is passed on to the caller.
        return got;
    }
    crc_ = crc32(crc_, static_cast<const Bytef*>(buffer), static_cast<uInt>(got));
    delivered_ += got;
    // The end is detected when minizip returns 0 or when the stated size has been delivered, so
    // the check runs without an extra empty read; each later read at the end repeats it.
    bool at_end = got == 0 || delivered_ >= static_cast<std::int64_t>(entry_.uncompressed_size);
    if (at_end && !finish_entry())
        return -1;
    return got;
}

std::int32_t ZipReader::skip(std::int32_t count)
{
    if (failed() || !entry_open_ || count <= 0)
        return 0;
    // At most 64 KiB is allocated, however large count is.
    fundo::SharedBuffer chunk = fundo::SharedBuffer::with_size(std::min(count, skip_chunk));
    std::int32_t skipped = 0;
    while (skipped < count) {
        // Skipped bytes pass through read, so they are counted and CRC-checked like bytes that are
        // read.
        std::int32_t got = read(chunk.data(), std::min(count - skipped, chunk.length()));
        if (got < 0)
            return got;
        if (got == 0)
            break;
        skipped += got;
    }
    return skipped;
}

std::int32_t ZipReader::size()
{
    return failed() || !entry_open_ ? 0 : static_cast<std::int32_t>(entry_.uncompressed_size);
}

bool ZipReader::set_position(std::int32_t offset)
{
    return false;
}

std::int32_t ZipReader::position()
{
    if (failed() || !entry_open_)
        return 0;
    // The offset minizip reports within the open entry's uncompressed data.
    return static_cast<std::int32_t>(unztell(archive_));
}

// The name is read whole (the library copies no terminator when the buffer is exactly full).
bool ZipReader::read_entry_name(unz_file_info& info, std::u16string& name)
{
    if (unzGetCurrentFileInfo(archive_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        return false;
    }
    // One extra byte keeps the buffer from being exactly full; the name is then taken by its
    // count, not by a terminator.
    std::vector<char> bytes(info.size_filename + 1, '\0');
    if (unzGetCurrentFileInfo(archive_, &info, bytes.data(), static_cast<uLong>(bytes.size()),
                              nullptr, 0, nullptr, 0) != UNZ_OK) {
        return false;
    }
    name = zip_name_to_wide(bytes.data(), info.size_filename, info.flag & zip_utf8_name_flag);
    return true;
}

bool ZipReader::admit_entry(const unz_file_info& info, const std::u16string& name)
{
    const char16_t* refusal = nullptr;
    if (info.flag & encrypted_flag) {
        refusal = u"is encrypted";
    } else if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) {
        refusal = u"uses an unknown compression method";
    } else if (info.uncompressed_size > static_cast<uLong>(max_member_size)) {
        // Example: an entry that claims 268435457 bytes, one past 256 MiB, is refused here.
        refusal = u"is too large";
    } else if (info.compressed_size > static_cast<std::uint64_t>(archive_size_)) {
        refusal = u"claims more data than the archive holds";
    } else if (info.compression_method == 0
                   ? info.compressed_size != info.uncompressed_size
                   : info.uncompressed_size >
                         info.compressed_size * deflate_max_ratio + deflate_slack) {
        refusal = u"has sizes that do not agree";
    }
    if (refusal == nullptr)
        return true;
    add_error(u"ZipReader - entry '" + name + u"' " + refusal);
    return false;
}

// At the end of an entry's data, the bytes delivered must be exactly the entry's.
bool ZipReader::finish_entry()
{
    // Both a short and an overlong delivery fail here.
    if (delivered_ != static_cast<std::int64_t>(entry_.uncompressed_size)) {
        add_error(u"ZipReader - entry '" + entry_name_ + u"' is cut short");
        return false;
    }
    if (crc_ != entry_.crc) {
        add_error(u"ZipReader - CRC error in '" + entry_name_ + u"'");
        return false;
    }
    return true;
}

void ZipReader::close_entry()
{
    if (!entry_open_)
        return;
    unzCloseCurrentFile(archive_);
    entry_open_ = false;
}

bool ZipReader::copy_entry_to(const std::u16string& path)
{
    os::File file(path, os::File::open_create);
    std::vector<char> chunk(read_chunk);
    std::int32_t got = 0;
    // The loop ends at the end of the data (0) or on damage (negative).
    while ((got = read(chunk.data(), read_chunk)) > 0) {
        if (file.write(chunk.data(), got) != got)
            return false;
    }
    // got == 0 alone is not enough, because a failed reader also returns 0; delivered_ confirms
    // the whole entry arrived before the flush.
    return got == 0 && !failed() &&
           delivered_ == static_cast<std::int64_t>(entry_.uncompressed_size) && file.flush() &&
           !file.failed();
}
