#pragma once

// The first base of every form: it owns the form's window implementation, so that the native
// window exists before the form's container part is built and after it is destroyed.

#include "base/fundo/nocopy.h"

#include <memory>

namespace vestro {

class Form;
class FormImpl;

class FormImplHolder : fundo::Nocopy {
public:
    FormImpl& impl() const { return *impl_; }

protected:
    // Creates the implementation (and its window) for a form with that owner.
    explicit FormImplHolder(Form* owner);
    // Clears the implementation's pointer back to the form, then deletes it.
    ~FormImplHolder();

private:
    std::unique_ptr<FormImpl> impl_;
};

} // namespace vestro
