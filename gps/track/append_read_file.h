#pragma once

// A file that only grows at its end, with an in-memory buffer of its newest bytes: appending a
// small record costs no file access until the buffer is full, and reads see the file and the
// unwritten buffer as one continuous stream. The file behind each level of a stored track.
//
//   AppendReadFile level(u"%app_path%/tracks/today/track.0", 32768);
//   level.write(record, 32);          // buffered
//   level.set_position(0);
//   level.read(out, 32);              // file bytes, then buffered bytes
//   if (!level.flush()) ...           // not on the disk yet; the bytes stay buffered
//
// Invariant between calls: file length = size() - buffered(), 0 <= buffered() <= capacity().
// The buffer holds capacity() bytes only after the file refused a write; the next write or
// flush tries again. A failed file write or flush is reported by the return value and never
// makes the object fail for good: the unwritten bytes stay buffered and are retried. A file that
// cannot be opened fails the object as every stream does (errors(), every operation returns 0).
//
// Sizes and positions are 64-bit, so a level grows as far as the volume lets a file grow: the
// stream interface's 32-bit offsets would end it at 2 GiB. Counts of one read or write stay
// 32-bit. A file whose size cannot be read fails the object at once, so nothing is written
// into it.

#include <cstdint>
#include <string>
#include <vector>

#include "base/fundo/shared_buffer.h"
#include "base/os/file.h"

class AppendReadFile {
public:
    // Opens (creating when missing) the path for reading and writing, or for reading alone when
    // the file or its volume refuses writing (writable() false: every write takes nothing, so
    // what the file holds can still be read); size() is the file's size, the position 0,
    // nothing buffered. A capacity below 1 counts as 1. A file whose size
    // os::File cannot give fails the object, and so does a path that is a symbolic link: what
    // it points to is never read or written.
    AppendReadFile(const std::u16string& path, std::int32_t capacity);
    // Flushes, then closes the file.
    ~AppendReadFile();
    AppendReadFile(const AppendReadFile&) = delete;
    AppendReadFile& operator=(const AppendReadFile&) = delete;

    // Whether the file could not be opened; the texts say why.
    bool failed() const { return file_.failed(); }
    const std::vector<std::u16string>& errors() const { return file_.errors(); }
    // Whether writes reach the file: false when it was opened for reading alone.
    bool writable() const { return file_.writable(); }

    // Reads up to count bytes from the position: file bytes first, then buffered ones.
    std::int32_t read(void* destination, std::int32_t count);
    // Appends count bytes at the end, whatever the position; afterwards the position is at the
    // end. A full buffer is written to the file (and the file flushed); when the file refuses
    // part of it, the write stops and returns the bytes taken so far (those stay buffered).
    std::int32_t write(const void* data, std::int32_t count);
    // Moves the position by count without any test (a position outside the stream reads
    // nothing); returns count.
    std::int32_t skip(std::int32_t count);
    // The logical size: file bytes plus buffered bytes.
    std::int64_t size() const;
    // 0 <= offset <= size(): moves there, true; otherwise false and the position stays.
    bool set_position(std::int64_t offset);
    std::int64_t position() const;
    // The offset just past the last byte of the file that is not zero, found back from the end
    // over the holes the file system keeps (buffered bytes are not looked at); -1 when it
    // cannot be read. The position stays.
    std::int64_t data_end();

    // Writes every buffered byte to the end of the file and pushes the file to the device.
    // True when nothing is left buffered and the device took it; false leaves what was not
    // written buffered, and a later flush or write retries it.
    bool flush();
    // Cuts the stream to n bytes (0 <= n <= size()); true when size() is then n. n == size()
    // changes nothing; otherwise the position becomes 0.
    bool truncate(std::int64_t n);

    // Bytes appended but not yet in the file.
    std::int32_t buffered() const { return buffered_; }
    std::int32_t capacity() const { return capacity_; }

private:
    std::int64_t file_length() const { return size_ - buffered_; }
    // Writes the buffer to the end of the file; returns the bytes the file took (those leave
    // the buffer).
    std::int32_t write_buffer();
    bool sync_file();

    os::File file_;
    std::int64_t size_ = 0;
    std::int64_t position_ = 0;
    std::int32_t buffered_ = 0;
    std::int32_t capacity_;
    fundo::SharedBuffer buffer_;
    bool unsynced_ = false; // bytes reached the file but the device has not confirmed them
};
