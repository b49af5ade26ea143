#pragma once

#include <cstddef>

namespace gps {

// The parser of one NMEA sentence type. It keeps the values of the last sentence it parsed
// successfully; a sentence of another type or with a malformed field returns false and leaves
// the kept values as they were (unless the parser says otherwise).
class ParserNMEA {
public:
    // `text` runs from the "$" up to, not including, the "*" of the checksum.
    virtual bool parse(const char* text, std::size_t length) = 0;
    virtual ~ParserNMEA() = default;
};

} // namespace gps
