#pragma once

// An NMEA sentence as a receiver sends it: "$", the body, "*", the XOR of the body's bytes in two
// hexadecimal digits, and CR LF.

#include <cstdio>
#include <string>

inline std::string nmea_sentence(const std::string& body)
{
    unsigned sum = 0;
    for (const char c : body)
        sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}
