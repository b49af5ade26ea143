/*
 * Serves record reads from per-level page caches: read finds the page of each wanted record, fill
 * tops it up from the file, and the copy takes as many records as that page holds. A page is a
 * vector of whole 16-byte records, at most 256, so its byte size divided by 16 is its record
 * count.
 */
#include "gps/track/level_pages.h"

#include <algorithm>
#include <cstring>

#include "gps/track/append_read_file.h"

namespace gps {

std::int32_t LevelPages::read(int level, AppendReadFile& file, std::int32_t count,
                              std::int32_t first, std::int32_t n, std::uint8_t* bytes)
{
    std::vector<Page>& pages = pages_[static_cast<std::size_t>(level)];
    // Example: 600 records need 3 pages, holding 256, 256 and 88.
    const auto pages_needed = static_cast<std::size_t>((count + kPageRecords - 1) / kPageRecords);
    if (holds_past(pages, count)) {
        pages.clear(); // the level was cut behind the track's back: nothing held is sure
    }
    // Only grows the list; pages already held keep their bytes.
    pages.resize(std::max(pages.size(), pages_needed));
    std::int32_t copied = 0;
    while (copied < n) {
        const std::int32_t record = first + copied;
        const std::int32_t page = record / kPageRecords;
        Page& held = pages[static_cast<std::size_t>(page)];
        fill(file, count, page, held);
        const std::int32_t in_page = record - page * kPageRecords;
        const std::int32_t available =
            static_cast<std::int32_t>(held.size()) / kRecordSize - in_page;
        // The file gave too few records for this page, so the copy ends short.
        if (available <= 0) {
            break;
        }
        const std::int32_t take = std::min(available, n - copied);
        std::memcpy(bytes + std::size_t{static_cast<std::uint32_t>(copied)} * kRecordSize,
                    held.data() + in_page * kRecordSize,
                    static_cast<std::size_t>(take) * kRecordSize);
        copied += take;
    }
    return copied;
}

// Whether the pages hold records beyond the count: a page past the level's last, or more records
// in its last page than it has.
bool LevelPages::holds_past(const std::vector<Page>& pages, std::int32_t count)
{
    const auto pages_needed = static_cast<std::size_t>((count + kPageRecords - 1) / kPageRecords);
    if (pages.size() > pages_needed)
        return true;
    if (pages.size() < pages_needed || pages.empty())
        return false;
    const auto last = static_cast<std::int32_t>(pages_needed - 1);
    // Example: count 600 with 3 pages: the last may hold at most 600 - 512 = 88 records, so 90
    // held means the level shrank.
    return static_cast<std::int32_t>(pages.back().size()) / kRecordSize >
           count - last * kPageRecords;
}

void LevelPages::fill(AppendReadFile& file, std::int32_t count, std::int32_t page, Page& bytes)
{
    const std::int32_t start = page * kPageRecords;
    // The last page wants only the level's records past its start, such as 88 for page 2 of 600.
    const std::int32_t wanted = std::min(kPageRecords, count - start);
    const auto held = static_cast<std::int32_t>(bytes.size()) / kRecordSize;
    // A page that already holds what it wants, or a start the file rejects, is left as it is.
    if (held >= wanted || !file.set_position(std::int64_t{start + held} * kRecordSize)) {
        return;
    }
    const std::int32_t missing = wanted - held;
    bytes.resize(static_cast<std::size_t>(wanted) * kRecordSize);
    const std::int32_t got = file.read(bytes.data() + held * kRecordSize, missing * kRecordSize);
    // A partly read record is dropped, so the page keeps whole records and the next fill resumes
    // on a record boundary.
    const std::int32_t whole = std::max(got, 0) / kRecordSize;
    bytes.resize(static_cast<std::size_t>(held + whole) * kRecordSize);
}

void LevelPages::forget()
{
    for (std::vector<Page>& pages : pages_) {
        pages.clear();
    }
}

} // namespace gps
