/*
 * Creates a form's implementation for its owner and, on destruction, clears the implementation's
 * link back to the form before the unique pointer deletes it.
 */
#include "ui/form/form_impl_holder.h"

#include "ui/form/form_impl.h"

namespace vestro {

FormImplHolder::FormImplHolder(Form* owner) : impl_(std::make_unique<FormImpl>(owner))
{}

FormImplHolder::~FormImplHolder()
{
    impl_->set_form(nullptr);
}

} // namespace vestro
