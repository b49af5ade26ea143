// Loads arbitrary bytes as a track's marks file, as an imported archive may hold one. Every mark
// that loads must lie within the bounds the reader promises, and the marks saved again must load
// back the same, their values as the file's six decimals give them.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/track/track_marks.h"
#include "base/fundo/text.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_file.h"

namespace {

void check_bounds(const TrackMarks& marks)
{
    for (std::size_t i = 0; i < marks.marks.size(); ++i) {
        const Mark& mark = marks.marks[i];
        fuzz_check(mark.index >= 0 && mark.index <= max_mark_index);
        fuzz_check(is_known_mark_kind(mark.kind));
        fuzz_check(std::isfinite(mark.value) && std::fabs(mark.value) <= max_mark_value);
        fuzz_check(i == 0 || marks.marks[i - 1].index <= mark.index);
    }
}

// The value as the marks file stores it: six decimals, so anything from 0 to half a unit of the
// last decimal (and the rounding of the binary number) away from the value held.
double stored_value(double value)
{
    double stored = 0.0;
    fuzz_check(fundo::parse_double(fundo::format_double(value).wide(), stored));
    return stored;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInputFile file("marks_file", data, size, ".xml");
    std::u16string base = file.path();
    base.resize(base.size() - 4);
    TrackMarks loaded(base);
    check_bounds(loaded);
    std::int32_t first = 0;
    std::int32_t end = 0;
    loaded.selection_range(1000, first, end);
    fuzz_check(first >= 0 && first <= end && end <= 1000);
    fuzz_check(loaded.save());

    const TrackMarks again(base);
    fuzz_check(again.date.equals(loaded.date));
    fuzz_check(again.marks.size() == loaded.marks.size());
    for (std::size_t i = 0; i < again.marks.size(); ++i) {
        fuzz_check(again.marks[i].index == loaded.marks[i].index);
        fuzz_check(again.marks[i].kind == loaded.marks[i].kind);
        fuzz_check(again.marks[i].checked == loaded.marks[i].checked);
        fuzz_check(again.marks[i].value == stored_value(loaded.marks[i].value));
    }
    return 0;
}
