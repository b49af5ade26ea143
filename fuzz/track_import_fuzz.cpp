// Opens arbitrary bytes as a track archive from the track list: nothing may crash, nothing may
// appear beside the import folder, a refused archive leaves the import folder empty, and an
// opened track's marks point where the marks file may point.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/track/track_import.h"
#include "fuzz/fuzz_file.h"
#include "platform/text/utf8.h"

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Small enough that a bomb costs no time, large enough for the seeds.
constexpr ImportLimits limits{4u * 1024u * 1024u, 64, 64u * 1024u, 100};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1u << 20)
        return 0;
    const std::filesystem::path outside = fuzz_scratch_folder() / "import";
    const std::filesystem::path folder = outside / "imported";
    std::filesystem::create_directories(folder);
    const FuzzInputFile input("archive.kmz", data, size);
    {
        TrackImport import(input.path(), platform::utf8_to_utf16(folder.string()), limits);
        const bool opened = import.open() == TrackImport::Opened::track;
        check(opened == (import.track() != nullptr));
        if (opened) {
            for (const Mark& mark : import.track()->marks)
                check(mark.index >= 0 && mark.index <= max_mark_index);
        } else {
            check(std::filesystem::is_empty(folder));
        }
    }
    for (const auto& entry : std::filesystem::directory_iterator(outside))
        check(entry.path().filename() == "imported");
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        check(entry.is_regular_file());
        std::filesystem::remove(entry.path(), ignored);
    }
    return 0;
}
