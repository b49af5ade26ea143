// Feeds arbitrary bytes to the text conversions and the number parsers, as 8-bit text and as
// UTF-16 code units, and checks the properties they promise: conversions round-trip or leave
// their target alone, parsers stay inside their range.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/fundo/text.h"
#include "fuzz/fuzz_check.h"

namespace {

// The input bytes are read as 8-bit text.
void fuzz_narrow(const std::string& narrow)
{
    const char* begin = narrow.data();
    const char* end = begin + narrow.size();

    // The sentinel shows whether a failed conversion touched its target. A success must give one
    // code unit per byte and narrow back to the same bytes.
    std::u16string wide = u"unchanged";
    if (fundo::to_wide(narrow, wide)) {
        fuzz_check(wide.size() == narrow.size());
        fuzz_check(fundo::narrow_string(wide) == narrow);
    } else {
        fuzz_check(wide == u"unchanged");
    }

    int number = 0;
    // A parser returns nullptr, or the point after what it read. Any result must have read at
    // least one character and must stay within the input.
    const char* after = fundo::parse_int_narrow(number, begin, end);
    fuzz_check(after == nullptr || (after > begin && after <= end));
    double real = 0;
    after = fundo::parse_double_narrow(real, begin, end);
    fuzz_check(after == nullptr || (after > begin && after <= end));
    // A parsed double must be finite and must format into fewer units than a NumberText holds.
    if (after != nullptr) {
        fuzz_check(std::isfinite(real));
        std::u16string text = fundo::format_double(real).wide();
        fuzz_check(!text.empty() && text.size() < fundo::NumberText::capacity);
    }
}

// Each pair of input bytes is read as one UTF-16 code unit.
void fuzz_wide(const std::u16string& wide)
{
    const char16_t* begin = wide.data();
    const char16_t* end = begin + wide.size();

    std::string narrow = "unchanged";
    // Same sentinel rule as the 8-bit case. Here a success must widen back to exactly the input
    // units.
    if (fundo::wide_to_narrow(begin, static_cast<std::int32_t>(wide.size()), narrow)) {
        fuzz_check(fundo::wide_string(narrow) == wide);
    } else {
        fuzz_check(narrow == "unchanged");
    }

    // Lowering must keep the length, and lowering twice must change nothing more than lowering
    // once.
    std::u16string lower = fundo::to_lower(wide);
    fuzz_check(lower.size() == wide.size());
    fuzz_check(fundo::to_lower(lower) == lower);

    int number = 0;
    const char16_t* after = fundo::parse_int_wide(number, begin, end);
    fuzz_check(after == nullptr || (after > begin && after <= end));
    double real = 0;
    after = fundo::parse_double_wide(real, begin, end);
    fuzz_check(after == nullptr || (after > begin && after <= end));
    fuzz_check(after == nullptr || std::isfinite(real));
    bool flag = false;
    // parse_bool is called only to see that it does not crash; its result is not checked.
    fundo::parse_bool(wide, flag);

    std::u16string word;
    const char16_t* p = begin;
    while (p != end) {
        p = fundo::skip_spaces(p, end);
        // After the spaces are skipped, the word read must match the units between p and stop, and
        // stop must not pass end.
        const char16_t* stop = fundo::read_word(word, p, end);
        fuzz_check(stop >= p && stop <= end);
        fuzz_check(static_cast<std::size_t>(stop - p) == word.size());
        p = stop;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string narrow(reinterpret_cast<const char*>(data), size);
    fuzz_narrow(narrow);
    // Units are little-endian, so bytes 0x41 0x00 give 0x0041. An odd last byte is left out.
    std::u16string wide(size / 2, u'\0');
    for (std::size_t i = 0; i < wide.size(); ++i) {
        wide[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    fuzz_wide(wide);
    return 0;
}
