/*
 * Builds a zip archive under a temporary path and puts it in place of the target path only when
 * `close` finds it complete. The constructor opens a minizip archive on the temporary path. Each
 * entry is opened by `open_entry`, which creates the one `ZipStream` the writer holds; bytes go
 * through `ZipStream::write` into the entry, and `close_stream` ends it. `add_file` writes each
 * archive folder's own entry once, tracked in `folders_`, before the file's entry. Every error is
 * recorded through `add_error`; after one, `failed()` stops further entries and writes, and
 * `finish_archive` deletes the temporary file instead of replacing the target.
 */
#include "base/zip/zip_writer.h"

#include <algorithm>
#include <vector>

#include <zlib.h>

#include "base/fatal/gluck.h"
#include "base/fundo/text.h"
#include "base/os/file.h"
#include "base/os/file_info.h"
#include "base/os/file_replace.h"
#include "base/os/file_system.h"
#include "base/os/log.h"
#include "base/os/path.h"
#include "base/time/date_time.h"
#include "base/zip/zip_io.h"

namespace {

// Stored in the internal attribute field of every entry `open_entry` writes.
constexpr uLong internal_attributes = 2;
// One chunk size serves both the slicing in `add_bytes` and the reads in `copy_file`.
constexpr std::int32_t write_chunk = 4096;
constexpr int earliest_zip_year = 1980;

// The attributes an entry stores for a looked-up path (0 when it was not found).
uLong attributes_of(const FileInfo& info)
{
    return info.exists() ? static_cast<uLong>(info.attributes()) : 0;
}

// Zip times are local times from 1980 on.
tm_zip zip_time(const DateTime& time)
{
    tm_zip zip{};
    // A time before 1980 becomes midnight on 1 January 1980; the zero-initialised `tm_mon` already
    // counts January as 0.
    if (time.year() < earliest_zip_year) {
        zip.tm_year = earliest_zip_year;
        zip.tm_mday = 1;
        return zip;
    }
    zip.tm_year = static_cast<uInt>(time.year());
    // `tm_zip` months count from 0, so month 1 becomes 0.
    zip.tm_mon = static_cast<uInt>(time.month() - 1);
    zip.tm_mday = static_cast<uInt>(time.day());
    zip.tm_hour = static_cast<uInt>(time.hour());
    zip.tm_min = static_cast<uInt>(time.minute());
    zip.tm_sec = static_cast<uInt>(time.calendar().second);
    return zip;
}

// An entry keeps its file's last-write time, or the time it is written when there is no file.
tm_zip zip_time(const FileInfo& info)
{
    return zip_time(info.exists() ? info.last_write_time() : DateTime::now());
}

} // namespace

ZipWriter::ZipStream::ZipStream(ZipWriter& owner) : owner_(owner)
{}

void ZipWriter::ZipStream::add_error(const std::u16string& text)
{
    // Routing the stream's errors to the writer makes the writer's `failed()` see them, which
    // blocks later entries and the final replace.
    owner_.add_error(text);
}

std::int32_t ZipWriter::ZipStream::write(const void* bytes, std::int32_t count)
{
    // Writes are dropped once any error is recorded, and also after `finish_archive` has nulled
    // `archive_`; a zero or negative count writes nothing.
    if (owner_.failed() || owner_.archive_ == nullptr || count <= 0)
        return 0;
    if (zipWriteInFileInZip(owner_.archive_, bytes, static_cast<unsigned>(count)) != ZIP_OK) {
        add_error(u"ZipWriter - can't write to the archive '" + owner_.path_ + u"'");
        return 0;
    }
    return count;
}

ZipWriter::ZipWriter(const std::u16string& path)
    : path_(path), temporary_(os::temporary_path_for(os::expand_path(path)))
{
    zlib_filefunc64_def functions = zip_io_functions();
    // On failure `archive_` stays null, and every later path checks for that before touching it.
    archive_ = zipOpen2_64(&temporary_, APPEND_STATUS_CREATE, nullptr, &functions);
    if (archive_ == nullptr)
        add_error(u"ZipWriter - can't create archive '" + path + u"'");
}

ZipWriter::~ZipWriter()
{
    // `close` is guarded by `closed_`, so an explicit earlier call makes this call write nothing.
    close();
}

ZipWriter::ZipStream* ZipWriter::open_stream(const std::u16string& local_path,
                                             const std::u16string& archive_folder)
{
    // `open_stream` refuses a second stream while one entry is still open.
    if (stream_ != nullptr) {
        os::log() << u"ZipWriter - can't open second stream\n";
        return nullptr;
    }
    // For example, folder "today" and local path ".../track.0" give "today/track.0".
    std::u16string name =
        os::to_forward_slashes(os::join_path(archive_folder, os::get_file_name(local_path)));
    FileInfo info(local_path);
    if (info.is_folder())
        name += u"/";
    return open_entry(name, attributes_of(info), zip_time(info));
}

bool ZipWriter::close_stream()
{
    if (stream_ == nullptr)
        return false;
    // The stream is freed before the entry is closed, so a pointer from `open_stream` must not be
    // used after this call.
    stream_.reset();
    if (zipCloseFileInZip(archive_) == ZIP_OK)
        return true;
    add_error(u"ZipWriter - can't write to the archive '" + path_ + u"'");
    return false;
}

bool ZipWriter::add_file(const std::u16string& local_path, const std::u16string& archive_folder)
{
    // The folder entry goes first so it precedes the files stored in it.
    if (!write_folder_entry(local_path, archive_folder))
        return false;
    ZipStream* stream = open_stream(local_path, archive_folder);
    if (stream == nullptr)
        return false;
    bool copied = copy_file(local_path, *stream);
    // `close_stream` runs even when the copy failed, so no entry is left open.
    return close_stream() && copied;
}

