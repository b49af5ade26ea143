#pragma once

// Writes a zip archive (a KMZ archive) of deflated entries. The archive is built under a
// temporary name beside its path and put in place of any file of that name only by `close`,
// once it is complete: a failure on the way (a folder that cannot be written, a full disk, a
// local file that cannot be read) leaves the old archive as it was, is recorded in the error
// list (see fundo::ErrorBase) and makes `close` return false.
//
//   ZipWriter zip(u"%my_documents%/Marvento/2009-01-05.kmz");
//   zip.add_file(u"%app_path%/tracks/today/track.0", u"today");   // "today/", "today/track.0"
//   zip.add_bytes(u"Doc.kml", kml_text);                          // "Doc.kml"
//   if (!zip.close()) ...   // nothing was replaced
//
// Entry names are stored in the ANSI code page; a name that has no 8-bit form fails the writer.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <minizip/zip.h>

#include "base/fundo/nocopy.h"
#include "base/fundo/resource_writer.h"

class ZipWriter : public fundo::ResourceWriter, fundo::Nocopy {
public:
    // The writer of one open entry; its bytes are deflated into the archive. Errors land in the
    // owning writer's list.
    class ZipStream : public fundo::StreamWriter, fundo::Nocopy {
    public:
        explicit ZipStream(ZipWriter& owner);

        void add_error(const std::u16string& text) override;

        // count bytes into the entry; count on success, 0 when the writer has failed.
        std::int32_t write(const void* bytes, std::int32_t count) override;

    private:
        ZipWriter& owner_;
    };

    // Starts the archive for path (its leading path macro expanded) under the temporary name. A
    // temporary file that cannot be created records "ZipWriter - can't create archive '<path>'".
    explicit ZipWriter(const std::u16string& path);

    // Completes the archive with `close` when that was not done.
    ~ZipWriter() override;

    // Opens the entry for the file at local_path: the archive folder joined with the file's name,
    // with "/" separators, and a final "/" when local_path is a folder. Returns the stream, owned
    // by this writer, or null: when a stream is open already (logged "ZipWriter - can't open
    // second stream\n") or the entry cannot be opened (an error is recorded).
    ZipStream* open_stream(const std::u16string& local_path, const std::u16string& archive_folder);

    // Closes the open entry and frees its stream; false when the archive reports an error.
    bool close_stream();

    // Adds the file at local_path under archive_folder ("" for the archive's root), writing the
    // folder's own entry (archive_folder + "/") first unless it was written already. True when
    // the file's entry was written whole.
    bool add_file(const std::u16string& local_path, const std::u16string& archive_folder);

    // Adds an entry named entry_name ("/" separators, no folder entry is written for it) holding
    // the bytes, stamped with the time it is written. True when the entry was written whole.
    bool add_bytes(const std::u16string& entry_name, std::string_view bytes);

    // Completes the archive (the central directory with the comment "comment"), then puts it in
    // place of the file at the path. True when the archive is complete and in place; false
    // leaves the file at the path untouched and removes the temporary one. Later calls return
    // the same answer and write nothing.
    bool close();

    // Bytes reach the archive only through a ZipStream: writing here is a programming error
    // (fatal).
    std::int32_t write(const void* bytes, std::int32_t count) override;

    std::int32_t size() override { return 0; }
    bool set_position(std::int32_t offset) override { return false; }
    std::int32_t position() override { return 0; }

private:
    ZipStream* open_entry(const std::u16string& entry_name, uLong attributes, const tm_zip& time);
    bool write_folder_entry(const std::u16string& local_path, const std::u16string& archive_folder);
    bool copy_file(const std::u16string& local_path, ZipStream& stream);
    bool finish_archive();

    std::u16string path_;
    std::u16string temporary_;
    zipFile archive_ = nullptr;
    std::vector<std::u16string> folders_;
    std::unique_ptr<ZipStream> stream_;
    bool closed_ = false;
    bool complete_ = false;
};
