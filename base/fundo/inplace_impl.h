#pragma once

#include <cstddef>
#include <new>
#include <utility>

#include "base/fundo/nocopy.h"

namespace fundo {

// Holds a platform implementation part inside the owning object, without a heap allocation and
// without showing the part's definition in the owner's header:
//
//   // file.h                                  // file.cpp
//   struct FileImpl;                           struct FileImpl { int descriptor = -1; };
//   class File {                               File::File() : impl_() {}
//     ...                                      File::~File() = default;
//     InplaceImpl<FileImpl, 16> impl_;
//   };
//
// T may be incomplete where the member is declared; it must be complete where the owner is
// constructed and destroyed (declare the owner's constructors and destructor out of line).
// Size and Align must be at least T's; the constructor checks this at compile time.
template <typename T, std::size_t Size, std::size_t Align = alignof(std::max_align_t)>
class InplaceImpl : Nocopy {
public:
    template <typename... Args>
    explicit InplaceImpl(Args&&... args)
    {
        static_assert(sizeof(T) <= Size, "InplaceImpl: Size is smaller than the implementation");
        static_assert(alignof(T) <= Align,
                      "InplaceImpl: Align is weaker than the implementation's");
        ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
    }
    ~InplaceImpl() { get()->~T(); }

    T* get() { return std::launder(reinterpret_cast<T*>(storage_)); }
    const T* get() const { return std::launder(reinterpret_cast<const T*>(storage_)); }
    T* operator->() { return get(); }
    const T* operator->() const { return get(); }
    T& operator*() { return *get(); }
    const T& operator*() const { return *get(); }

private:
    alignas(Align) unsigned char storage_[Size];
};

} // namespace fundo
