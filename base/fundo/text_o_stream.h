#pragma once

// The abstract text sink through which every log line is written. Each output operation turns
// its argument into one wide text and hands it to `write` in one call, so that a sink that locks
// around `write` never interleaves the pieces of two threads' texts mid-piece. No operation adds
// a line end: callers end lines with u"\n" and call `flush` where a line must reach the file.
//
//   os::log() << u"x=" << 5 << u"\n";

#include <string>
#include <string_view>

namespace fundo {

class TextOStream {
public:
    virtual ~TextOStream() = default;

    // Takes the characters [begin, end).
    virtual void write(const char16_t* begin, const char16_t* end) = 0;

    // Pushes what was written so far to its destination.
    virtual void flush() = 0;

    // True for a stream that keeps nothing, so that a caller on a hot path can skip formatting
    // a line nobody will read.
    virtual bool discards() const { return false; }

    void write(std::u16string_view text) { write(text.data(), text.data() + text.size()); }
};

TextOStream& stream_put_text(TextOStream& stream, const char16_t* text);  // unchanged
TextOStream& stream_put_string(TextOStream& stream, std::u16string text); // unchanged
TextOStream& stream_put_narrow(TextOStream& stream, const char* text);    // via the ANSI code page
TextOStream& stream_put_int(TextOStream& stream, int value);              // "%d"
TextOStream& stream_put_double(TextOStream& stream, double value);        // "%f", e.g. 1.500000

TextOStream& operator<<(TextOStream& stream, const char16_t* text);
TextOStream& operator<<(TextOStream& stream, const std::u16string& text);
TextOStream& operator<<(TextOStream& stream, std::u16string_view text);
TextOStream& operator<<(TextOStream& stream, char16_t character);
TextOStream& operator<<(TextOStream& stream, char character); // via the ANSI code page
TextOStream& operator<<(TextOStream& stream, const char* text);
TextOStream& operator<<(TextOStream& stream, const std::string& text);
TextOStream& operator<<(TextOStream& stream, int value);
TextOStream& operator<<(TextOStream& stream, unsigned value);
TextOStream& operator<<(TextOStream& stream, long value);
TextOStream& operator<<(TextOStream& stream, unsigned long value);
TextOStream& operator<<(TextOStream& stream, long long value);
TextOStream& operator<<(TextOStream& stream, unsigned long long value);
TextOStream& operator<<(TextOStream& stream, double value);

} // namespace fundo
