// Loads arbitrary bytes as a language file and checks the table it gives: every key is a
// non-empty run without white space, and no text crosses a line end.

#include <cstddef>
#include <cstdint>

#include "base/fundo/memory_reader.h"
#include "base/fundo/string_translator.h"
#include "base/fundo/text.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1u << 20)
        return 0;
    fundo::MemoryReader reader(data, static_cast<std::int32_t>(size));
    fundo::StringTranslator translator;
    fuzz_check(translator.load(reader, u"fuzz.lng"));
    for (const auto& [key, text] : translator.table()) {
        fuzz_check(!key.empty());
        fuzz_check(key.size() < 2 || key[0] != u'/' || key[1] != u'/');
        for (char16_t unit : key)
            fuzz_check(!fundo::is_space(unit));
        for (char16_t unit : text)
            fuzz_check(unit != u'\r' && unit != u'\n');
        fuzz_check(translator.translate(key, u"") == text);
    }
    return 0;
}
