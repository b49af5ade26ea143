#pragma once

// The statistics of a stretch of track as a table (skin form "FormStatistics" of the main
// skin). Any activated row, like the "Close" command of its soft key, closes the form; the
// caller then reads the chart mode and point index the grid left behind.
//
//   FormStatistics form(&view, skin, totals);   // totals must outlive the form
//   form.do_modal();
//   view.set_view_point(form.values().chart_mode(), form.values().point_index());
//
// UI thread only.

#include <string>

#include "app/forms/list_values.h"
#include "app/statistics/track_figures.h"
#include "ui/form/form.h"
#include "ui/menu/control_menu_main.h"
#include "ui/menu/menu_main_button.h"

class FormStatistics : public vestro::Form {
public:
    FormStatistics(vestro::Form* owner, vestro::Properties& properties,
                   const TrackFigures& statistics);
    ~FormStatistics() override;

    void on_menu_item_click_broadcast(const std::u16string& id) override;

    ListValues& values() { return lst_values_; }
    const TrackFigures& statistics() const { return *statistics_; }
    const vestro::MenuMainButton& close_key() const { return close_key_; }

private:
    vestro::ControlMenuMain menu_main_;
    vestro::MenuMainButton close_key_;
    ListValues lst_values_;
    const TrackFigures* statistics_;
};
