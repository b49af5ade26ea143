#pragma once

#include <functional>
#include <string>

// Translates a language key; the key itself when the table lacks it.
using Translator = std::function<std::u16string(const std::u16string& key)>;
