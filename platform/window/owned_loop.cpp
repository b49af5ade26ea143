/*
 * Keeps, per thread, every live OwnedLoop, registered by its constructor and removed by its
 * destructor. end_loops_of marks ended each loop whose owner is the window or lies under it, found
 * by walking parents up from the owner.
 */
#include "platform/window/owned_loop.h"

#include "platform/window/window.h"

#include <algorithm>
#include <vector>

namespace platform {
namespace {

thread_local std::vector<OwnedLoop*> open_loops;

} // namespace

OwnedLoop::OwnedLoop(WindowHandle owner) : owner_(owner)
{
    open_loops.push_back(this);
}

OwnedLoop::~OwnedLoop()
{
    std::erase(open_loops, this);
}

bool OwnedLoop::runs_for(WindowHandle window) const
{
    for (WindowHandle w = owner_; w != 0; w = get_parent(w))
        if (w == window)
            return true;
    return false;
}

void OwnedLoop::end_loops_of(WindowHandle window)
{
    if (window == 0)
        return;
    for (OwnedLoop* loop : open_loops)
        if (loop->runs_for(window))
            loop->ended_ = true;
}

} // namespace platform
