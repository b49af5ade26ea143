#pragma once

// The test skin that the build compiles from tests/data/skins/test: the "FormsTest" form with
// its frame and button pictures.

#include <string>

#include "platform/text/utf8.h"

inline std::u16string test_skin()
{
    return platform::utf8_to_utf16(std::string(MARVENTO_BINARY_DIR) +
                                   "/tests/data/skins/test/test.skin");
}
