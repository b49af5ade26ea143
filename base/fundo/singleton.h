#pragma once

#include "base/fatal/gluck.h"

namespace fundo {

// Makes the one object of class T reachable from everywhere and refuses a second one.
// T derives from Singleton<T> (directly or through fundo::Document). A second object while
// the first lives is a programming error and ends the process through Gluck.
template <class T>
class Singleton {
public:
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

    // The one object, null while none exists. Callers use it only while the object lives.
    static T* instance() { return instance_ ? static_cast<T*>(instance_) : nullptr; }

protected:
    Singleton()
    {
        if (instance_)
            Gluck(u"Singleton::Singleton()", u"Singleton is already instantiated");
        instance_ = this;
    }
    // Also runs when T's constructor throws, so a failed construction leaves no instance.
    ~Singleton() { instance_ = nullptr; }

private:
    // Kept as the base pointer: T is not fully constructed when the pointer is taken.
    inline static Singleton* instance_ = nullptr;
};

} // namespace fundo
