/*
 * Passes the header's calls to the platform shell. execute_file expands macros in both texts, logs
 * the call and hands them to the shell; open_in_browser checks the address before the platform
 * opens it. Both pass the watch's notice.
 */
#include "base/os/shell.h"

#include "base/os/log.h"
#include "base/os/opener_watch.h"
#include "base/os/path.h"
#include "platform/device/shell.h"

namespace {

// A null watch gives a default-constructed notice, so the watch may be left out.
platform::OpenerFailureNotice notice_of(const os::OpenerWatch* watch)
{
    return watch ? watch->notice() : platform::OpenerFailureNotice{};
}

} // namespace

bool execute_file(const std::u16string& file, const std::u16string& arguments,
                  const os::OpenerWatch* watch)
{
    const std::u16string program = os::expand_path(file);
    const std::u16string parameters = os::expand_path(arguments);
    os::log() << u"execute_file(" << program << u", " << parameters << u")\n";
    return platform::shell_open(program, parameters, notice_of(watch));
}

namespace os {

bool open_in_browser(const std::u16string& address, const OpenerWatch* watch)
{
    if (!platform::is_web_address(address)) {
        log() << u"open_in_browser: refused {" << address << u"}\n";
        return false;
    }
    return platform::open_web_address(address, notice_of(watch));
}

} // namespace os