bool ZipWriter::add_bytes(const std::u16string& entry_name, std::string_view bytes)
{
    // `open_entry` is used directly here, so the name is stored exactly as given and no folder
    // entry is written.
    ZipStream* stream =
        open_entry(entry_name, FileInfo::attribute_normal, zip_time(DateTime::now()));
    if (stream == nullptr)
        return false;
    bool written = true;
    // For example, 10000 bytes go as 4096, 4096 and 1808, and the loop stops at the first short
    // write; empty bytes give an empty entry.
    for (std::size_t done = 0; written && done < bytes.size(); done += write_chunk) {
        const auto count =
            static_cast<std::int32_t>(std::min<std::size_t>(write_chunk, bytes.size() - done));
        written = stream->write(bytes.data() + done, count) == count;
    }
    return close_stream() && written;
}

bool ZipWriter::close()
{
    if (closed_)
        return complete_;
    // This is set before finishing, so a failed close is never retried, including by the
    // destructor.
    closed_ = true;
    // When the archive was never created, this returns false without touching any file.
    complete_ = archive_ != nullptr && finish_archive();
    if (!complete_)
        os::log() << u"ZipWriter - archive '" << path_ << u"' was not written\n";
    return complete_;
}

std::int32_t ZipWriter::write(const void* bytes, std::int32_t count)
{
    Gluck(u"ZipWriter", u"write method don't defined");
}

ZipWriter::ZipStream* ZipWriter::open_entry(const std::u16string& entry_name, uLong attributes,
                                            const tm_zip& time)
{
    if (failed() || archive_ == nullptr)
        return nullptr;
    std::string narrow;
    // An empty name, a bare "/", or a name with no narrow form is rejected.
    if (entry_name.empty() || entry_name == u"/" ||
        !fundo::wide_to_narrow(entry_name.data(), static_cast<std::int32_t>(entry_name.size()),
                               narrow)) {
        add_error(u"ZipWriter - can't store the name '" + entry_name + u"'");
        return nullptr;
    }
    zip_fileinfo info{};
    info.tmz_date = time;
    info.internal_fa = internal_attributes;
    info.external_fa = attributes;
    // The entry has no extra fields, the entry comment "no comment", and deflate at the default
    // level.
    if (zipOpenNewFileInZip(archive_, narrow.c_str(), &info, nullptr, 0, nullptr, 0, "no comment",
                            Z_DEFLATED, Z_DEFAULT_COMPRESSION) != ZIP_OK) {
        add_error(u"ZipWriter - can't add '" + entry_name + u"' to the archive '" + path_ + u"'");
        return nullptr;
    }
    // The stream is created only after minizip has accepted the entry.
    stream_ = std::make_unique<ZipStream>(*this);
    return stream_.get();
}

// The folder's own entry is named after the archive folder, so it names the folder that the
// file entries are stored in.
bool ZipWriter::write_folder_entry(const std::u16string& local_path,
                                   const std::u16string& archive_folder)
{
    // Files at the archive's root have no folder entry.
    if (archive_folder.empty())
        return true;
    auto written = [&](const std::u16string& folder) {
        return os::paths_equal(folder, archive_folder);
    };
    // The `paths_equal` check keeps two spellings of the same folder from each getting their own
    // entry.
    if (std::any_of(folders_.begin(), folders_.end(), written))
        return true;
    std::u16string local_folder = os::get_folder(local_path);
    FileInfo info(local_folder);
    // For example, "today\" becomes "today/": one trailing separator is stripped, then a single
    // "/" is appended.
    std::u16string name =
        os::to_forward_slashes(os::strip_trailing_separator(archive_folder)) + u"/";
    // The directory bit is forced even when the local folder is missing and `attributes_of` gives
    // 0.
    uLong attributes = attributes_of(info) | FileInfo::attribute_directory;
    if (open_entry(name, attributes, zip_time(info)) == nullptr || !close_stream()) {
        return false;
    }
    folders_.push_back(archive_folder);
    return true;
}

// A file that cannot be read whole fails the archive: an archive missing a file's bytes must
// never pass for complete.
bool ZipWriter::copy_file(const std::u16string& local_path, ZipStream& stream)
{
    // A folder's entry holds no bytes.
    if (FileInfo(local_path).is_folder())
        return true;
    os::File file(local_path, os::File::open_read);
    std::vector<char> chunk(write_chunk);
    std::int32_t got = 0;
    while ((got = file.read(chunk.data(), write_chunk)) > 0) {
        if (stream.write(chunk.data(), got) != got)
            return false;
    }
    // The read counts as whole only when it ended at the file's size without error; an early end
    // or a read error fails the copy.
    if (!file.failed() && file.position() == file.size())
        return true;
    add_error(u"ZipWriter - can't read '" + local_path + u"'");
    return false;
}

bool ZipWriter::finish_archive()
{
    // An entry still open is closed before the central directory is written.
    if (stream_ != nullptr)
        close_stream();
    int status = zipClose(archive_, "comment");
    // Nulling `archive_` makes `ZipStream::write` and `open_entry` refuse from here on.
    archive_ = nullptr;
    if (status != ZIP_OK)
        add_error(u"ZipWriter - can't complete the archive '" + path_ + u"'");
    // The replace happens only if no error was recorded at any point in the writer's life.
    if (!failed() && os::replace_file(temporary_, path_))
        return true;
    // When an earlier error was already recorded, no second message is added.
    if (!failed())
        add_error(u"ZipWriter - can't put the archive in place of '" + path_ + u"'");
    // The temporary file is removed on every failure path.
    os::delete_file(temporary_);
    return false;
}
