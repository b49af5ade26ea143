#pragma once

// What hears every section the skin holders are asked for while it is installed: a control of a
// form (both names), a kind section (an empty form name) or a form section itself, for its own
// properties or the controls it creates (an empty control name). A control or kind is told when
// the holder searches for it, not again while the holder answers from the section it found last,
// so lookups in a row for one section cost no more; install the observer before the skins load.
// The program installs none; a test installs one to hold the lookups the forms really make to
// the list that the start-up check reads.
//
//   class Recorder : public vestro::SkinLookupObserver { ... };
//   Recorder recorder;
//   vestro::SkinLookupObserver* previous = vestro::SkinLookupObserver::install(&recorder);
//   ... build the forms ...
//   vestro::SkinLookupObserver::install(previous);
//
// UI thread only, as the holders are.

#include <string>

namespace vestro {

class SkinLookupObserver {
public:
    virtual void on_skin_lookup(const std::u16string& skin_path, const std::u16string& form,
                                const std::u16string& control) = 0;

    // Installs the observer for every holder (nullptr: none) and returns the one installed
    // before.
    static SkinLookupObserver* install(SkinLookupObserver* observer);
    // Tells the installed observer of a lookup; nothing without one.
    static void tell(const std::u16string& skin_path, const std::u16string& form,
                     const std::u16string& control);

protected:
    ~SkinLookupObserver() = default;
};

} // namespace vestro
