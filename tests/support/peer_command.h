#pragma once

// Running the real peers (gpsbabel, ogr2ogr, unzip, xmllint) from the tests.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace peer {

// What `command` (run by the shell) writes on standard output; its exit status in `status`.
inline std::string output_of(const std::string& command, int& status)
{
    std::string text;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return text;
    }
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) {
        text.append(chunk, n);
    }
    status = ::pclose(pipe);
    return text;
}

// The output of `command`; when it fails, a text naming the command ahead of its output, so
// that a comparison with it fails with the reason in view.
inline std::string run(const std::string& command)
{
    int status = 0;
    const std::string text = output_of(command, status);
    return status == 0 ? text : "command failed: " + command + "\n" + text;
}

inline bool have(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

} // namespace peer
