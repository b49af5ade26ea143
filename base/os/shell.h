#pragma once

// Starting programs and documents, and web links, without a command shell (see
// platform/shell.h): arguments reach the started program as they are.

#include <string>

namespace os {
class OpenerWatch;
}

// Opens file with the shell verb "open": a program is started with the arguments text as its
// one argument (none when the text is empty); a document or folder goes to the desktop's
// opener; "<name>.exe" stands for the program "<name>". Both texts are macro expanded. Logs
// "execute_file(<file>, <arguments>)". True when something was started; when that was the
// opener, `watch` (when given) hears of its early failure.
bool execute_file(const std::u16string& file, const std::u16string& arguments,
                  const os::OpenerWatch* watch = nullptr);

namespace os {

// Shows a web page in the desktop's browser. Only "http://" and "https://" addresses are
// opened (the address is not expanded); anything else is refused and logged as
// "open_in_browser: refused {<address>}". True when the browser was started; `watch` (when
// given) hears of its early failure.
bool open_in_browser(const std::u16string& address, const OpenerWatch* watch = nullptr);

} // namespace os
