#pragma once

#include "base/fundo/mutex.h"
#include "base/fundo/text_o_stream.h"
#include "base/os/text_o_stream_file.h"

#include <cstdint>
#include <map>
#include <string>
#include <thread>

class Stopwatch;

namespace os {

// The process log stream. Whether it writes is decided on every call by the DWORD value "Log"
// under "HKEY_CURRENT_USER\Software\Ostrel" (non-zero: on; zero or missing: off, and the key is
// created). When on, it is a UTF-16LE file "%app_full_name%.txt" with a byte-order mark, started
// afresh whenever logging turns on; when off, a stream that discards everything. Callers write
// a line with the output operators and end it with "\n"; flush() where the line must reach the
// file at once. Safe from any thread; a stream that a switch replaces stays usable by threads
// that still hold it (it then writes nothing).
fundo::TextOStream& log();

// Logs `label` followed by the stopwatch's lap in seconds and "\n". The lap is taken whether the
// log writes or not, and nothing is formatted while it is off, which keeps timing lines cheap
// in drawing code.
void log_lap(const char16_t* label, Stopwatch& stopwatch);

// The log file stream. A line reaches the file whole, however many writes build it and however
// many threads write at once: each thread's text waits until its line ends ("\n") or the thread
// flushes. The file is bounded: a line that would carry it past the bound moves it aside to
// previous_part_path (replacing the part kept before) and starts the file afresh, so the log
// never holds more than twice the bound on the volume it shares with the track store.
class Log : public TextOStreamFile {
public:
    static constexpr std::int64_t default_bound = 8 * 1024 * 1024;

    explicit Log(const std::u16string& path, std::int64_t bound = default_bound);
    ~Log() override;

    using TextOStreamFile::write;

    void write(const char16_t* begin, const char16_t* end) override;
    // Writes this thread's unfinished line as it stands, then pushes the file to the device.
    void flush() override;

    // Closes the file under the lock; later writes and flushes do nothing. Used when logging is
    // switched and another thread may still be writing through this stream.
    void retire();

    // Where the part before the last fresh start is kept: "X.previous.txt" beside "X.txt".
    static std::u16string previous_part_path(const std::u16string& path);

private:
    void write_to_file(const std::u16string& text);
    void start_afresh();

    fundo::Mutex mutex_;
    const std::u16string path_;
    const std::int64_t bound_;
    std::int64_t size_ = 0;
    bool retired_ = false;
    std::map<std::thread::id, std::u16string> unfinished_;
};

} // namespace os
