#pragma once

// Every section the program builds from each skin, in the order its forms ask for them: the form
// sections, the controls each form looks up, those the skin must create itself, the template
// forms that panels name, the kind sections that lists name and those that these kinds name in
// turn. A form also builds every control that its skin section creates, so each of those must
// have its own section too. A skin that lacks one would end the program with a developer's fatal
// box at the first form built from it, maybe in the middle of a recording; checked at start-up,
// it is refused before anything is recorded.
//
//   if (!skin_answers(document.dialogs_skin, dialogs_skin_lookups())) ...  // tell the user, end

#include <span>

namespace vestro {
class Properties;
}

struct SkinLookup {
    enum class Type {
        form,         // a form section by name, which must give its "Size"
        control,      // a control of the last form
        auto_control, // a control of the last form that the form section creates, of kind detail
        template_of,  // a control of the last form whose string detail names a template form
        kind_of,      // a control of the last form whose string detail names a kind section
        kind_of_kind, // a string of the kind last named by kind_of that names a kind section
        template_control, // a control of the last template form named
        template_auto,    // such a control that the template creates, of kind detail
        kind,             // a kind section by name
    };

    Type type;
    const char16_t* name;
    const char16_t* detail = nullptr;
};

std::span<const SkinLookup> main_skin_lookups();
std::span<const SkinLookup> dialogs_skin_lookups();

// True when the skin's file is whole (not cut short: every section it links lies in it) and
// answers every lookup without ending the process; what is missing is logged.
bool skin_answers(const vestro::Properties& skin, std::span<const SkinLookup> lookups);
