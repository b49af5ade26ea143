/*
 * Reads and writes little-endian integers of 1 to 4 octets through the reader and writer
 * interfaces, recording a short transfer as an error on the stream instead of throwing.
 */
#include "base/fundo/stream_integer.h"

#include <cstdint>

#include "base/fatal/gluck.h"

namespace Stream {

std::int32_t read_integer(fundo::StreamReader& reader, int n)
{
    if (n < 0 || n > 4) {
        reader.add_error(u"Stream::read_integer - asked too much");
        return 0;
    }
    if (n == 0)
        return 0;
    unsigned char octets[4] = {};
    if (reader.read(octets, n) != n) {
        reader.add_error(u"Stream::read_integer - can't read some octets");
        return 0;
    }
    std::uint32_t value = 0;
    // Walks from the last, most significant octet down, so octet 0 ends in the low byte: for n = 2
    // and octets FE FF the value is 0xFFFE.
    for (int i = n - 1; i >= 0; --i)
        value = (value << 8) | octets[i];
    // Sign extension from bit 8n-1: shift the top octet's sign bit into bit 31 and back.
    int unused_bits = 32 - 8 * n;
    // For n = 2, 0xFFFE shifted left 16 is negative as int32, and the arithmetic right shift gives
    // -2; for n = 4 nothing is shifted.
    return static_cast<std::int32_t>(value << unused_bits) >> unused_bits;
}

bool write_integer(fundo::StreamWriter& writer, std::int32_t value, int n)
{
    if (n < 0 || n > 4)
        Gluck(u"", u"OctetStreamOut::write - octets > 4");
    unsigned char octets[4] = {};
    auto bits = static_cast<std::uint32_t>(value);
    // Only the low octets are taken, least significant first; with n = 0 nothing is filled, and
    // the write of 0 octets must report 0 to succeed.
    for (int i = 0; i < n; ++i)
        octets[i] = static_cast<unsigned char>(bits >> (8 * i));
    if (writer.write(octets, n) != n) {
        writer.add_error(u"Stream::write_integer - can't write some octets");
        return false;
    }
    return true;
}

} // namespace Stream
