#pragma once

// While a dialog keeps the user to itself (its modal loop, or a long computation that comes
// before it), the windows of every other live form are disabled; those that were enabled are
// enabled again when the holder ends, as far as their forms still live.
//
//   {
//       OtherFormsDisabled others(dialog);
//       ... the dialog's loop or computation ...
//   }
//
// UI thread only.

#include <vector>

#include "platform/window/window_types.h"

namespace vestro {

class Form;

class OtherFormsDisabled {
public:
    explicit OtherFormsDisabled(const Form& form);
    ~OtherFormsDisabled();
    OtherFormsDisabled(const OtherFormsDisabled&) = delete;
    OtherFormsDisabled& operator=(const OtherFormsDisabled&) = delete;

private:
    std::vector<platform::WindowHandle> disabled_;
};

} // namespace vestro
