/*
 * Keeps one process-wide observer pointer; install swaps it and tell forwards each lookup to it,
 * doing nothing while none is installed.
 */
#include "ui/skin/skin_lookup_observer.h"

namespace vestro {
namespace {

SkinLookupObserver* installed = nullptr;

} // namespace

SkinLookupObserver* SkinLookupObserver::install(SkinLookupObserver* observer)
{
    // Taken before the overwrite so the caller can reinstall it later.
    SkinLookupObserver* previous = installed;
    installed = observer;
    return previous;
}

void SkinLookupObserver::tell(const std::u16string& skin_path, const std::u16string& form,
                              const std::u16string& control)
{
    if (installed)
        installed->on_skin_lookup(skin_path, form, control);
}

} // namespace vestro
