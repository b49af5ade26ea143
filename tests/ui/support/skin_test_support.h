#pragma once

// Skin files for the UI tests: compiled from short sources by the project's skin compiler, or
// laid out byte by byte for the header checks, in a fresh temporary folder.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "ui/skin/skin_format.h"

class SkinTestFolder {
public:
    SkinTestFolder()
    {
        std::random_device random;
        do {
            path_ = std::filesystem::temp_directory_path() /
                    ("marvento-skin-test-" + std::to_string(random()) + std::to_string(random()));
        } while (!std::filesystem::create_directory(path_));
    }
    ~SkinTestFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    SkinTestFolder(const SkinTestFolder&) = delete;
    SkinTestFolder& operator=(const SkinTestFolder&) = delete;

    std::filesystem::path path(const std::string& name) const { return path_ / name; }

    void write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        write(name, std::string(bytes.begin(), bytes.end()));
    }
    std::vector<std::uint8_t> read(const std::string& name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string read_text(const std::string& name) const
    {
        const auto bytes = read(name);
        return {bytes.begin(), bytes.end()};
    }

    // Runs the skin compiler on source; the exit status, its messages in "compiler.err".
    int run_compiler(const std::string& source, const std::string& output = "out.skin") const
    {
        write("in.skinsrc", source);
        const std::string command = std::string("'") + MARVENTO_BINARY_DIR +
                                    "/tools/skin-compiler' '" + path("in.skinsrc").string() +
                                    "' '" + path(output).string() + "' 2>'" +
                                    path("compiler.err").string() + "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The compiled bytes of source; empty when the compiler refused it.
    std::vector<std::uint8_t> compile(const std::string& source) const
    {
        if (run_compiler(source) != 0)
            return {};
        return read("out.skin");
    }

private:
    std::filesystem::path path_;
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
