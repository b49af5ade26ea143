#include "base/os/log.h"

#include "base/fundo/text_o_stream_empty.h"
#include "base/os/file_replace.h"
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

namespace {

// Two bytes of byte-order mark open every file, two bytes a code unit follow.
constexpr std::int64_t byte_order_mark_size = 2;

std::int64_t bytes_of(const std::u16string& text)
{
    return static_cast<std::int64_t>(text.size()) * 2;
}

} // namespace

Log::Log(const std::u16string& path, std::int64_t bound)
    : TextOStreamFile(path), path_(path), bound_(bound), size_(byte_order_mark_size)
{}

Log::~Log() = default;

void Log::write(const char16_t* begin, const char16_t* end)
{
    if (end <= begin)
        return;
    fundo::MutexGuard hold(mutex_);
    if (retired_)
        return;
    std::u16string& line = unfinished_[std::this_thread::get_id()];
    line.append(begin, end);
    const std::size_t last_end = line.rfind(u'\n');
    if (last_end == std::u16string::npos)
        return;
    write_to_file(line.substr(0, last_end + 1));
    line.erase(0, last_end + 1);
    if (line.empty())
        unfinished_.erase(std::this_thread::get_id());
}

void Log::flush()
{
    fundo::MutexGuard hold(mutex_);
    if (retired_)
        return;
    const auto unfinished = unfinished_.find(std::this_thread::get_id());
    if (unfinished != unfinished_.end()) {
        write_to_file(unfinished->second);
        unfinished_.erase(unfinished);
    }
    TextOStreamFile::flush();
}

void Log::retire()
{
    fundo::MutexGuard hold(mutex_);
    retired_ = true;
    unfinished_.clear();
    close();
}

std::u16string Log::previous_part_path(const std::u16string& path)
{
    const std::u16string extension = get_extension(path);
    if (extension.empty())
        return path + u".previous";
    return strip_extension(path) + u".previous." + extension;
}

// A text longer than the bound by itself still goes whole into a file of its own.
void Log::write_to_file(const std::u16string& text)
{
    if (size_ > byte_order_mark_size && size_ + bytes_of(text) > bound_)
        start_afresh();
    TextOStreamFile::write(text.data(), text.data() + text.size());
    size_ += bytes_of(text);
}

void Log::start_afresh()
{
    close();
    replace_file(path_, previous_part_path(path_));
    open(path_);
    size_ = byte_order_mark_size;
}

} // namespace os
