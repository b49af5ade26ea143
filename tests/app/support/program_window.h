#pragma once

// The recorder's real SDL2 window on the virtual X server named by DISPLAY (xvfb_server.h), as
// the user meets it: xdotool as the pointer and the keyboard, and ogr2ogr for what the recorder
// exported.
//
//   const std::pair<int, int> origin = window_origin();
//   xdotool("mousemove 320 240 key F2");

#include <cstddef>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>

#include "tests/support/peer_command.h"

namespace app_test {

// How often the text holds the label.
inline std::size_t occurrences(const std::string& text, const std::string& label)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1))
        ++count;
    return count;
}

// xdotool on the display of DISPLAY, as the user's pointer and keyboard.
inline bool xdotool(const std::string& arguments)
{
    int status = -1;
    peer::output_of("xdotool " + arguments + " 2>&1", status);
    return status == 0;
}

// Where the program's window lies on the root window; (-1, -1) when it was not found.
inline std::pair<int, int> window_origin()
{
    int status = -1;
    const std::string shell = peer::output_of(
        "xdotool search --sync --onlyvisible --name '^Marvento$' getwindowgeometry --shell 2>&1",
        status);
    std::smatch x;
    std::smatch y;
    if (status != 0 || !std::regex_search(shell, x, std::regex("X=([0-9]+)")) ||
        !std::regex_search(shell, y, std::regex("Y=([0-9]+)")))
        return {-1, -1};
    return {std::stoi(x[1]), std::stoi(y[1])};
}

// What ogr2ogr reads from the archive, as GeoJSON; empty when it fails.
inline std::string read_back(const std::filesystem::path& archive)
{
    int status = -1;
    const std::string text =
        peer::output_of("ogr2ogr -f GeoJSON /vsistdout/ " + archive.string() + " 2>&1", status);
    return status == 0 ? text : std::string();
}

} // namespace app_test
