#include "app/forms/form_statistics.h"

FormStatistics::FormStatistics(vestro::Form* owner, vestro::Properties& properties,
                               const TrackStatistics& statistics)
    : vestro::Form(owner, properties, u"FormStatistics"),
      lst_values_(*this, u"lstValues", vestro::ControlMode::BY_ID, statistics),
      statistics_(&statistics)
{}

FormStatistics::~FormStatistics() = default;

void FormStatistics::on_menu_item_click_broadcast(const std::u16string& id)
{
    if (id == u"Close")
        close();
}
