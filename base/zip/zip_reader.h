#pragma once

// Reads the entries of a zip archive (a KMZ archive): one entry at a time is open and read
// through the reader interface, deflated or stored.
//
// Nothing in the archive is trusted: an entry whose sizes do not fit the archive file, that is
// larger than max_member_size, that is encrypted or uses another method than store or deflate
// is refused; the data of an entry is checked against its size and CRC-32 as it is read, and
// damage fails the reader (see fundo::ErrorBase) with a text naming the entry, so a caller that
// copies an entry and then tests `failed()` never keeps damaged bytes. Entry names are read
// whole and end at their first NUL byte; names flagged as UTF-8 are read as UTF-8, others
// through the ANSI code page.
//
//   ZipReader zip(u"%my_documents%/Marvento/2009-01-05.kmz");
//   for (const std::u16string& name : zip.get_file_names()) ...
//   zip.extract(u"today/track.0", u"%app_path%/tracks/imported");

#include <cstdint>
#include <string>
#include <vector>

#include <minizip/unzip.h>

#include "base/fundo/nocopy.h"
#include "base/fundo/resource_reader.h"
#include "base/zip/zip_entry_info.h"

class ZipReader : public fundo::ResourceReader, fundo::Nocopy {
public:
    // The largest entry this reader opens (bytes of uncompressed data).
    static constexpr std::int32_t max_member_size = 256 * 1024 * 1024;

    // Opens the archive at path (its leading path macro expanded). An archive that cannot be
    // opened records "ZipReader - can't open archive '<path>'"; it then lists and opens nothing.
    explicit ZipReader(const std::u16string& path);
    ~ZipReader() override;

    // True while the archive is open.
    bool is_open() const { return archive_ != nullptr; }

    // Closes the entry that is open, then opens the first entry whose name equals name exactly
    // (case and separators as stored). False when none matches, when the entry is refused (an
    // error is then recorded) or when the reader has failed.
    bool open_file(const std::u16string& name);

    // The names of all entries, in archive order (folder entries end in "/").
    std::vector<std::u16string> get_file_names();

    // The names and sizes of all entries, in archive order, as their headers state them (the
    // data of an entry is held to them when it is read). A directory that cannot be read to its
    // end records "ZipReader - can't list the entries of the archive" and gives the entries
    // before the damage.
    std::vector<ZipEntryInfo> get_file_infos();

    // Extracts the entry called name into folder under the last component of its name (after its
    // last "/" or "\"): written to a temporary file, checked whole, then put in place of a file of
    // that name. Refuses a name whose last component is empty, "." or ".." (logged). True when
    // the file is in place; false leaves the folder as it was.
    bool extract(const std::u16string& name, const std::u16string& folder);

    // With an entry open: the next bytes of its data (0 at its end); negative when the data is
    // damaged (the error is then recorded). Without an open entry: 0.
    std::int32_t read(void* buffer, std::int32_t count) override;

    // Reads and discards count bytes of the open entry; the bytes passed, or the negative result
    // of a read of damaged data.
    std::int32_t skip(std::int32_t count) override;

    // The open entry's uncompressed size; 0 without one.
    std::int32_t size() override;

    // Deflated data cannot be sought: always false.
    bool set_position(std::int32_t offset) override;

    // The offset of the next byte of the open entry's data; 0 without one.
    std::int32_t position() override;

private:
    bool list_entries(std::vector<ZipEntryInfo>& entries);
    bool read_entry_name(unz_file_info& info, std::u16string& name);
    bool admit_entry(const unz_file_info& info, const std::u16string& name);
    bool finish_entry();
    void close_entry();
    bool copy_entry_to(const std::u16string& path);

    unzFile archive_ = nullptr;
    std::int64_t archive_size_ = 0;
    bool entry_open_ = false;
    unz_file_info entry_{};
    std::u16string entry_name_;
    std::uint32_t crc_ = 0;
    std::int64_t delivered_ = 0;
};
