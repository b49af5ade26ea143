/*
 * Builds the statistics table around a ListValues grid filled from the given figures and keeps a
 * pointer to them, so those figures must outlive the form; the soft key's Close command closes it.
 */
#include "app/forms/form_statistics.h"

FormStatistics::FormStatistics(vestro::Form* owner, vestro::Properties& properties,
                               const TrackFigures& statistics)
    : vestro::Form(owner, properties, u"FormStatistics"),
      menu_main_(*this, u"menuMain", vestro::ControlMode::BY_ID),
      close_key_(*this, u"Close", u":)", 1, u"#smartphone_ok#"),
      lst_values_(*this, u"lstValues", vestro::ControlMode::BY_ID, statistics),
      statistics_(&statistics)
{}

FormStatistics::~FormStatistics() = default;

void FormStatistics::on_menu_item_click_broadcast(const std::u16string& id)
{
    if (id == u"Close")
        close();
}
