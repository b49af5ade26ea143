/*
 * Builds a zip archive in memory: each member gets a local header, its name and its bytes, and the
 * header's offset is kept; the central directory then repeats each header with that offset, and
 * the end record gives the member count, the directory's size and its start. Sizes are 32-bit and
 * counts 16-bit, and CRCs come from zlib.
 */
#pragma once

// Zip archives laid out byte by byte for the skin tests: members stored as they are (the way
// skin archives are packed) or marked as deflated, with the central directory and its end.

#include <cstdint>
#include <string>
#include <vector>

#include <zlib.h>

struct ZipMember {
    std::string name;
    std::vector<std::uint8_t> data;
    bool deflated = false; // only the method field says so; the bytes stay as given
};

inline std::uint32_t zip_crc32(const std::vector<std::uint8_t>& data)
{
    // Starting from 0 gives zlib's checksum of the data alone.
    return static_cast<std::uint32_t>(::crc32(0L, data.data(), static_cast<uInt>(data.size())));
}

inline std::vector<std::uint8_t> stored_zip(const std::vector<ZipMember>& members)
{
    std::vector<std::uint8_t> out;
    auto u16 = [&out](std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    auto text = [&out](const std::string& s) { out.insert(out.end(), s.begin(), s.end()); };

    std::vector<std::uint32_t> offsets;
    for (const ZipMember& m : members) {
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        u32(0x04034b50);
        u16(20);
        u16(0);
        // Method 8 is deflate, 0 is stored; both sizes below are the given data size either way.
        u16(m.deflated ? 8 : 0);
        u16(0);
        // Time 0 and date 0x21, the smallest valid DOS date, since its day and month cannot be
        // zero.
        u16(0x21);
        u32(zip_crc32(m.data));
        u32(static_cast<std::uint32_t>(m.data.size()));
        u32(static_cast<std::uint32_t>(m.data.size()));
        u16(static_cast<std::uint32_t>(m.name.size()));
        u16(0);
        text(m.name);
        out.insert(out.end(), m.data.begin(), m.data.end());
    }
    const auto directory = static_cast<std::uint32_t>(out.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        const ZipMember& m = members[i];
        u32(0x02014b50);
        // Version made by and version needed, both 2.0.
        u16(20);
        u16(20);
        u16(0);
        u16(m.deflated ? 8 : 0);
        u16(0);
        u16(0x21);
        u32(zip_crc32(m.data));
        u32(static_cast<std::uint32_t>(m.data.size()));
        u32(static_cast<std::uint32_t>(m.data.size()));
        u16(static_cast<std::uint32_t>(m.name.size()));
        u16(0);
        // Comment length, disk number and internal attributes are zero, then the external
        // attributes and the offset of the member's local header.
        u16(0);
        u16(0);
        u16(0);
        u32(0);
        u32(offsets[i]);
        text(m.name);
    }
    const auto directory_size = static_cast<std::uint32_t>(out.size()) - directory;
    u32(0x06054b50);
    // Both disk numbers are 0; the count appears twice, for this disk and in all.
    u16(0);
    u16(0);
    u16(static_cast<std::uint32_t>(members.size()));
    u16(static_cast<std::uint32_t>(members.size()));
    u32(directory_size);
    u32(directory);
    u16(0);
    return out;
}
