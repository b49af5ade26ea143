#pragma once

// Skin files for the UI tests: compiled from short sources by the project's skin compiler, or
// laid out byte by byte for the header checks, in a scratch folder of the test's own.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "tests/support/scratch_folder.h"
#include "ui/skin/skin_format.h"

class SkinTestFolder : public test_support::ScratchFolder {
public:
    // Runs the skin compiler on source; the exit status, its messages in "compiler.err".
    int run_compiler(const std::string& source, const std::string& output = "out.skin") const
    {
        write("in.skinsrc", source);
        const std::string command = std::string("'") + MARVENTO_BINARY_DIR +
                                    "/tools/skin-compiler' '" + file("in.skinsrc").string() +
                                    "' '" + file(output).string() + "' 2>'" +
                                    file("compiler.err").string() + "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The compiled bytes of source; empty when the compiler refused it.
    std::vector<std::uint8_t> compile(const std::string& source) const
    {
        if (run_compiler(source) != 0)
            return {};
        return read_bytes("out.skin");
    }
};

// A bare skin header: the magic, a name and device letters, the rest zero.
inline std::vector<std::uint8_t> skin_header(const std::u16string& name = u"Marvento_1.0",
                                             const std::u16string& devices = u"PS")
{
    namespace sf = vestro::skin_format;
    std::vector<std::uint8_t> bytes(sf::header_size, 0);
    auto put = [&](std::size_t at, char16_t unit) {
        bytes[at] = static_cast<std::uint8_t>(unit);
        bytes[at + 1] = static_cast<std::uint8_t>(unit >> 8);
    };
    for (std::size_t i = 0; i < 4; ++i)
        put(sf::magic_offset + 2 * i, sf::magic[i]);
    for (std::size_t i = 0; i < name.size() && i < sf::header_text_units; ++i)
        put(sf::skin_name_offset + 2 * i, name[i]);
    for (std::size_t i = 0; i < devices.size() && i < sf::header_text_units; ++i)
        put(sf::devices_offset + 2 * i, devices[i]);
    return bytes;
}

inline void put_u32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline std::uint32_t get_u32(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
    return value;
}
