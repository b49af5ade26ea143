/*
 * Lists a folder once through the platform, reports matching files and then matching sub-folders
 * to the Finder, and recurses into each sub-folder right after reporting it. find_drives hands
 * each storage card outside the documents folder to on_folder.
 */
#include "base/os/folder_walk.h"

#include <optional>
#include <vector>

#include "base/os/log.h"
#include "base/os/path.h"
#include "platform/files/file_system.h"

namespace {

// An empty folder is listed as "." without expansion, so join_path later yields bare names; any
// other folder is listed expanded while reports keep it as passed.
std::optional<std::vector<platform::FolderEntry>> list(const std::u16string& folder)
{
    return platform::list_folder(folder.empty() ? std::u16string(u".") : os::expand_path(folder));
}

// False when a callback ended the walk of this folder.
bool report_files(os::Finder& finder, const std::u16string& folder,
                  const std::vector<platform::FolderEntry>& entries, const std::u16string& mask)
{
    for (const platform::FolderEntry& entry : entries) {
        if (entry.is_folder || !platform::matches_file_mask(mask, entry.name))
            continue;
        if (!finder.on_file(os::join_path(folder, entry.name)))
            return false;
    }
    return true;
}

void report_folders(os::Finder& finder, const std::u16string& folder,
                    const std::vector<platform::FolderEntry>& entries,
                    const std::u16string& file_mask, const std::u16string& folder_mask,
                    bool recurse)
{
    for (const platform::FolderEntry& entry : entries) {
        if (!entry.is_folder || !platform::matches_file_mask(folder_mask, entry.name))
            continue;
        const std::u16string path = os::join_path(folder, entry.name);
        if (!finder.on_folder(path))
            return;
        // Linked sub-folders are reported but not entered, so a link back to an ancestor cannot
        // loop the walk; a false inside a sub-folder ends only that sub-folder.
        if (recurse && !entry.is_link)
            walk_folder(finder, path, file_mask, folder_mask, recurse);
    }
}

} // namespace

bool walk_folder(os::Finder& finder, const std::u16string& folder, const std::u16string& file_mask,
                 const std::u16string& folder_mask, bool recurse)
{
    const auto entries = list(folder);
    // A folder that cannot be listed calls nothing.
    if (!entries)
        return true;
    if (!report_files(finder, folder, *entries, file_mask))
        return true;
    report_folders(finder, folder, *entries, file_mask, folder_mask, recurse);
    return true;
}

bool find_drives(os::Finder& finder)
{
    const std::u16string documents = os::expand_path(u"%my_documents%");
    os::log() << u"find_drives: mydoc={" << documents << u"}\n";
    for (const std::u16string& card : platform::storage_cards()) {
        // The card is the outer folder here: card "/media/sd" with documents "/media/sd/Documents"
        // is skipped, as is a card mounted at the documents folder itself.
        if (os::is_path_under(card, documents)) {
            os::log() << u"skipping result={" << card << u"}\n";
            continue;
        }
        os::log() << u"returning result={" << card << u"}\n";
        if (!finder.on_folder(card))
            break;
    }
    return true;
}
