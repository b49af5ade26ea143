#pragma once

// A language key's text as the language table gives it (string_translator.h), for code that
// only needs the texts and not the table: the key itself when the table lacks it.

#include <functional>
#include <string>

namespace fundo {

using Translator = std::function<std::u16string(const std::u16string& key)>;

} // namespace fundo
