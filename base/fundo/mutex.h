#pragma once

#include <mutex>

#include "base/fundo/nocopy.h"

namespace fundo {

// A lock for the threads of one process. It is re-entrant: the thread that holds it may take it
// again, and must release it as often as it took it. No thread may hold it when it is destroyed.
class Mutex : Nocopy {
public:
    Mutex();
    ~Mutex();

    void lock();
    void unlock();

private:
    std::recursive_mutex mutex_;
};

// Holds a Mutex for its scope and releases it on every path out, exceptions included.
class MutexGuard : Nocopy {
public:
    explicit MutexGuard(Mutex& mutex);
    ~MutexGuard();

private:
    Mutex& mutex_;
};

} // namespace fundo
