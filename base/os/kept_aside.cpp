/*
 * Picks a name for a refused file by probing base, base_1, base_2 and on, and stops early at a
 * name already holding identical bytes. keep_aside then deletes the original or moves it there,
 * and log_outcome reports the result with the kept path expanded.
 */
#include "base/os/kept_aside.h"

#include <cstdint>

#include "base/fundo/text.h"
#include "base/os/file.h"
#include "base/os/file_info.h"
#include "base/os/file_system.h"
#include "base/os/log.h"
#include "base/os/path.h"

namespace {

constexpr std::int32_t max_kept_number = 9999;

bool same_bytes(const std::u16string& a, const std::u16string& b)
{
    // Sizes are compared first, so files of different length are never read whole.
    if (FileInfo(a).size() != FileInfo(b).size())
        return false;
    std::string first;
    std::string second;
    return os::File::read_whole(a, first) && os::File::read_whole(b, second) && first == second;
}

// A name is taken by whatever stands there, a link to nothing included.
bool is_taken(const std::u16string& candidate)
{
    return os::is_link(candidate) || FileInfo(candidate).exists();
}

// Only two files are compared: a link's target is no file of ours.
bool holds_same_file(const std::u16string& candidate, const std::u16string& path)
{
    return !os::is_link(candidate) && !os::is_link(path) && same_bytes(candidate, path);
}

std::u16string kept_name_for(const std::u16string& path, const std::u16string& base,
                             bool& already_kept)
{
    std::u16string candidate = base;
    already_kept = false;
    // n is the suffix of the next candidate. After base_9999 is tried, n reaches 10000 and the
    // loop ends, returning base_9999 as it stands.
    for (std::int32_t n = 1; is_taken(candidate) && n <= max_kept_number; ++n) {
        // With base and base_1 taken and base_1 equal to the file, base_1 is returned with
        // already_kept set.
        if (holds_same_file(candidate, path)) {
            already_kept = true;
            return candidate;
        }
        candidate = base + u"_";
        fundo::append_int(candidate, n);
    }
    return candidate;
}

os::KeptAside move_aside(const std::u16string& path, const std::u16string& kept, int& error)
{
    FileInfo file(path);
    if (file.move_to(kept))
        return os::KeptAside::kept;
    error = file.last_error();
    return os::KeptAside::failed;
}

void log_outcome(os::KeptAside outcome, const std::u16string& what, const std::u16string& kept,
                 int error)
{
    const std::u16string where = os::expand_path(kept);
    switch (outcome) {
    case os::KeptAside::kept:
        os::log() << what << u"; it is kept as " << where << u"\n";
        return;
    case os::KeptAside::already_kept:
        os::log() << what << u"; it is already kept as " << where << u"\n";
        return;
    case os::KeptAside::failed:
        os::log() << what << u"; it could not be kept as " << where << u" (error " << error
                  << u"), it stays where it is\n";
        return;
    }
}

} // namespace

namespace os {

KeptAside keep_aside(const std::u16string& path, const std::u16string& name,
                     const std::u16string& what)
{
    bool already_kept = false;
    const std::u16string kept = kept_name_for(path, name, already_kept);
    int error = 0;
    // The outcome stays already_kept unless move_aside runs, and error stays 0 unless the move
    // failed.
    KeptAside outcome = KeptAside::already_kept;
    // An identical copy already stands at the kept name, so the original is deleted rather than
    // kept twice.
    if (already_kept)
        os::delete_file(path);
    else
        outcome = move_aside(path, kept, error);
    log_outcome(outcome, what, kept, error);
    return outcome;
}

} // namespace os
