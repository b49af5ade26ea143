#include "ui/controls/control_button.h"
#include "ui/controls/control_frame.h"
#include "ui/controls/control_panel.h"
#include "ui/controls/control_picture.h"
#include "ui/form/container.h"
#include "ui/form/control.h"

namespace vestro {

// The control classes that skin sections may list join this table as they are built.
std::unique_ptr<Control> create_auto_control(const std::u16string& class_name, Container& container,
                                             const std::u16string& id, ControlMode mode)
{
    if (class_name == u"Auto.Button")
        return std::make_unique<ControlButton>(container, id, mode);
    if (class_name == u"Auto.Panel")
        return std::make_unique<ControlPanel>(container, id, mode);
    if (class_name == u"Auto.Frame")
        return std::make_unique<ControlFrame>(container, id, mode);
    if (class_name == u"Auto.Picture")
        return std::make_unique<ControlPicture>(container, id, mode);
    return nullptr;
}

} // namespace vestro
