/*
 * Exports today's track at exit; only a failed export is logged and, when tell_user is set, shown
 * in a box.
 */
#include "app/program/exit_archive.h"

#include "app/forms/archive_box.h"
#include "base/os/log.h"

ExportResult export_at_exit(Document& document, bool tell_user)
{
    const ExportResult result = document.export_kmz(document.track, u"");
    // Any other result returns without a log line.
    if (result != ExportResult::failed)
        return result;
    os::log() << (tell_user ? u"Marvento: today's archive was not written; the user is told\n"
                            : u"Marvento: today's archive was not written at the signal's end\n");
    if (tell_user)
        tell_archive_not_written(document, nullptr);
    return result;
}
