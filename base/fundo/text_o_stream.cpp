/*
 * Turns strings, characters and numbers into wide text and hands each to the stream's write in a
 * single call, as the header's contract asks. Narrow text goes through append_narrow or
 * wide_string, and numbers through the format_* helpers and their wide() text. The named
 * stream_put_* functions and the operator<< overloads share these paths, several operators simply
 * forwarding to them.
 */
#include "base/fundo/text_o_stream.h"

#include "base/fundo/text.h"

namespace fundo {
namespace {

// Writes the whole string in one write call; an empty string still makes a call with begin equal
// to end.
TextOStream& put(TextOStream& stream, const std::u16string& text)
{
    stream.write(text.data(), text.data() + text.size());
    return stream;
}

} // namespace

TextOStream& stream_put_text(TextOStream& stream, const char16_t* text)
{
    // The range of text's characters from make_range_wide goes to write unchanged, in one call.
    WideRange range = make_range_wide(text);
    stream.write(range.begin(), range.end());
    return stream;
}

TextOStream& stream_put_string(TextOStream& stream, std::u16string text)
{
    return put(stream, text);
}

TextOStream& stream_put_narrow(TextOStream& stream, const char* text)
{
    // The narrow text is appended to an empty wide string, and the string append_narrow returns is
    // what gets written.
    std::u16string wide;
    return put(stream, append_narrow(wide, text));
}

TextOStream& stream_put_int(TextOStream& stream, int value)
{
    return put(stream, format_int(value).wide());
}

TextOStream& stream_put_double(TextOStream& stream, double value)
{
    return put(stream, format_double(value).wide());
}

TextOStream& operator<<(TextOStream& stream, const char16_t* text)
{
    return stream_put_text(stream, text);
}

TextOStream& operator<<(TextOStream& stream, const std::u16string& text)
{
    return put(stream, text);
}

TextOStream& operator<<(TextOStream& stream, std::u16string_view text)
{
    // A view carries its size, so it goes through the base class's view overload rather than a
    // null-terminated path.
    stream.write(text);
    return stream;
}

TextOStream& operator<<(TextOStream& stream, char16_t character)
{
    // One UTF-16 unit is written as the one-element range [&character, &character + 1).
    stream.write(&character, &character + 1);
    return stream;
}

TextOStream& operator<<(TextOStream& stream, char character)
{
    // The char becomes a one-character narrow string, so it converts like any other narrow text.
    return put(stream, wide_string(std::string(1, character)));
}

TextOStream& operator<<(TextOStream& stream, const char* text)
{
    return stream_put_narrow(stream, text);
}

TextOStream& operator<<(TextOStream& stream, const std::string& text)
{
    return put(stream, wide_string(text));
}

TextOStream& operator<<(TextOStream& stream, int value)
{
    return stream_put_int(stream, value);
}

// The unsigned and wider integer overloads have no stream_put_* counterpart and format directly.
TextOStream& operator<<(TextOStream& stream, unsigned value)
{
    return put(stream, format_unsigned(value).wide());
}

TextOStream& operator<<(TextOStream& stream, long value)
{
    return put(stream, format_long(value).wide());
}

TextOStream& operator<<(TextOStream& stream, unsigned long value)
{
    return put(stream, format_unsigned_long(value).wide());
}

TextOStream& operator<<(TextOStream& stream, long long value)
{
    return put(stream, format_long_long(value).wide());
}

TextOStream& operator<<(TextOStream& stream, unsigned long long value)
{
    return put(stream, format_unsigned_long_long(value).wide());
}

TextOStream& operator<<(TextOStream& stream, double value)
{
    return stream_put_double(stream, value);
}

} // namespace fundo
