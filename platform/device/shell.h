#pragma once

// Starting programs and opening documents and web links, the way the device's shell verb
// "open" does. Nothing here goes through a command shell: programs are started with
// posix_spawn and an argument vector, so blanks, quotes and shell metacharacters in arguments
// arrive unchanged.
//
// Documents and web links are handed to the desktop's opener, "xdg-open" found on PATH. The
// environment variable MARVENTO_OPENER, when set and not empty, names another program to use
// in its place (tests use it so that no browser starts); it is read at every call.
//
// Started programs run on their own; the process reaps them in the background when they end,
// so none is left behind as a zombie. The opener is a program that may start and then find
// nothing to show the document with ("xdg-open" without a browser ends with 3): whoever asks
// may be told of such an end through its message queue, so that it goes on meanwhile.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/window_types.h"

namespace platform {

// Where an opener that fails soon after it started is told: `message` is posted to `window`
// (wparam: the exit status, or 128 plus the number of the signal that ended it) when the
// opener ends other than with 0 within `within_ms` (clock.h time) of its start. Window 0 tells
// nobody; a window gone by then is not told. Later ends are nobody's concern: the opener may
// be the browser itself, which the user closes as they like.
struct OpenerFailureNotice {
    WindowHandle window = 0;
    std::uint32_t message = 0;
    std::uint64_t within_ms = 0;
};

// Starts program with the argument vector [program, arguments...]. A program name without "/"
// is searched on PATH. True when the program was started (its executable could be run).
bool start_program(const std::u16string& program, const std::vector<std::u16string>& arguments);

// The same, then waits for the program to end: its exit status, nothing when it could not be
// started or did not exit normally.
std::optional<int> run_program(const std::u16string& program,
                               const std::vector<std::u16string>& arguments);

// The verb "open" on a file:
// - an executable file is started with the arguments text as its one argument (none when the
//   text is empty), the text passed through as it is;
// - any other existing file or folder is handed to the opener (arguments are not passed);
// - a missing "<name>.exe" whose "<name>" exists is taken as "<name>" (the device's program
//   names end in ".exe", this platform's do not);
// - a missing name without "/" is searched on PATH as a program.
// True when something was started; when it was the opener, its early failure is told to
// `notice`.
bool shell_open(const std::u16string& file, const std::u16string& arguments,
                const OpenerFailureNotice& notice = {});

// True when the address is a web link this shell opens: "http://" or "https://" (either case)
// followed by at least one character.
bool is_web_address(const std::u16string& address);

// Hands a web link to the opener; refuses (false, nothing started) every other address, such
// as "file:", "javascript:" or a local path. The opener's early failure is told to `notice`.
bool open_web_address(const std::u16string& address, const OpenerFailureNotice& notice = {});

} // namespace platform
