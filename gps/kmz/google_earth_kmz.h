#pragma once

// A KMZ archive, opened either to read entries back or to write a new archive.
//
//   gps::GoogleEarthKMZ kmz(u"%my_documents%/Marvento/2009-01-05.kmz",
//   gps::GoogleEarthKMZ::read_mode); for (const std::u16string& name : kmz.list())
//   kmz.extract(name, u"%app_path%/tracks/imported");
//
// Writing goes to a temporary archive that replaces the file at the path only once it is
// complete (`close`); a failure leaves the old file as it was. Reading trusts nothing in the
// archive: entry data is checked against its CRC and size, oversized entries are refused, and an
// entry is extracted only under the last component of its name (after "/" or "\"), never "",
// "." or "..", so it cannot land outside the destination folder. A damaged archive fails the
// object (`failed`, `errors`), and it reads nothing more.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/fundo/nocopy.h"
#include "base/zip/zip_entry_info.h"

class ZipReader;
class ZipWriter;

namespace gps {

class GoogleEarthKMZ : fundo::Nocopy {
public:
    static constexpr int read_mode = 0;
    static constexpr int write_mode = 1;

    // read_mode opens the archive at path for reading, write_mode starts a new one for it; any
    // other mode opens nothing.
    GoogleEarthKMZ(const std::u16string& path, int mode);
    // Completes an archive being written (as `close`).
    virtual ~GoogleEarthKMZ();

    const std::u16string& path() const { return path_; }
    bool is_reading() const { return reader_ != nullptr; }
    bool is_writing() const { return writer_ != nullptr; }

    // Write mode: stores the file at local_path under archive_folder ("" for the root) by its
    // own file name. False in read mode or when the file could not be stored whole.
    bool add_file(const std::u16string& local_path, const std::u16string& archive_folder);

    // Write mode: stores the bytes as the entry entry_name. False in read mode or when the
    // entry could not be written whole.
    bool add_bytes(const std::u16string& entry_name, std::string_view bytes);

    // Write mode: the archive will not replace the file at the path; reason is recorded.
    void abandon(const std::u16string& reason);

    // Write mode: completes the archive and puts it in place; true when it is. Later calls give
    // the same answer. False in read mode.
    bool close();

    // Read mode: the names of all entries in archive order; otherwise empty.
    std::vector<std::u16string> list();

    // Read mode: every entry's name and sizes, as stated by the archive, in archive order; a
    // directory damaged on the way fails the object. Otherwise empty.
    std::vector<ZipEntryInfo> entries();

    // Read mode: extracts the entry named exactly name into folder, under the last component
    // of its name, replacing a file of that name only once the entry was read whole and
    // checked. False when the entry is missing, refused or damaged (the folder is unchanged).
    bool extract(const std::u16string& name, const std::u16string& folder);

    // Read mode: the first count bytes of the entry named exactly name (fewer when it is
    // shorter); empty when it is missing, refused or damaged so far.
    std::string read_start(const std::u16string& name, std::int32_t count);

    // True once the archive could not be opened, read or written; errors() says why.
    bool failed() const;
    std::vector<std::u16string> errors() const;

private:
    std::u16string path_;
    std::unique_ptr<ZipReader> reader_;
    std::unique_ptr<ZipWriter> writer_;
};

} // namespace gps
