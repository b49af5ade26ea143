/*
 * Small east-north-up vector for offsets. The compound operators change it in place, and the
 * binary ones build on them.
 */
#pragma once

#include <cmath>

namespace gps {

// An offset in metres on the local flat approximation: east, north, up.
struct Vector3 {
    double east = 0.0;
    double north = 0.0;
    double up = 0.0;

    Vector3& operator+=(const Vector3& other)
    {
        east += other.east;
        north += other.north;
        up += other.up;
        return *this;
    }
    Vector3& operator-=(const Vector3& other)
    {
        east -= other.east;
        north -= other.north;
        up -= other.up;
        return *this;
    }
    Vector3& operator*=(double factor)
    {
        east *= factor;
        north *= factor;
        up *= factor;
        return *this;
    }

    // Reverses the offset, as distance_to_segment does to turn p→a into a→p.
    Vector3 operator-() const { return {-east, -north, -up}; }
    double dot(const Vector3& other) const
    {
        return east * other.east + north * other.north + up * other.up;
    }
    // Euclidean norm: the vector's dot product with itself, under a square root.
    double length() const { return std::sqrt(dot(*this)); }
};

// a is taken by value, so the compound operator changes the copy and the caller's vector is
// untouched.
inline Vector3 operator+(Vector3 a, const Vector3& b)
{
    return a += b;
}
inline Vector3 operator-(Vector3 a, const Vector3& b)
{
    return a -= b;
}
inline Vector3 operator*(Vector3 a, double factor)
{
    return a *= factor;
}
// Lets a scalar stand on either side, as in (k / m) * s.
inline Vector3 operator*(double factor, Vector3 a)
{
    return a *= factor;
}

} // namespace gps
