/*
 * Forwards to a standard recursive mutex, so the holding thread may lock again; the guard pairs
 * lock and unlock.
 */
#include "base/fundo/mutex.h"

namespace fundo {

Mutex::Mutex() = default;

Mutex::~Mutex() = default;

void Mutex::lock()
{
    mutex_.lock();
}

void Mutex::unlock()
{
    mutex_.unlock();
}

MutexGuard::MutexGuard(Mutex& mutex) : mutex_(mutex)
{
    mutex_.lock();
}

MutexGuard::~MutexGuard()
{
    mutex_.unlock();
}

} // namespace fundo
