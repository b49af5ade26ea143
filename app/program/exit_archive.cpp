#include "app/program/exit_archive.h"

#include "app/forms/form_message.h"
#include "app/track/track_folders.h"
#include "base/os/file_info.h"
#include "base/os/file_system.h"
#include "base/os/folder_walk.h"
#include "base/os/log.h"
#include "base/os/path.h"

namespace {

// Adds up the sizes of the files a walk meets.
class SizeCounter : public os::Finder {
public:
    bool on_file(const std::u16string& path) override
    {
        bytes += FileInfo(path).size();
        return true;
    }

    double bytes = 0.0;
};

// What the archive holds at most: today's files as they are, before compression.
double today_bytes()
{
    SizeCounter counter;
    walk_folder(counter, today_folder, u"*.*", u"*", false);
    return counter.bytes;
}

const char16_t* reason_key(platform::FolderRefusal refusal)
{
    switch (refusal) {
    case platform::FolderRefusal::missing:
        return u"Folder_missing";
    case platform::FolderRefusal::read_only:
        return u"Folder_read_only";
    case platform::FolderRefusal::full:
        return u"Folder_full";
    default:
        return u"Archive_failed";
    }
}

void tell_archive_not_written(Document& document)
{
    const std::u16string folder = document.best_track_folder();
    const platform::FolderRefusal refusal = archive_refusal(folder, today_bytes());
    const std::u16string text = document.translate(u"Archive_not_written") + u"\n" + folder +
                                u"\n" + document.translate(reason_key(refusal)) + u"\n" +
                                document.translate(u"Track_kept");
    FormMessage box(nullptr, document.dialogs_skin, document.translate(u"Warning"), text,
                    u"MessageOk");
    box.do_modal();
}

} // namespace

ExportResult export_at_exit(Document& document, bool tell_user)
{
    const ExportResult result = document.export_kmz(document.track, u"");
    if (result != ExportResult::failed)
        return result;
    os::log() << (tell_user ? u"Marvento: today's archive was not written; the user is told\n"
                            : u"Marvento: today's archive was not written at the signal's end\n");
    if (tell_user)
        tell_archive_not_written(document);
    return result;
}

platform::FolderRefusal archive_refusal(const std::u16string& folder, double needed_bytes)
{
    const platform::FolderRefusal refusal = platform::folder_refusal(os::expand_path(folder));
    if (refusal == platform::FolderRefusal::none && os::get_free_space(folder) < needed_bytes)
        return platform::FolderRefusal::full;
    return refusal;
}
