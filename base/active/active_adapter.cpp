#include "base/active/active_adapter.h"

void ActiveAdapter::notify_and_wait()
{
    Notify();
    event_.wait();
}

void ActiveAdapter::DoCancel()
{
    request_termination();
    event_.set();
}

void ActiveAdapter::run()
{
    reader_main();
    // Tested and completed in one step under the scheduler's lock, so a cancel on the UI
    // thread cannot slip in between.
    NotifyIfActive();
}

void ActiveAdapter::RunL()
{
    if (!on_completion())
        return;
    SetActive();
    event_.set();
}
