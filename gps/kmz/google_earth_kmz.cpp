/*
 * A thin wrapper over one zip archive that holds either a ZipReader or a ZipWriter, chosen by the
 * constructor's mode. Every write method checks writer_ and every read method checks reader_, so a
 * call meant for the other mode returns false, nothing or an empty result instead of acting.
 * failed and errors look at whichever object exists and fall back to a message of their own when
 * neither does.
 */
#include "gps/kmz/google_earth_kmz.h"

#include "base/zip/zip_reader.h"
#include "base/zip/zip_writer.h"

namespace gps {

// At most one of reader_ and writer_ is created, so is_reading and is_writing never both return
// true; any other mode leaves both null.
GoogleEarthKMZ::GoogleEarthKMZ(const std::u16string& path, int mode) : path_(path)
{
    if (mode == read_mode) {
        reader_ = std::make_unique<ZipReader>(path);
    } else if (mode == write_mode) {
        writer_ = std::make_unique<ZipWriter>(path);
    }
}

GoogleEarthKMZ::~GoogleEarthKMZ()
{
    // Completes a write in progress; in read mode or with no archive, close only returns false.
    close();
}

bool GoogleEarthKMZ::add_file(const std::u16string& local_path,
                              const std::u16string& archive_folder)
{
    return writer_ != nullptr && writer_->add_file(local_path, archive_folder);
}

bool GoogleEarthKMZ::add_bytes(const std::u16string& entry_name, std::string_view bytes)
{
    return writer_ != nullptr && writer_->add_bytes(entry_name, bytes);
}

void GoogleEarthKMZ::abandon(const std::u16string& reason)
{
    if (writer_ != nullptr) {
        writer_->add_error(reason);
    }
}

bool GoogleEarthKMZ::close()
{
    // Also false when neither mode was opened, because writer_ is null.
    return writer_ != nullptr && writer_->close();
}

std::vector<std::u16string> GoogleEarthKMZ::list()
{
    if (reader_ == nullptr) {
        return {};
    }
    return reader_->get_file_names();
}

std::vector<ZipEntryInfo> GoogleEarthKMZ::entries()
{
    if (reader_ == nullptr) {
        return {};
    }
    return reader_->get_file_infos();
}

bool GoogleEarthKMZ::extract(const std::u16string& name, const std::u16string& folder)
{
    return reader_ != nullptr && reader_->extract(name, folder);
}

std::string GoogleEarthKMZ::read_start(const std::u16string& name, std::int32_t count)
{
    if (reader_ == nullptr || count <= 0 || !reader_->open_file(name))
        return {};
    // The buffer starts at the full requested size and is trimmed to what was actually read.
    std::string bytes(static_cast<std::size_t>(count), '\0');
    std::int32_t got = 0;
    // part starts at 1 only so that the loop runs at least once. A read of 0 ends it early; for
    // example, count 100 on a 40-byte entry reads 40, then 0, and returns 40 bytes.
    for (std::int32_t part = 1; got < count && part > 0; got += part) {
        part = reader_->read(bytes.data() + got, count - got);
        // A read error discards everything read so far rather than returning a partial prefix.
        if (part < 0)
            return {};
    }
    bytes.resize(static_cast<std::size_t>(got));
    return bytes;
}

bool GoogleEarthKMZ::failed() const
{
    if (reader_ != nullptr) {
        // An archive that is not open counts as failed even when no error was recorded.
        return reader_->failed() || !reader_->is_open();
    }
    // Neither mode opened also counts as failed.
    return writer_ == nullptr || writer_->failed();
}

std::vector<std::u16string> GoogleEarthKMZ::errors() const
{
    if (reader_ != nullptr) {
        return reader_->errors();
    }
    if (writer_ != nullptr) {
        return writer_->errors();
    }
    // Only reached when neither mode was opened, so the message comes from this class.
    return {u"GoogleEarthKMZ - no archive opened for '" + path_ + u"'"};
}

} // namespace gps
