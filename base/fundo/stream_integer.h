#pragma once

// Little-endian integers of 1 to 4 octets, the building block of every binary file format of
// the program.

#include <cstdint>

#include "base/fundo/stream_reader.h"
#include "base/fundo/stream_writer.h"

namespace Stream {

// Reads n octets (0 to 4) and returns them as a little-endian integer sign-extended from bit
// 8n-1 (n = 0 gives 0 and reads nothing). Fewer octets than n: records "Stream::read_integer -
// can't read some octets" and returns 0. n outside 0 to 4: records "Stream::read_integer - asked
// too much" and returns 0.
std::int32_t read_integer(fundo::StreamReader& reader, int n);

// Writes the n low-order octets of value, least significant first, in one write. Fewer octets
// written records "Stream::write_integer - can't write some octets" and returns false. n outside
// 0 to 4 is a programming error and ends the program through Gluck.
bool write_integer(fundo::StreamWriter& writer, std::int32_t value, int n);

} // namespace Stream
