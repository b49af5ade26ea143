#include "base/active/c_active_scheduler.h"

#include <algorithm>

#include "base/active/c_active.h"
#include "base/fatal/gluck.h"
#include "base/fundo/atomic.h"
#include "base/fundo/text.h"
#include "base/os/log.h"
#include "platform/device/clock.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

namespace {

const char16_t class_name[] = u"CActiveSchedulerClass";
const char16_t window_title[] = u"CActiveScheduler";

std::u16string id_text(const CActive* object)
{
    return fundo::format_int(object->id()).wide();
}

template <class List>
bool erase_first(List& list, const CActive* object)
{
    const auto found = std::find(list.begin(), list.end(), object);
    if (found == list.end())
        return false;
    list.erase(found);
    return true;
}

} // namespace

CActiveScheduler::CActiveScheduler()
{
    platform::WindowClass window_class;
    window_class.name = class_name;
    window_class.procedure = &CActiveScheduler::window_proc;
    window_class.style = platform::CS_VREDRAW | platform::CS_HREDRAW | platform::CS_DBLCLKS;
    platform::register_class(window_class);

    platform::CreateInfo info;
    info.class_name = class_name;
    info.title = window_title;
    info.style = platform::WS_POPUP;
    info.x = platform::CW_USEDEFAULT;
    info.width = platform::CW_USEDEFAULT;
    window_ = platform::create_window(info);
    if (window_)
        platform::set_window_user_data(window_, reinterpret_cast<std::intptr_t>(this));
}

CActiveScheduler::~CActiveScheduler()
{
    const std::int32_t live = fundo::atomic_read(&active_counter_);
    if (live != 0) {
        Gluck(u"",
              u"Some active objects still live while scheduler is terminating active_counter=" +
                  fundo::format_int(live).wide());
    }
    if (window_) {
        platform::set_window_user_data(window_, 0);
        platform::destroy_window(window_);
    }
}

void CActiveScheduler::set_active(CActive* object)
{
    fundo::MutexGuard guard(lock_);
    if (object->active_.load()) {
        Gluck(u"CActiveScheduler::set_active()",
              u"Object " + id_text(object) + u" is already active");
    }
    mark_active(object);
}

void CActiveScheduler::notify(CActive* object)
{
    fundo::MutexGuard guard(lock_);
    if (!object->active_.load()) {
        Gluck(u"CActiveScheduler::notify()",
              u"Active object " + id_text(object) + u" is not active");
    }
    append_ready(object);
}

bool CActiveScheduler::notify_if_active(CActive* object)
{
    fundo::MutexGuard guard(lock_);
    if (!object->active_.load() || is_ready(object))
        return false;
    append_ready(object);
    return true;
}

bool CActiveScheduler::process_actives()
{
    CActive* object = nullptr;
    while (take_ready(object)) {
        if (trace_log_.load())
            os::log() << u"CActive::RunL() " << object->id() << u"\n";
        object->RunL();
    }
    return true;
}

void CActiveScheduler::cancel(CActive* object)
{
    object->DoCancel();
    bool took_message = false;
    bool quit = false;
    int quit_code = 0;
    for (;;) {
        {
            fundo::MutexGuard guard(lock_);
            // Idle: the UI thread ran it meanwhile (a timer cancelled on another thread can
            // meet its expiry). A timer restarted meanwhile on another thread is pending again:
            // it is taken out too, as no completion would come for it.
            if (!object->active_.load())
                break;
            if (unlist(object)) {
                mark_idle(object);
                break;
            }
        }
        platform::Message message;
        const int got = platform::get_message(message, window_, message_ready, message_ready);
        if (got < 0) {
            Gluck(u"CActiveScheduler::cancel()",
                  u"Active object " + id_text(object) + u" is cancelled outside the UI thread");
        }
        if (got == 0) {
            // Giving up here would leave the completion to arrive for an object its owner is
            // about to delete; the quit request is handed back to the program's loop instead.
            quit = true;
            quit_code = static_cast<int>(message.wparam);
            continue;
        }
        took_message = true;
    }
    if (took_message)
        platform::post_message(window_, message_ready, 0, 0);
    if (quit)
        platform::post_quit_message(quit_code);
}

