// Reads arbitrary bytes both as a KMZ archive (list, extract every entry) and as a KML
// document (load, save, load again): nothing may crash, an extracted file may only appear
// inside the destination folder, and saving keeps every placemark that loading found.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_file.h"
#include "gps/kmz/google_earth_kmz.h"
#include "gps/kmz/kml_document.h"
#include "platform/text/utf8.h"

namespace {

void read_as_archive(const std::u16string& path)
{
    // Nothing may land beside the destination.
    const std::filesystem::path outside = fuzz_scratch_folder() / "extract";
    const std::filesystem::path dest = outside / "dest";
    std::filesystem::create_directories(dest);
    gps::GoogleEarthKMZ kmz(path, gps::GoogleEarthKMZ::read_mode);
    int tried = 0;
    for (const std::u16string& name : kmz.list()) {
        if (++tried > 16)
            break;
        kmz.extract(name, platform::utf8_to_utf16(dest.string()));
    }
    for (const auto& entry : std::filesystem::directory_iterator(outside)) {
        fuzz_check(entry.path().filename() == "dest");
    }
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(dest)) {
        fuzz_check(entry.is_regular_file());
        std::filesystem::remove(entry.path(), ignored);
    }
}

// Saving rewrites the scratch input in place, which is written afresh for every input.
void read_as_document(const std::u16string& path)
{
    KmlDocument document(path);
    const std::int32_t points = document.point_count();
    const std::int32_t lines = document.line_count();
    if (!document.save())
        return;
    KmlDocument again(path);
    fuzz_check(again.point_count() == points && again.line_count() == lines);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1u << 20)
        return 0;
    const FuzzInputFile input("kmz", data, size);
    read_as_archive(input.path());
    read_as_document(input.path());
    return 0;
}
