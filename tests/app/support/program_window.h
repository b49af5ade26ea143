#pragma once

// The recorder's real SDL2 window on the virtual X server named by DISPLAY (xvfb_server.h), as
// the user meets it: xdotool as the pointer and the keyboard, ImageMagick's import for what the
// window shows, and ogr2ogr for what the recorder exported.
//
//   const std::pair<int, int> origin = window_origin();
//   xdotool("mousemove 320 240 key F2");
//   const platform::Surface screen = window_screen(origin, {240, 320}, shot);
//   expect_matches_golden(shown_as_golden([&] { return window_screen(...); }, name), name);

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/image/png_decoder.h"
#include "tests/support/peer_command.h"
#include "tests/support/scratch_folder.h"
#include "tests/ui/support/golden.h"

namespace app_test {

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

// What the window shows of the device screen of `size` at `origin` of the root window, through
// the file `shot`; an empty surface when it could not be taken.
inline platform::Surface window_screen(std::pair<int, int> origin, std::pair<int, int> size,
                                       const std::filesystem::path& shot)
{
    int status = -1;
    peer::output_of("import -window root -crop " + std::to_string(size.first) + "x" +
                        std::to_string(size.second) + "+" + std::to_string(origin.first) + "+" +
                        std::to_string(origin.second) + " " + shot.string() + " 2>&1",
                    status);
    if (status != 0)
        return platform::Surface();
    const std::string bytes = test_support::ScratchFolder::read_file(shot);
    platform::DecodedImage image =
        platform::decode_png(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    return image.ok() ? std::move(image.surface) : platform::Surface();
}

// What `take` shows (a part of the window), taken again until it matches the golden picture of
// that name or a while has passed: the window shows what the program drew a moment after it drew
// it. When the goldens are written, the picture once it stays the same.
inline platform::Surface shown_as_golden(const std::function<platform::Surface()>& take,
                                         const std::string& name)
{
    const bool updating = updating_goldens();
    const platform::DecodedImage golden = golden_picture(name);
    platform::Surface shown;
    platform::Surface before;
    for (int tries = 0; tries < 40; ++tries) {
        shown = take();
        if (updating ? !shown.empty() && count_differing_pixels(before, shown) == 0
                     : golden.ok() && count_differing_pixels(golden.surface, shown) == 0)
            break;
        before = shown;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return shown;
}

// What ogr2ogr reads from the archive, as GeoJSON; empty when it fails.
inline std::string read_back(const std::filesystem::path& archive)
{
    int status = -1;
    const std::string text =
        peer::output_of("ogr2ogr -f GeoJSON /vsistdout/ '" + archive.string() + "' 2>&1", status);
    return status == 0 ? text : std::string();
}

} // namespace app_test
