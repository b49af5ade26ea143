#pragma once

#include "base/fundo/text_o_stream.h"

#include <memory>
#include <string>

namespace os {

class File;

// A text stream into a new UTF-16LE file. Construction creates the file afresh (an existing
// one is emptied) and writes the byte-order mark FF FE; when the file cannot be opened, every
// later write silently writes nothing.
class TextOStreamFile : public fundo::TextOStream {
public:
    // `path` may begin with a path macro ("%app_full_name%.txt").
    explicit TextOStreamFile(const std::u16string& path);
    ~TextOStreamFile() override;
    TextOStreamFile(const TextOStreamFile&) = delete;
    TextOStreamFile& operator=(const TextOStreamFile&) = delete;

    using fundo::TextOStream::write;

    // Writes the characters as UTF-16 little-endian code units in one file write.
    void write(const char16_t* begin, const char16_t* end) override;
    // Pushes the written data to the device.
    void flush() override;

protected:
    // Creates the file at path afresh (an existing one is emptied) with its byte-order mark, in
    // place of the file written so far.
    void open(const std::u16string& path);
    // Closes the file; later writes and flushes do nothing.
    void close();

private:
    std::unique_ptr<File> file_;
};

} // namespace os
