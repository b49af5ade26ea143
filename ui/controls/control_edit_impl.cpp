/*
 * Chooses the edit control's platform half: a native edit window on smartphones, otherwise a plain
 * implementation.
 */
#include "ui/controls/control_edit_impl.h"

#include "ui/controls/control_edit_native_impl.h"
#include "ui/form/form_impl.h"

namespace vestro {

std::unique_ptr<ControlEditImpl> ControlEditImpl::create(ControlEdit& edit)
{
    return create(edit, FormImpl::is_smartphone());
}

std::unique_ptr<ControlEditImpl> ControlEditImpl::create(ControlEdit& edit, bool smartphone)
{
    if (smartphone)
        return std::make_unique<ControlEditNativeImpl>(edit);
    // Passing true makes draws() report that the framework draws and edits the control.
    return std::make_unique<ControlEditImpl>(true);
}

} // namespace vestro
