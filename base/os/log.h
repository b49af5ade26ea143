#pragma once

#include "base/fundo/mutex.h"
#include "base/fundo/text_o_stream.h"
#include "base/os/text_o_stream_file.h"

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

// The log file stream: each write and flush is serialised, so the pieces of lines written by
// two threads may interleave but each piece is written whole.
class Log : public TextOStreamFile {
public:
    explicit Log(const std::u16string& path);
    ~Log() override;

    using TextOStreamFile::write;

    void write(const char16_t* begin, const char16_t* end) override;
    void flush() override;

    // Closes the file under the lock; later writes and flushes do nothing. Used when logging is
    // switched and another thread may still be writing through this stream.
    void retire();

private:
    fundo::Mutex mutex_;
};

} // namespace os
