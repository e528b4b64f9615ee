// The game's maths vocabulary: GLM in a left-handed world (x right, y up, z forward), plus the
// integer voxel coordinate and boxes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace crumble {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;
/// Colour as four floats r, g, b, a in 0..1.
using Rgba = glm::vec4;

/// Integer grid coordinate of a voxel; the key of every per-voxel map.
struct Vec3i {
  int32_t x = 0;
  int32_t y = 0;
  int32_t z = 0;

  constexpr Vec3i() = default;
  constexpr Vec3i(int32_t x_, int32_t y_, int32_t z_) : x(x_), y(y_), z(z_) {}

  constexpr Vec3i operator+(Vec3i o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3i operator-(Vec3i o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3i operator*(int32_t k) const { return {x * k, y * k, z * k}; }
  constexpr Vec3i operator-() const { return {-x, -y, -z}; }
  constexpr Vec3i& operator+=(Vec3i o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  constexpr bool operator==(const Vec3i&) const = default;

  Vec3 ToVec3() const { return Vec3(float(x), float(y), float(z)); }
  static constexpr Vec3i Zero() { return {0, 0, 0}; }
  static constexpr Vec3i One() { return {1, 1, 1}; }
};

constexpr Vec3i Min(Vec3i a, Vec3i b) { return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z}; }
constexpr Vec3i Max(Vec3i a, Vec3i b) { return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z}; }

/// Float box as centre and extents (half sizes).
struct Aabb {
  Vec3 center{0.0f};
  Vec3 extents{0.0f};

  Vec3 Min() const { return center - extents; }
  Vec3 Max() const { return center + extents; }
  Vec3 Size() const { return extents * 2.0f; }
  static Aabb FromMinMax(Vec3 min, Vec3 max) { return {(min + max) * 0.5f, (max - min) * 0.5f}; }
  /// Grows the box so that it contains `point`.
  void Encapsulate(Vec3 point) { *this = FromMinMax(glm::min(Min(), point), glm::max(Max(), point)); }
  /// Grows the box so that it contains `other`.
  void Encapsulate(const Aabb& other) {
    *this = FromMinMax(glm::min(Min(), other.Min()), glm::max(Max(), other.Max()));
  }
  bool Contains(Vec3 p) const {
    Vec3 lo = Min(), hi = Max();
    return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
  }
  bool operator==(const Aabb&) const = default;
};

/// World bounds of a local box under a placement matrix.
Aabb TransformAabb(const Mat4& m, const Aabb& local);

/// The part of a segment inside a box, as parameters along it: 0 <= enter <= leave <= 1.
struct SegmentSpan {
  float enter;
  float leave;
};
/// Where the segment from `from` to `from + delta` lies in the box [lo, hi] (the slab test), or
/// nothing when it misses the box. Along an axis where the segment moves by no more than `still`,
/// it counts as standing: in the box's slab when its start is.
std::optional<SegmentSpan> SegmentInBox(Vec3 from, Vec3 delta, Vec3 lo, Vec3 hi, float still = 0.0f);

/// Integer box as minimum corner and size; its maximum corner is min + size (exclusive).
struct BoxInt {
  Vec3i min;
  Vec3i size;

  constexpr Vec3i Max() const { return min + size; }
  constexpr bool Contains(Vec3i p) const {
    Vec3i hi = Max();
    return p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x < hi.x && p.y < hi.y && p.z < hi.z;
  }
  constexpr bool operator==(const BoxInt&) const = default;
};

/// 2^power as the game computes it: 1 shifted left by the low five bits of power, as a float.
inline float PowerOfTwo(int32_t power) { return float(uint32_t(1) << (uint32_t(power) & 31u)); }

/// Translation-rotation-scale placement matrix.
Mat4 Trs(Vec3 position, Quat rotation, Vec3 scale);
/// Rotation from Euler angles in degrees, applied z, then x, then y (the usual game-engine order).
Quat EulerDegrees(Vec3 degrees);

}  // namespace crumble

template <>
struct std::hash<crumble::Vec3i> {
  size_t operator()(const crumble::Vec3i& v) const noexcept {
    uint64_t h = uint64_t(uint32_t(v.x)) * 0x9E3779B97F4A7C15ull;
    h ^= uint64_t(uint32_t(v.y)) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= uint64_t(uint32_t(v.z)) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return size_t(h);
  }
};
