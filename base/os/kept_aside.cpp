#include "base/os/kept_aside.h"

#include <cstdint>

#include "base/fundo/text.h"
#include "base/os/file.h"
#include "base/os/file_info.h"
#include "base/os/file_system.h"

namespace {

constexpr std::int32_t max_kept_number = 9999;

bool same_bytes(const std::u16string& a, const std::u16string& b)
{
    if (FileInfo(a).size() != FileInfo(b).size())
        return false;
    std::string first;
    std::string second;
    return os::File::read_whole(a, first) && os::File::read_whole(b, second) && first == second;
}

std::u16string kept_name_for(const std::u16string& path, const std::u16string& base,
                             bool& already_kept)
{
    std::u16string candidate = base;
    already_kept = false;
    for (std::int32_t n = 1; FileInfo(candidate).exists() && n <= max_kept_number; ++n) {
        if (same_bytes(candidate, path)) {
            already_kept = true;
            return candidate;
        }
        candidate = base + u"_";
        fundo::append_int(candidate, n);
    }
    return candidate;
}

} // namespace

namespace os {

KeptAside keep_aside(const std::u16string& path, const std::u16string& name, std::u16string& kept,
                     int& error)
{
    bool already_kept = false;
    kept = kept_name_for(path, name, already_kept);
    error = 0;
    if (already_kept) {
        os::delete_file(path);
        return KeptAside::already_kept;
    }
    FileInfo file(path);
    if (file.move_to(kept))
        return KeptAside::kept;
    error = file.last_error();
    return KeptAside::failed;
}

} // namespace os
