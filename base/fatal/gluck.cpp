#include "base/fatal/gluck.h"

#include "base/fatal/gluck_flush.h"
#include "base/fatal/gluck_owner.h"
#include "base/fundo/text_o_stream.h"
#include "base/os/log.h"
#include "platform/device/process_exit.h"
#include "platform/window/message_box.h"

#include <atomic>
#include <thread>

namespace {

// A fatal error must not look like success to whoever started the process.
constexpr int fatal_exit_status = 3;

std::atomic<GluckOwnerSource> owner_source{nullptr};
std::atomic<GluckFlush> flush_source{nullptr};
std::atomic<std::thread::id> flush_thread{};

int box_owner()
{
    const GluckOwnerSource source = owner_source.load();
    return source != nullptr ? source() : 0;
}

// Taken out before it runs, so that a fatal report raised while it saves ends at once. Only the
// thread that writes what it saves runs it: on any other it would race that thread's writes.
void save_what_is_recorded()
{
    if (flush_source.load() == nullptr)
        return;
    if (std::this_thread::get_id() != flush_thread.load()) {
        fundo::TextOStream& log = os::log();
        log << u"Gluck: raised off the recording thread; the recording is not flushed\n";
        log.flush();
        return;
    }
    const GluckFlush flush = flush_source.exchange(nullptr);
    if (flush != nullptr)
        flush();
}

} // namespace

GluckFlush set_gluck_flush(GluckFlush flush)
{
    flush_thread.store(std::this_thread::get_id());
    return flush_source.exchange(flush);
}

GluckOwnerSource set_gluck_owner_source(GluckOwnerSource source)
{
    return owner_source.exchange(source);
}

void Gluck(const std::u16string& where, const std::u16string& message)
{
    fundo::TextOStream& log = os::log();
    log << u"Gluck: " << message << u" @ " << where << u"\n";
    log.flush();
    save_what_is_recorded();
    platform::show_message_box(box_owner(), message, where, platform::message_box_ok);
    platform::end_process_now(fatal_exit_status);
}
