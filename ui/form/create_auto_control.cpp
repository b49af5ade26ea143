#include "ui/controls/control_button.h"
#include "ui/controls/control_frame.h"
#include "ui/controls/control_panel.h"
#include "ui/controls/control_picture.h"
#include "ui/form/container.h"
#include "ui/form/control.h"

namespace vestro {

namespace {

using MakeControl = std::unique_ptr<Control> (*)(Container& container, const std::u16string& id,
                                                 ControlMode mode);

template <typename ControlClass>
std::unique_ptr<Control> make(Container& container, const std::u16string& id, ControlMode mode)
{
    return std::make_unique<ControlClass>(container, id, mode);
}

struct AutoControlClass {
    const char16_t* name;
    MakeControl make;
};

// The skin's class names of the controls a section may list, each with its maker: one row per
// control class, `make<TheClass>` for a class built from (container, id, mode), a lambda
// without captures for any other constructor. Names are compared whole and case-sensitive.
constexpr AutoControlClass auto_control_classes[] = {
    {u"Auto.Button", make<ControlButton>},
    {u"Auto.Frame", make<ControlFrame>},
    {u"Auto.Panel", make<ControlPanel>},
    {u"Auto.Picture", make<ControlPicture>},
};

} // namespace

std::unique_ptr<Control> create_auto_control(const std::u16string& class_name, Container& container,
                                             const std::u16string& id, ControlMode mode)
{
    for (const AutoControlClass& row : auto_control_classes)
        if (class_name == row.name)
            return row.make(container, id, mode);
    return nullptr;
}

} // namespace vestro
