#include "tests/app/support/modal_pilot.h"

#include <gtest/gtest.h>

#include "platform/menu/popup_menu.h"
#include "platform/window/message.h"
#include "platform/window/window.h"
#include "ui/form/form_impl.h"

namespace app_test {

namespace {

constexpr char16_t pilot_class[] = u"ModalPilot";
constexpr std::uint32_t knock_message = platform::WM_USER + 77;
// Far more than any test needs on a loaded machine; only a stuck test reaches it.
constexpr std::chrono::seconds real_limit{90};

constexpr std::uint32_t vk_f1 = 0x70;
constexpr std::uint32_t vk_f2 = 0x71;

} // namespace

void tap(platform::HeadlessDisplay& display, const vestro::Form& form,
         const vestro::Control& control)
{
    const vestro::Point at = form.get_window_position() + control.position() +
                             vestro::Point{control.size().x / 2, control.size().y / 2};
    display.tap(platform::Point{at.x, at.y});
    vestro::FormImpl::pump_messages();
}

void press_soft_key(platform::HeadlessDisplay& display, bool left, const std::u16string& entry)
{
    const platform::PopupMenuAnswer previous =
        platform::set_popup_menu_hook([entry](const platform::PopupMenuRequest& request) {
            const int count = platform::get_menu_item_count(request.menu);
            for (int i = 0; i < count; ++i) {
                const auto item = platform::get_menu_entry(request.menu, i);
                if (item && item->text == entry)
                    return item->id;
            }
            return std::uintptr_t{0};
        });
    // The bar shows the entries of the form's state once the form has handled what is
    // waiting; a key pressed before would choose what the bar showed before.
    vestro::FormImpl::pump_messages();
    display.press_key(left ? vk_f1 : vk_f2, 0);
    vestro::FormImpl::pump_messages();
    platform::set_popup_menu_hook(previous);
}

ModalPilot::ModalPilot(Advance advance)
    : advance_(std::move(advance)), limit_(std::chrono::steady_clock::now() + real_limit)
{
    platform::register_class(platform::WindowClass{pilot_class, &ModalPilot::procedure});
    platform::CreateInfo info;
    info.class_name = pilot_class;
    window_ = platform::create_window(info);
    platform::set_window_user_data(window_, reinterpret_cast<std::intptr_t>(this));
    knocker_ = std::thread([this] {
        auto last = std::chrono::steady_clock::now();
        while (!stop_.load()) {
            // A loop that takes a message without dispatching it may swallow a knock: one that
            // was not answered for a while is sent again.
            const auto now = std::chrono::steady_clock::now();
            if (now - last > std::chrono::milliseconds(20))
                pending_.store(false);
            if (knock())
                last = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
}

ModalPilot::~ModalPilot()
{
    stop_.store(true);
    knocker_.join();
    platform::destroy_window(window_);
}

void ModalPilot::when(std::function<bool()> ready, std::function<void()> action)
{
    steps_.push_back(Step{std::move(ready), std::move(action)});
}

void ModalPilot::advance_clock_while(std::function<bool()> condition, std::uint64_t step_ms)
{
    advance_while_ = std::move(condition);
    step_ms_ = step_ms;
}

// One knock waits in the queue at a time, so a busy UI thread is not flooded.
bool ModalPilot::knock()
{
    if (pending_.exchange(true))
        return false;
    platform::post_message(window_, knock_message, 0, 0);
    return true;
}

platform::LResult ModalPilot::procedure(platform::WindowHandle window, std::uint32_t message,
                                        platform::WParam wparam, platform::LParam lparam)
{
    auto* self = reinterpret_cast<ModalPilot*>(platform::get_window_user_data(window));
    if (message != knock_message || !self)
        return platform::default_window_proc(window, message, wparam, lparam);
    self->pending_.store(false);
    self->on_knock();
    return 0;
}

void ModalPilot::on_knock()
{
    if (!finished() && std::chrono::steady_clock::now() > limit_) {
        if (!timed_out_)
            ADD_FAILURE() << "the pilot got stuck after " << next_ << " of " << steps_.size()
                          << " steps";
        timed_out_ = true;
    }
    if (timed_out_) {
        if (vestro::Form* form = vestro::Form::current_form())
            form->close();
        return;
    }
    // An action that pumps messages goes on undisturbed; one that opens a dialog runs the next
    // steps from inside the dialog's loop.
    vestro::Form* const form = vestro::Form::current_form();
    if (!acting_in_.empty() && acting_in_.back() == form)
        return;
    if (!finished() && steps_[next_].ready()) {
        const std::function<void()> action = steps_[next_++].action;
        acting_in_.push_back(form);
        action();
        acting_in_.pop_back();
        return;
    }
    if (advance_ && advance_while_ && advance_while_())
        advance_(step_ms_);
}

} // namespace app_test
