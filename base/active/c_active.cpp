/*
 * Forwards SetActive, Notify, NotifyIfActive and Cancel to the application object's scheduler,
 * which changes the active flag and the ready list under its own lock.
 */
#include "base/active/c_active.h"

#include "base/active/c_active_scheduler.h"
#include "base/fatal/gluck.h"
#include "base/fundo/text.h"
#include "base/os/application.h"

namespace {

// Shared by all threads; fetch_add gives each new object a distinct number, starting at 1.
std::atomic<int> next_id{1};

} // namespace

CActive::CActive() : id_(next_id.fetch_add(1))
{}

CActive::~CActive()
{
    if (IsActive()) {
        Gluck(u"CActive::~CActive()",
              u"Active object " + fundo::format_int(id_).wide() + u" is already active");
    }
}

void CActive::SetActive()
{
    scheduler().set_active(this);
}

void CActive::Notify()
{
    scheduler().notify(this);
}

bool CActive::NotifyIfActive()
{
    return scheduler().notify_if_active(this);
}

void CActive::Cancel()
{
    // An idle object is left alone, so a second Cancel does nothing.
    if (IsActive())
        scheduler().cancel(this);
}

CActiveScheduler& CActive::scheduler()
{
    os::Application* application = os::Application::instance();
    if (!application)
        Gluck(u"CActive::scheduler()", u"Active objects need the application object");
    return application->get_scheduler();
}
