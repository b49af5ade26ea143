#include "base/os/log.h"

#include "base/fundo/text_o_stream_empty.h"
#include "base/os/path.h"
#include "base/os/registry.h"
#include "base/time/stopwatch.h"

#include <memory>
#include <vector>

namespace os {
namespace {

const std::u16string log_switch_key = u"HKEY_CURRENT_USER\\Software\\Ostrel";
const std::u16string log_switch_value = u"Log";
const std::u16string log_file = u"%app_full_name%.txt";

// The process log state. Never destroyed, so that code running during static destruction can
// still log. A log file replaced by a switch is retired, not deleted: another thread may be in
// the middle of a line on it.
struct LogState {
    fundo::Mutex mutex;
    fundo::TextOStreamEmpty discard;
    fundo::TextOStream* current = nullptr;
    bool on = false;
    std::unique_ptr<Log> file;
    std::vector<std::unique_ptr<Log>> retired;
};

LogState& state()
{
    static LogState* s = new LogState;
    return *s;
}

bool logging_wanted()
{
    std::uint32_t value = 0;
    registry_read_dword(log_switch_key, log_switch_value, value);
    return value != 0;
}

void switch_stream(LogState& s, bool on)
{
    if (s.file) {
        s.file->retire();
        s.retired.push_back(std::move(s.file));
    }
    // Without a program file name there is no log file name; logging stays without effect.
    if (on && !get_app_full_name().empty()) {
        s.file = std::make_unique<Log>(log_file);
        s.current = s.file.get();
    } else {
        s.current = &s.discard;
    }
    s.on = on;
}

} // namespace

fundo::TextOStream& log()
{
    LogState& s = state();
    fundo::MutexGuard hold(s.mutex);
    const bool on = logging_wanted();
    if (s.current == nullptr || on != s.on)
        switch_stream(s, on);
    return *s.current;
}

void log_lap(const char16_t* label, Stopwatch& stopwatch)
{
    const double seconds = stopwatch.lap();
    fundo::TextOStream& stream = log();
    if (stream.discards())
        return;
    stream << label;
    fundo::stream_put_double(stream, seconds);
    stream << u"\n";
}

Log::Log(const std::u16string& path) : TextOStreamFile(path)
{}

Log::~Log() = default;

void Log::write(const char16_t* begin, const char16_t* end)
{
    fundo::MutexGuard hold(mutex_);
    TextOStreamFile::write(begin, end);
}

void Log::flush()
{
    fundo::MutexGuard hold(mutex_);
    TextOStreamFile::flush();
}

void Log::retire()
{
    fundo::MutexGuard hold(mutex_);
    close();
}

} // namespace os
