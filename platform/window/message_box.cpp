/*
 * Routes a message-box request to one answerer: the installed hook, else the presenter, else a
 * line on standard error with the flags' default button as the answer. Both answerers live in one
 * process-wide record guarded by a mutex. The answerer is copied out under the lock and then
 * called without it, so an answer that runs a loop or installs another answerer does not wait on
 * that mutex.
 */
#include "platform/window/message_box.h"

#include "platform/text/utf8.h"

#include <cstdio>
#include <mutex>

namespace platform {
namespace {

struct Answerers {
    std::mutex mutex;
    MessageBoxAnswer hook;
    MessageBoxAnswer presenter;
};

// Never destroyed: a fatal report may show a box while static objects are being torn down.
Answerers& answerers()
{
    // A function-local static is initialised once, on the first call, even when threads race to
    // it; it is never deleted.
    static Answerers* a = new Answerers;
    return *a;
}

MessageBoxAnswer current_answerer()
{
    Answerers& a = answerers();
    std::lock_guard<std::mutex> hold(a.mutex);
    // Returns a copy, so the caller can run it after the lock is released even if another thread
    // swaps the answerers meanwhile.
    return a.hook ? a.hook : a.presenter;
}

int report_on_standard_error(const MessageBoxRequest& request)
{
    const std::string line =
        utf16_to_utf8(request.caption) + ": " + utf16_to_utf8(request.text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return default_message_box_button(request.flags);
}

} // namespace

int default_message_box_button(std::uint32_t flags)
{
    // Icon bits are masked off first: flags 0x14 (yes/no with the error icon) become 0x04 and give
    // message_box_id_yes (6). Unlisted button codes such as OK/Cancel (0x01) fall to OK.
    switch (flags & message_box_buttons_mask) {
    case message_box_abort_retry_ignore:
        return message_box_id_abort;
    case message_box_yes_no_cancel:
    case message_box_yes_no:
        return message_box_id_yes;
    case message_box_retry_cancel:
        return message_box_id_retry;
    default:
        return message_box_id_ok;
    }
}

int show_message_box(int owner, const std::u16string& text, const std::u16string& caption,
                     std::uint32_t flags)
{
    const MessageBoxRequest request{owner, text, caption, flags};
    const MessageBoxAnswer answer = current_answerer();
    if (!answer)
        return report_on_standard_error(request);
    return answer(request);
}

MessageBoxAnswer set_message_box_hook(MessageBoxAnswer hook)
{
    Answerers& a = answerers();
    std::lock_guard<std::mutex> hold(a.mutex);
    // The swap leaves the old answerer in the parameter, which is returned; an empty function left
    // in the record makes it count as absent.
    std::swap(a.hook, hook);
    return hook;
}

MessageBoxAnswer set_message_box_presenter(MessageBoxAnswer presenter)
{
    Answerers& a = answerers();
    std::lock_guard<std::mutex> hold(a.mutex);
    std::swap(a.presenter, presenter);
    return presenter;
}

} // namespace platform
