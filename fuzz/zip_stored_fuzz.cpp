// Walks arbitrary bytes as a skin archive with the stored-member reader: every member it serves
// lies inside the file, and no read passes the member's end.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/zip/zip_file.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1u << 20)
        return 0;
    FuzzInputFile input("zip_stored", data, size);
    fundo::ZipFile zip(input.path());
    std::vector<char> buffer(4096);
    std::u16string first;
    // At most 64 members are walked. An empty name from read_next_entry ends the walk.
    for (int members = 0; members < 64; ++members) {
        std::u16string name = zip.read_next_entry();
        if (name.empty())
            break;
        // The first name is kept so that it can be reopened after the walk.
        if (first.empty())
            first = name;
        fuzz_check(zip.data_offset() >= 0 && zip.size() >= 0);
        // Both values were just checked to be non-negative, so the casts keep them. The member's
        // data must then end within the input.
        fuzz_check(static_cast<std::size_t>(zip.data_offset()) +
                       static_cast<std::size_t>(zip.size()) <=
                   size);
        std::int64_t total = 0;
        std::int32_t got = 0;
        while ((got = zip.read(buffer.data(), static_cast<std::int32_t>(buffer.size()))) > 0) {
            total += got;
        }
        // Reading stops at the first result that is not positive. The reader must then either have
        // failed or have delivered exactly the member's size.
        fuzz_check(zip.failed() || total == zip.size());
        fuzz_check(zip.position() <= zip.size());
        // Moving to the middle and then skipping a full size tries to go past the member's end.
        zip.set_position(zip.size() / 2);
        zip.skip(zip.size());
    }
    // When the walk left the reader sound, the first member must open again.
    if (!first.empty() && !zip.failed())
        fuzz_check(zip.open_entry(first));
    return 0;
}
