// Reads arbitrary bytes as the settings file. A language that is taken names a file of the
// program folder, and the settings saved again read back the same.

#include <cstddef>
#include <cstdint>

#include "app/settings/settings_file.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInputFile file("Settings", data, size, ".xml");
    Settings read;
    read_settings_file(file.path(), read);
    fuzz_check(read.language == Settings{}.language || is_safe_language_name(read.language));
    fuzz_check(write_settings_file(file.path(), read));

    Settings again{u"", -1, !read.view_icons, -1};
    fuzz_check(read_settings_file(file.path(), again));
    fuzz_check(again.language == read.language);
    fuzz_check(again.unit_system == read.unit_system);
    fuzz_check(again.view_icons == read.view_icons);
    fuzz_check(again.view_mode == read.view_mode);
    return 0;
}
