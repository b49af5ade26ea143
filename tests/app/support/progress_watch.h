#pragma once

// Looks at every progress box while it lives, each time the box shows how far its work got
// (FormProgress::Watch): a short piece of work has too few steps for a message of the test's own
// to be dispatched during one, so a test looks at the box here, where it certainly stands.
//
//   const app_test::ProgressWatch watch([&](FormProgress& box, double done) { ... });
//   list.on_menu_item_click_broadcast(u"Save_gpx");

#include <utility>

#include "app/forms/form_progress.h"

namespace app_test {

class ProgressWatch {
public:
    explicit ProgressWatch(FormProgress::Watch watch)
        : previous_(FormProgress::set_watch(std::move(watch)))
    {}
    ~ProgressWatch() { FormProgress::set_watch(std::move(previous_)); }
    ProgressWatch(const ProgressWatch&) = delete;
    ProgressWatch& operator=(const ProgressWatch&) = delete;

private:
    FormProgress::Watch previous_;
};

} // namespace app_test
