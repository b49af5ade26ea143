// skin-compiler SOURCE OUTPUT: compiles a readable skin source (FORMAT.md) into a binary skin
// file. Every fault is reported as "SOURCE:LINE: error: ..."; the output is then left alone and
// the exit status is 1.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tools/skin-compiler/skin_writer.h"
#include "tools/skin-compiler/source_parser.h"

namespace {

bool read_file(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
    return !in.bad();
}

// Written beside the output and renamed over it, so a failed run never leaves half a skin.
bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::filesystem::remove(temporary);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error)
        std::filesystem::remove(temporary);
    return !error;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: skin-compiler SOURCE OUTPUT\n");
        return 2;
    }
    const std::string source_path = argv[1];
    const std::string output_path = argv[2];
    std::string text;
    if (!read_file(source_path, text)) {
        std::fprintf(stderr, "%s: error: cannot read the skin source\n", source_path.c_str());
        return 1;
    }
    skin_compiler::Diagnostics diagnostics{source_path, {}};
    const auto source = skin_compiler::parse_skin_source(text, diagnostics);
    std::vector<std::uint8_t> bytes;
    if (!diagnostics.failed())
        bytes = skin_compiler::write_skin(source, diagnostics);
    for (const auto& message : diagnostics.messages)
        std::fprintf(stderr, "%s\n", message.c_str());
    if (diagnostics.failed())
        return 1;
    if (!write_file(output_path, bytes)) {
        std::fprintf(stderr, "%s: error: cannot write the skin file\n", output_path.c_str());
        return 1;
    }
    return 0;
}
