// Opens arbitrary bytes as a zip archive with the minizip reader and reads every entry: no
// entry may deliver more bytes than its size, and a damaged one must leave the reader failed.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/zip/zip_names.h"
#include "base/zip/zip_reader.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1u << 20)
        return 0;
    FuzzInputFile input("zip_reader", data, size);
    ZipReader zip(input.path());
    std::vector<std::u16string> names = zip.get_file_names();
    std::vector<char> buffer(4096);
    int opened = 0;
    for (const std::u16string& name : names) {
        std::u16string file_name = zip_extract_name(name);
        fuzz_check(file_name.find_first_of(u"/\\") == std::u16string::npos);
        fuzz_check(file_name != u"." && file_name != u"..");
        if (++opened > 32 || !zip.open_file(name))
            continue;
        std::int64_t total = 0;
        std::int32_t expected = zip.size();
        std::int32_t got = 0;
        while ((got = zip.read(buffer.data(), static_cast<std::int32_t>(buffer.size()))) > 0) {
            total += got;
            fuzz_check(total <= expected);
        }
        fuzz_check(got == 0 ? total == expected : zip.failed());
    }
    return 0;
}
