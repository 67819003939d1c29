// The two conversions between Euler angles in degrees and quaternions that the rotation
// definitions show and read their editors with.
//
// This unit is compiled with -ffp-contract=off and its functions are out of line: the quaternion
// made from the editor's angles while translating a report must equal, bit for bit, the one made
// from the same angles while synchronising, or the editor would be reset to the principal angles
// after every edit. A fused multiply-add in one place and not the other differs by an ulp.
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "torvu-ui/inspector/editors/value_editor.hpp"

namespace torvu {

namespace {

template <class T>
struct AngleFactors;
template <>
struct AngleFactors<f32> {
  static constexpr f32 to_radians = 0.017453292f;
  static constexpr f32 to_degrees = 57.29578f;
};
template <>
struct AngleFactors<f64> {
  static constexpr f64 to_radians = 0.017453292519943295;
  static constexpr f64 to_degrees = 57.29577951308232;
};

// p * r, Hamilton's product, written out as the conversion is specified.
template <class T>
glm::qua<T, glm::defaultp> hamilton(const glm::qua<T, glm::defaultp>& p, const glm::qua<T, glm::defaultp>& r) {
  glm::qua<T, glm::defaultp> q;
  q.w = p.w * r.w - p.x * r.x - p.y * r.y - p.z * r.z;
  q.x = p.w * r.x + p.x * r.w + p.y * r.z - p.z * r.y;
  q.y = p.w * r.y - p.x * r.z + p.y * r.w + p.z * r.x;
  q.z = p.w * r.z + p.x * r.y - p.y * r.x + p.z * r.w;
  return q;
}

template <class T>
glm::qua<T, glm::defaultp> quat_of(T x, T y, T z, T w) {
  glm::qua<T, glm::defaultp> q;  // stored x, y, z, w; glm's constructor takes w first
  q.x = x;
  q.y = y;
  q.z = z;
  q.w = w;
  return q;
}

}  // namespace

template <class T>
[[gnu::noinline]] glm::vec<3, T, glm::defaultp> quat_to_euler_degrees(const glm::qua<T, glm::defaultp>& q) {
  const T x = q.x, y = q.y, z = q.z, w = q.w;
  const T m00 = x * x + w * w - y * y - z * z;
  const T m10 = T(2) * (x * y + w * z);
  const T m20 = T(2) * (x * z - w * y);
  const T m21 = T(2) * (y * z + w * x);
  const T m22 = w * w - x * x - y * y + z * z;
  const T m01 = T(2) * (x * y - w * z);
  const T m02 = T(2) * (x * z + w * y);
  constexpr T k = AngleFactors<T>::to_degrees;
  if (std::abs(m20) < T(1)) {
    const T s = std::asin(m20);
    const T c = std::cos(s);
    const T roll = std::atan2(m21 / c, m22 / c);
    const T yaw = std::atan2(m10 / c, m00 / c);
    return {roll * k, -s * k, yaw * k};
  }
  // Gimbal lock: the yaw folds into the roll. A NaN lands here as well.
  if (m20 <= T(-1)) return {std::atan2(m01, m02) * k, T(90), T(0)};
  return {-std::atan2(m01, -m02) * k, T(-90), T(0)};
}

template <class T>
[[gnu::noinline]] glm::qua<T, glm::defaultp> euler_degrees_to_quat(const glm::vec<3, T, glm::defaultp>& angles) {
  constexpr T d = AngleFactors<T>::to_radians;
  T s[3];
  T c[3];
  for (int i = 0; i < 3; ++i) {
    const T half = (angles[i] * d) * T(0.5);
    s[i] = std::sin(half);
    c[i] = std::cos(half);
  }
  // The zero parts are 0 * s, so that an infinite or NaN angle spreads its NaN alike.
  const auto qx = quat_of(s[0], T(0) * s[0], T(0) * s[0], c[0]);
  const auto qy = quat_of(T(0) * s[1], s[1], T(0) * s[1], c[1]);
  const auto qz = quat_of(T(0) * s[2], T(0) * s[2], s[2], c[2]);
  return hamilton(hamilton(qz, qy), qx);
}

template glm::vec<3, f32, glm::defaultp> quat_to_euler_degrees<f32>(const glm::qua<f32, glm::defaultp>&);
template glm::vec<3, f64, glm::defaultp> quat_to_euler_degrees<f64>(const glm::qua<f64, glm::defaultp>&);
template glm::qua<f32, glm::defaultp> euler_degrees_to_quat<f32>(const glm::vec<3, f32, glm::defaultp>&);
template glm::qua<f64, glm::defaultp> euler_degrees_to_quat<f64>(const glm::vec<3, f64, glm::defaultp>&);

}  // namespace torvu
