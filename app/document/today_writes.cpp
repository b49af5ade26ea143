#include "app/document/today_writes.h"

#include "app/track/track_folders.h"
#include "base/os/log.h"
#include "base/os/path.h"

namespace {

platform::FolderRefusal refusal_of(const StoredTrack* track)
{
    const platform::FolderRefusal refusal = platform::folder_refusal(os::expand_path(today_folder));
    if (refusal == platform::FolderRefusal::read_only || refusal == platform::FolderRefusal::other)
        return refusal;
    if (track && !track->track.is_writable())
        return platform::FolderRefusal::read_only;
    return platform::FolderRefusal::none;
}

} // namespace

void TodayWrites::check(const StoredTrack* track)
{
    // A write that a full volume or level files at their largest size refused is told as such,
    // and probing the folder again at every fix they refuse would tell nothing more.
    if (refused() || (track && (track->track.volume_full() || track->track.levels_full())))
        return;
    refusal_ = refusal_of(track);
    if (refused())
        os::log() << u"Document: today's folder " << os::expand_path(today_folder)
                  << u" cannot be written; no fix is recorded from now on, and what it holds goes "
                     u"into its archive at the end\n";
}

std::optional<platform::FolderRefusal> TodayWrites::take_untold()
{
    if (!refused() || told_)
        return std::nullopt;
    told_ = true;
    return refusal_;
}
