#pragma once

// A byte stream on a file: the one way the program reads and writes files.
//
//   os::File file(u"%app_path%/Settings.xml", os::File::open_read);
//   std::int32_t got = file.read(buffer, sizeof buffer);
//   if (file.failed()) ...   // "can't open file '%app_path%/Settings.xml'"
//
// The path's leading macro is expanded (base/os/path.h). A file that cannot be opened is not
// fatal: the object exists, failed, and its error list holds "can't open file '" + the path as
// passed + "'". Like every stream (fundo::ErrorBase), a failed file returns 0 or false from every
// operation without touching the file. A failed read, write or seek of an open file returns 0
// (false) but records nothing, so the caller may retry.
//
// Reads and writes move as many bytes as asked for, looping over partial transfers; a read
// returns fewer only at the end of the file. The stream's sizes and positions are 32-bit: a size
// or position that cannot be read, or lies past 2^31 - 1 (a file larger than 2 GiB), fails the
// file, which then reports 0 and touches nothing more. Files that may grow past that (a track's
// level) are read and written through length, move_to and cut_to, which take any size.
//
// Used by one thread at a time. Not copyable.

#include <cstdint>
#include <string>

#include "base/fundo/inplace_impl.h"
#include "base/fundo/resource_reader_writer_base.h"

namespace os {

struct FileImpl;

class File : public fundo::ResourceReaderWriterBase {
public:
    // Open modes.
    static constexpr int open_read = 0;       // read an existing file
    static constexpr int open_create = 1;     // write a new file; an existing one is emptied
    static constexpr int open_append = 2;     // write, creating the file when missing; starts at
                                              // the end
    static constexpr int open_read_write = 3; // read and write, creating the file when missing
                                              // (any value other than 0, 1, 2 and 4 means this)
    static constexpr int open_read_write_else_read = 4; // the same, or only read when the file
                                                        // or its volume refuses writing

    // Whether the file may be reached through a symbolic link that the path names.
    enum class Links { follow, refuse };

    // With Links::refuse a path that is a link fails the file: nothing is read or written
    // through it.
    File(const std::u16string& path, int mode, Links links = Links::follow);
    ~File() override; // closes the file
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Up to count bytes into buffer; the bytes read, fewer only at the end of the file; 0 when
    // count is 0 or not positive, at the end, or on failure.
    std::int32_t read(void* buffer, std::int32_t count) override;

    // count bytes; the bytes written (fewer when the device refuses the rest, e.g. it is full).
    std::int32_t write(const void* bytes, std::int32_t count) override;

    // Moves the position by count bytes (negative moves back); returns how far it moved, 0 when
    // the move fails.
    std::int32_t skip(std::int32_t count) override;

    // The file's size in bytes (0, the file failed, when it cannot be read or held in 32 bits).
    std::int32_t size() override;

    // Moves to offset bytes from the start; true on success (false for a negative offset).
    bool set_position(std::int32_t offset) override;

    // The offset from the start (0, the file failed, when it cannot be read or held in 32 bits).
    std::int32_t position() override;

    // Moves to offset from the start and ends the file there; true on success.
    bool truncate(std::int32_t offset);

    // The size in bytes however large, and the offset just past the last byte that is not zero
    // (0 for a file of zeros, found back from the end, over the holes the file system keeps);
    // -1 when it cannot be read. Neither fails the file; the position is left anywhere.
    std::int64_t length();
    std::int64_t data_end();
    // Moves to offset bytes from the start, however far; true on success (false for a negative
    // offset). Never fails the file.
    bool move_to(std::int64_t offset);
    // Ends the file at length bytes, however large; true on success. Never fails the file.
    bool cut_to(std::int64_t length);

    // Pushes what was written through to the device; true on success.
    bool flush();

    // The file is open and takes writes (not one of open_read_write_else_read opened to read).
    bool writable() const;

    // The whole file at path into bytes; false when it cannot be opened or read whole.
    static bool read_whole(const std::u16string& path, std::string& bytes);

private:
    bool usable() const;
    std::int32_t checked_count(std::int64_t value, const char16_t* what);

    fundo::InplaceImpl<FileImpl, 8, 8> impl_;
};

} // namespace os
