#pragma once

namespace fundo {

// Base of classes that own a resource and must be neither copied nor assigned.
class Nocopy {
protected:
    Nocopy() = default;
    ~Nocopy() = default;

public:
    Nocopy(const Nocopy&) = delete;
    Nocopy& operator=(const Nocopy&) = delete;
};

} // namespace fundo
