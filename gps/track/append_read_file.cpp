/*
 * Keeps size_ as file bytes plus buffered bytes, so file_length() is size_ minus buffered_ and
 * never a query of the file. Reads serve the file part through os::File and the tail straight from
 * the buffer. Writes only fill the buffer and spill it through write_buffer when it is full.
 * sync_file asks the device only when unsynced_ shows that a write or cut reached the file since
 * the last confirmed flush.
 */
#include "gps/track/append_read_file.h"

#include <algorithm>
#include <cstring>

AppendReadFile::AppendReadFile(const std::u16string& path, std::int32_t capacity)
    : file_(path, os::File::open_read_write_else_read, os::File::Links::refuse),
      capacity_(std::max<std::int32_t>(capacity, 1)),
      buffer_(fundo::SharedBuffer::with_size(capacity_))
{
    if (file_.failed())
        return;
    size_ = file_.length();
    // A negative length means os::File could not give the size; recording the error fails the
    // object, so nothing is written into a file of unknown size.
    if (size_ < 0) {
        size_ = 0;
        file_.add_error(u"AppendReadFile - can't read the size of '" + path + u"'");
    }
}

AppendReadFile::~AppendReadFile()
{
    flush();
}

std::int32_t AppendReadFile::read(void* destination, std::int32_t count)
{
    // A position left negative or past the end by skip reads nothing.
    if (failed() || count <= 0 || position_ < 0 || position_ >= size_) {
        return 0;
    }
    auto* out = static_cast<std::uint8_t*>(destination);
    std::int32_t got = 0;
    // Example: a 100-byte file, 20 buffered, position 90, count 25: 10 bytes come from the file,
    // then position 100 reaches the buffer and 15 come from buffer offset 0.
    if (position_ < file_length()) {
        const auto k =
            static_cast<std::int32_t>(std::min<std::int64_t>(file_length() - position_, count));
        if (!file_.move_to(position_)) {
            return 0;
        }
        got = std::max<std::int32_t>(file_.read(out, k), 0);
        position_ += got;
        // A short file read ends here, so buffer bytes are never placed after a gap.
        if (got < k) {
            return got;
        }
    }
    if (got < count && position_ >= file_length()) {
        const auto k =
            static_cast<std::int32_t>(std::min<std::int64_t>(count - got, size_ - position_));
        std::memcpy(out + got, buffer_.bytes() + (position_ - file_length()),
                    static_cast<std::size_t>(k));
        position_ += k;
        got += k;
    }
    return got;
}

std::int32_t AppendReadFile::write(const void* data, std::int32_t count)
{
    if (failed() || count <= 0 || !writable()) {
        return 0;
    }
    const auto* in = static_cast<const std::uint8_t*>(data);
    std::int32_t written = 0;
    while (written < count) {
        // Example: capacity 32768, 100 buffered, count 40000: 32668 bytes fill the buffer, it is
        // written, then the other 7332 are buffered.
        const std::int32_t chunk = std::min(count - written, capacity_ - buffered_);
        std::memcpy(buffer_.data() + buffered_, in + written, static_cast<std::size_t>(chunk));
        buffered_ += chunk;
        size_ += chunk;
        written += chunk;
        if (buffered_ == capacity_) {
            const std::int32_t taken = write_buffer();
            sync_file();
            // When the file took nothing, the next chunk would be 0 and the loop would never end.
            if (taken != capacity_) {
                break;
            }
        }
    }
    // A write appends whatever the position was, so the position follows the new end.
    position_ = size_;
    return written;
}

std::int32_t AppendReadFile::skip(std::int32_t count)
{
    if (failed()) {
        return 0;
    }
    // No bounds test here; read treats an out-of-range position as the end.
    position_ += count;
    return count;
}

std::int64_t AppendReadFile::size() const
{
    return failed() ? 0 : size_;
}

bool AppendReadFile::set_position(std::int64_t offset)
{
    if (failed() || offset < 0 || offset > size_) {
        return false;
    }
    position_ = offset;
    return true;
}

std::int64_t AppendReadFile::position() const
{
    return failed() ? 0 : position_;
}

std::int64_t AppendReadFile::data_end()
{
    return failed() ? -1 : file_.data_end();
}

bool AppendReadFile::flush()
{
    if (failed()) {
        return false;
    }
    if (buffered_ > 0) {
        write_buffer();
    }
    // Runs even with nothing buffered, so bytes an earlier write put in the file but the device
    // did not confirm are pushed again.
    const bool synced = sync_file();
    return synced && buffered_ == 0;
}

bool AppendReadFile::truncate(std::int64_t n)
{
    if (failed() || n < 0 || n > size_) {
        return false;
    }
    if (n == size_) {
        return true;
    }
    position_ = 0;
    // A cut inside the buffer: a 100-byte file with 20 buffered cut to 110 keeps 10 buffered and
    // leaves the file as it is.
    if (n >= file_length()) {
        // Only buffered bytes go: the file itself keeps its length.
        buffered_ = static_cast<std::int32_t>(n - file_length());
        size_ = n;
        return true;
    }
    if (!file_.cut_to(n)) {
        return false;
    }
    buffered_ = 0;
    // The size is read back after the cut, so a cut that left another length returns false.
    size_ = std::max<std::int64_t>(file_.length(), 0);
    unsynced_ = true;
    return size_ == n;
}

std::int32_t AppendReadFile::write_buffer()
{
    if (!file_.move_to(file_length())) {
        return 0;
    }
    const std::int32_t taken = std::clamp(file_.write(buffer_.bytes(), buffered_), 0, buffered_);
    if (taken > 0) {
        unsynced_ = true;
        std::uint8_t* bytes = buffer_.data();
        // Taken bytes leave the front, and the rest move down so buffer offset 0 stays at
        // file_length().
        std::memmove(bytes, bytes + taken, static_cast<std::size_t>(buffered_ - taken));
        buffered_ -= taken;
    }
    return taken;
}

bool AppendReadFile::sync_file()
{
    // Nothing reached the file since the last confirmed flush, so the device is not asked again.
    if (!unsynced_) {
        return true;
    }
    if (!file_.flush()) {
        return false;
    }
    unsynced_ = false;
    return true;
}
