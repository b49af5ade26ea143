/*
 * Joins the process arguments after the program name into one UTF-16 text, with a single blank
 * between them.
 */
#include "platform/device/command_line.h"

#include "platform/text/utf8.h"

namespace platform {

std::u16string command_line_text(int argc, const char* const* argv)
{
    std::u16string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            text += u' ';
        }
        // For example, arguments "a b" and "c" give "a b c". Blanks inside an argument cannot be
        // told apart from the separators.
        text += utf8_to_utf16(argv[i]);
    }
    return text;
}

} // namespace platform
