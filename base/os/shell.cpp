#include "base/os/shell.h"

#include "base/os/log.h"
#include "base/os/path.h"
#include "platform/device/shell.h"

bool execute_file(const std::u16string& file, const std::u16string& arguments)
{
    const std::u16string program = os::expand_path(file);
    const std::u16string parameters = os::expand_path(arguments);
    os::log() << u"execute_file(" << program << u", " << parameters << u")\n";
    return platform::shell_open(program, parameters);
}

namespace os {

bool open_in_browser(const std::u16string& address)
{
    if (!platform::is_web_address(address)) {
        log() << u"open_in_browser: refused {" << address << u"}\n";
        return false;
    }
    return platform::open_web_address(address);
}

} // namespace os