void CActiveScheduler::check_timers()
{
    const bool ui_thread = on_ui_thread();
    if (ui_thread)
        platform::kill_timer(window_, timer_id);
    const std::int32_t nearest = notify_due_timers();
    if (ui_thread)
        arm_window_timer(nearest);
    else
        platform::post_message(window_, message_check_timers, 0, 0);
}

void CActiveScheduler::start_timer(fundo::Timer::Impl* timer, std::int32_t delay_ms)
{
    {
        fundo::MutexGuard guard(lock_);
        if (timer->active_.load())
            unlist(timer);
        mark_active(timer);
        timer->due = platform::tick_count() + static_cast<std::uint32_t>(delay_ms);
        timers_.push_back(timer);
    }
    check_timers();
}

platform::LResult CActiveScheduler::window_proc(platform::WindowHandle window,
                                                std::uint32_t message, platform::WParam wparam,
                                                platform::LParam lparam)
{
    auto* scheduler = reinterpret_cast<CActiveScheduler*>(platform::get_window_user_data(window));
    if (scheduler) {
        if (message == message_ready)
            scheduler->process_actives();
        else if (message == platform::WM_TIMER || message == message_check_timers)
            scheduler->check_timers();
    }
    return platform::default_window_proc(window, message, wparam, lparam);
}

bool CActiveScheduler::on_ui_thread() const
{
    return platform::is_window_of_current_thread(window_);
}

// Under the lock. An object being restarted (a timer) keeps its count.
void CActiveScheduler::mark_active(CActive* object)
{
    if (trace_log_.load())
        os::log() << u"CActive::SetActive() " << object->id() << u"\n";
    if (!object->active_.exchange(true))
        fundo::atomic_increment(&active_counter_);
}

// Under the lock.
void CActiveScheduler::mark_idle(CActive* object)
{
    object->active_.store(false);
    fundo::atomic_decrement(&active_counter_);
}

// Under the lock: takes the object out of the timer list or the ready list, whichever holds
// it; its active flag stays.
bool CActiveScheduler::unlist(CActive* object)
{
    return erase_first(timers_, object) || erase_first(ready_, object);
}

// Under the lock.
void CActiveScheduler::append_ready(CActive* object)
{
    if (trace_log_.load())
        os::log() << u"In CActive::Notify() " << object->id() << u"\n";
    ready_.push_back(object);
    platform::post_message(window_, message_ready, 0, 0);
}

// Under the lock.
bool CActiveScheduler::is_ready(CActive* object) const
{
    return std::find(ready_.begin(), ready_.end(), object) != ready_.end();
}

// Takes the first ready object and makes it idle, so its RunL may set it active again.
bool CActiveScheduler::take_ready(CActive*& object)
{
    fundo::MutexGuard guard(lock_);
    if (ready_.empty())
        return false;
    object = ready_.front();
    ready_.pop_front();
    if (!object->active_.load()) {
        Gluck(u"CActiveScheduler::process_actives()",
              u"Active object " + id_text(object) + u" is not marked active");
    }
    mark_idle(object);
    return true;
}

// Notifies the due timers (in the order they were started) and returns the milliseconds to
// the nearest one still pending, `no_timer_ms` when none is nearer.
std::int32_t CActiveScheduler::notify_due_timers()
{
    fundo::MutexGuard guard(lock_);
    const std::uint32_t now = platform::tick_count();
    std::int32_t nearest = no_timer_ms;
    std::vector<fundo::Timer::Impl*> pending;
    for (fundo::Timer::Impl* timer : timers_) {
        // Signed difference: the tick count's wrap does no harm.
        const auto remaining = static_cast<std::int32_t>(timer->due - now);
        if (remaining < 1) {
            notify(timer);
        } else {
            nearest = std::min(nearest, remaining);
            pending.push_back(timer);
        }
    }
    timers_.swap(pending);
    return nearest;
}

void CActiveScheduler::arm_window_timer(std::int32_t nearest_ms)
{
    if (nearest_ms < no_timer_ms)
        platform::set_timer(window_, timer_id, static_cast<std::uint32_t>(nearest_ms));
}
