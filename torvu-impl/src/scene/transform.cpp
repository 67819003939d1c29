/*
 * Turns a node's position, rotation, scale, pivots and offsets into one 4x4 matrix, and keeps what
 * is derived from them in step. Two results are cached: matrix_, whose staleness dirty_ records,
 * and post_rotation_matrix_, the inverse of the post rotation's matrix, which is rebuilt eagerly.
 * Setters, visiting and reflected writes all raise dirty_, and those that can change the post
 * rotation also take care of its matrix. compute_matrix then works from the properties and that
 * second cache, with a short path for plain transforms.
 */
#include "torvu-impl/scene/transform.hpp"

#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include "torvu-core/log.hpp"
#include "torvu-core/reflect/debug_text.hpp"

namespace torvu {

namespace transform_cpp {

// Compares bits, not values: +0 and -0 count as different, and a NaN equals a NaN with the same
// bits.
[[gnu::always_inline]] inline bool same_bits(const glm::quat& a, const glm::quat& b) {
  return std::memcmp(&a, &b, sizeof(glm::quat)) == 0;
}

glm::vec3 apply(const glm::mat3& m, const glm::vec3& v) { return m * v; }

// glm's constructor takes w first. The quaternion (-1, 0, 0, 0) is the same rotation but fails
// this test, which merely sends it down the general path.
[[gnu::always_inline]] inline bool is_identity(const glm::quat& q) {
  return same_bits(q, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

// An identity post rotation passes: its cofactors give ones on the diagonal and +0 elsewhere, and
// dividing by a determinant of 1 keeps them so.
[[gnu::always_inline]] inline bool is_identity_matrix(const glm::mat3& m) {
  const glm::mat3 identity(1.0f);
  return std::memcmp(&m, &identity, sizeof(glm::mat3)) == 0;
}

[[gnu::always_inline]] inline bool is_positive_zero(const glm::vec3& v) {
  const glm::vec3 zero(0.0f);
  return std::memcmp(&v, &zero, sizeof(glm::vec3)) == 0;
}

// The nine entries' bits, four at a time (the last lane of the third group is padding), so that
// the tests below look at them all at once.
using Lanes = u32 __attribute__((vector_size(16)));

// Nine floats fill 36 of the 48 bytes. The three left over stay zero from the initializer, so they
// never look like a non-finite entry or a negative zero; without it the tests would read
// indeterminate lanes.
struct EntryBits {
  Lanes lanes[3];
  explicit EntryBits(const glm::mat3& m) : lanes{} { std::memcpy(lanes, &m, sizeof(m)); }
};

// Infinities and NaNs are the floats whose exponent bits are all set. 1.0f is 0x3f800000, so
// masking leaves a different word and it counts as finite.
constexpr u32 kExponentBits = 0x7f800000u;
constexpr u32 kNegativeZeroBits = 0x80000000u;

// A vector comparison yields all ones in a matching lane and zero in the others, so OR-ing the
// four lanes tells whether one matched.
[[gnu::always_inline]] inline bool any_lane(Lanes v) { return (v[0] | v[1] | v[2] | v[3]) != 0; }

[[gnu::always_inline]] inline Lanes not_finite(Lanes v) { return (v & kExponentBits) == kExponentBits; }

[[gnu::always_inline]] inline bool finite_entries(const glm::mat3& m) {
  const EntryBits e(m);
  return !any_lane(not_finite(e.lanes[0]) | not_finite(e.lanes[1]) | not_finite(e.lanes[2]));
}

[[gnu::always_inline]] inline bool any_negative_zero(const glm::mat3& m) {
  const EntryBits e(m);
  return any_lane((e.lanes[0] == kNegativeZeroBits) | (e.lanes[1] == kNegativeZeroBits) |
                  (e.lanes[2] == kNegativeZeroBits));
}

f32 zero_signed(bool negative) { return negative ? -0.0f : 0.0f; }

// What the identity times `m` times the identity gives, for finite entries: `m` itself, but for
// its negative zeros. Each product entry sums one entry with zeros of the signs of its row (then
// of its column), and a sum of zeros is -0 only when all of them are: a +0 stays +0.
glm::mat3 through_identities(const glm::mat3& m) {
  // First product: a zero entry is summed with zeros signed like the other entries of its glm
  // column m[c]. For a column (-0, 5, -2) the sum is -0 + 0 + -0 = +0, while in (-0, -5, -2) the
  // -0 survives.
  glm::mat3 left = m;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r)
      if (m[c][r] == 0.0f)
        left[c][r] = zero_signed(std::signbit(m[c][0]) && std::signbit(m[c][1]) && std::signbit(m[c][2]));
  // Second product: the same rule across the three columns of one row. It has to read left, not m,
  // because the first pass may already have changed signs.
  glm::mat3 both = left;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r)
      if (left[c][r] == 0.0f)
        both[c][r] =
            zero_signed(std::signbit(left[0][r]) && std::signbit(left[1][r]) && std::signbit(left[2][r]));
  return both;
}

// Inlined into the local matrix computation, where it is most of the work.
[[gnu::always_inline]] inline glm::mat3 rotation_matrix(const glm::quat& q) {
  // The quaternion isn't normalized: one of length k gives a rotation scaled by k squared, so w =
  // 2 alone gives 4 on the diagonal. For 90 degrees about z, w = z = 0.7071, m[0][0] is 0 and
  // m[0][1] is 1: the x axis turns onto y.
  const f32 x = q.x;
  const f32 y = q.y;
  const f32 z = q.z;
  const f32 w = q.w;
  glm::mat3 m;  // m[column][row]
  m[0][0] = w * w + x * x - y * y - z * z;
  m[1][0] = 2.0f * (x * y - w * z);
  m[2][0] = 2.0f * (x * z + w * y);
  m[0][1] = 2.0f * (x * y + w * z);
  m[1][1] = w * w - x * x + y * y - z * z;
  m[2][1] = 2.0f * (y * z - w * x);
  m[0][2] = 2.0f * (x * z - w * y);
  m[1][2] = 2.0f * (y * z + w * x);
  m[2][2] = w * w - x * x - y * y + z * z;
  return m;
}

template <class T>
std::string debug_of(const T& value, bool alternate) {
  return ReflectRef::of(value).debug(alternate);
}

// The text of a value that the read-only matrix query may change.
template <class T>
std::string cell_text(const T& value, bool alternate) {
  const std::array<debug_text::Field, 1> fields{{{"value", debug_of(value, alternate)}}};
  return debug_text::struct_text("Cell", fields, alternate);
}

}  // namespace transform_cpp

glm::mat3 quaternion_rotation_matrix(const glm::quat& q) { return transform_cpp::rotation_matrix(q); }

// Returns the inverse of the rotation's matrix. It is a full inverse, not a transpose, since a
// quaternion that isn't of unit length also scales: w = 2 gives a diagonal of 4, cofactors of 16
// and a determinant of 64, hence 0.25. A zero quaternion, or one so small that the determinant
// underflows to 0, logs a warning and yields the identity.
glm::mat3 build_post_rotation_matrix(const glm::quat& q) {
  const glm::mat3 m = quaternion_rotation_matrix(q);
  // a(r, c): row r, column c.
  const auto a = [&](int r, int c) { return m[c][r]; };
  // The cofactors of the first row serve twice, for the determinant and as the first column of the
  // inverse.
  const f32 c00 = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1);
  const f32 c01 = a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2);
  const f32 c02 = a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0);
  const f32 det = a(0, 0) * c00 + a(0, 1) * c01 + a(0, 2) * c02;
  // NaN compares unequal and takes the general path, as it must: it is no proof of singularity.
  if (det == 0.0f) {
    Log::warn("Unable to inverse post rotation matrix! Fallback to identity matrix.");
    return glm::mat3(1.0f);
  }
  // inverse(r, c) = cofactor(c, r) / det.
  glm::mat3 inv;
  const auto set = [&](int r, int c, f32 cofactor) { inv[c][r] = cofactor / det; };
  set(0, 0, c00);
  set(1, 0, c01);
  set(2, 0, c02);
  set(0, 1, a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2));
  set(1, 1, a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0));
  set(2, 1, a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1));
  set(0, 2, a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1));
  set(1, 2, a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2));
  set(2, 2, a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0));
  return inv;
}

// ---------------------------------------------------------------------------------------------
// Transform

Transform::Transform() : Transform(TransformBuilder()) {}

// The derived matrix is computed from the builder's value, not from post_rotation_, so it doesn't
// depend on the order in which the members are declared.
Transform::Transform(const TransformBuilder& builder)
    : local_scale_(builder.local_scale_),
      local_position_(builder.local_position_),
      local_rotation_(builder.local_rotation_),
      pre_rotation_(builder.pre_rotation_),
      post_rotation_(builder.post_rotation_),
      rotation_offset_(builder.rotation_offset_),
      rotation_pivot_(builder.rotation_pivot_),
      scaling_offset_(builder.scaling_offset_),
      scaling_pivot_(builder.scaling_pivot_),
      post_rotation_matrix_(build_post_rotation_matrix(builder.post_rotation_)) {}

// Like the setters below, this raises dirty_ even if the new value equals the old one.
glm::vec3 Transform::set_scale(const glm::vec3& value) {
  dirty_ = true;
  return local_scale_.replace_and_mark(value);
}
glm::vec3 Transform::set_position(const glm::vec3& value) {
  dirty_ = true;
  return local_position_.replace_and_mark(value);
}
glm::quat Transform::set_rotation(const glm::quat& value) {
  dirty_ = true;
  return local_rotation_.replace_and_mark(value);
}
glm::quat Transform::set_pre_rotation(const glm::quat& value) {
  dirty_ = true;
  return pre_rotation_.replace_and_mark(value);
}
// The one setter with a second cache to renew: compute_matrix reads post_rotation_matrix_ and
// never post_rotation_ itself, so dirty_ alone would leave the old rotation in effect.
glm::quat Transform::set_post_rotation(const glm::quat& value) {
  post_rotation_matrix_ = build_post_rotation_matrix(value);
  dirty_ = true;
  return post_rotation_.replace_and_mark(value);
}
glm::vec3 Transform::set_rotation_offset(const glm::vec3& value) {
  dirty_ = true;
  return rotation_offset_.replace_and_mark(value);
}
glm::vec3 Transform::set_rotation_pivot(const glm::vec3& value) {
  dirty_ = true;
  return rotation_pivot_.replace_and_mark(value);
}
glm::vec3 Transform::set_scaling_offset(const glm::vec3& value) {
  dirty_ = true;
  return scaling_offset_.replace_and_mark(value);
}
glm::vec3 Transform::set_scaling_pivot(const glm::vec3& value) {
  dirty_ = true;
  return scaling_pivot_.replace_and_mark(value);
}

// M = T(position) T(rotation_offset) T(rotation_pivot) R(pre) R(local) P T(-rotation_pivot)
//     T(scaling_offset) T(scaling_pivot) S(scale) T(-scaling_pivot), in closed form.
void Transform::compute_matrix() const {
  using transform_cpp::apply;
  // A plain position, rotation and scale (what most nodes have). For finite entries the general
  // sums below then give the rotation's matrix itself, the identity's zero products adding only
  // zeros (which only decide the signs of its own zeros), and the translation's zero terms leave
  // the position, a -0 turned into +0.
  if (transform_cpp::is_identity(pre_rotation_.get()) &&
      transform_cpp::is_identity_matrix(post_rotation_matrix_) &&
      transform_cpp::is_positive_zero(rotation_offset_.get()) &&
      transform_cpp::is_positive_zero(rotation_pivot_.get()) &&
      transform_cpp::is_positive_zero(scaling_offset_.get()) &&
      transform_cpp::is_positive_zero(scaling_pivot_.get())) {
    // The pre and post rotations are identities here, so the local rotation is the whole 3x3 part.
    glm::mat3 b = transform_cpp::rotation_matrix(local_rotation_.get());
    // An infinite or NaN entry must take the general path, where its products with the identity's
    // zeros spread NaN to other entries.
    if (transform_cpp::finite_entries(b)) {
      if (transform_cpp::any_negative_zero(b)) b = transform_cpp::through_identities(b);
      const glm::vec3& s = local_scale_.get();
      // Scaling the columns multiplies by S from the right, so the scale acts before the rotation.
      glm::mat3 bs = b;
      bs[0] *= s.x;
      bs[1] *= s.y;
      bs[2] *= s.z;
      // Finite factors can still overflow when multiplied. The general path multiplies bs by the
      // scaling pivot, and infinity times zero is NaN, so the translation would differ from the
      // bare position.
      if (transform_cpp::finite_entries(bs)) {
        for (int c = 0; c < 3; ++c) matrix_[c] = glm::vec4(bs[c], 0.0f);
        matrix_[3] = glm::vec4(local_position_.get() + 0.0f, 1.0f);
        return;
      }
    }
  }
  // The quaternions aren't multiplied together first, because the post rotation enters as an
  // inverted matrix.
  const glm::mat3 b = quaternion_rotation_matrix(pre_rotation_.get()) *
                      quaternion_rotation_matrix(local_rotation_.get()) * post_rotation_matrix_;
  const glm::vec3& s = local_scale_.get();
  glm::mat3 bs = b;
  bs[0] *= s.x;
  bs[1] *= s.y;
  bs[2] *= s.z;
  const glm::vec3& rp = rotation_pivot_.get();
  const glm::vec3& sp = scaling_pivot_.get();
  // With B for the rotations and S for the scale, the product's translation is position +
  // rotation_offset + rp + B(scaling_offset + sp - rp) - BS sp. For scale 2, sp = (1, 0, 0) and
  // nothing else set, this is 1 - 2 = -1 in x, so the point x = 1 maps to 2 - 1 = 1 and the pivot
  // stays in place.
  const glm::vec3 translation = local_position_.get() + rotation_offset_.get() + rp - apply(b, rp) +
                                apply(b, scaling_offset_.get()) + apply(b, sp) - apply(bs, sp);
  for (int c = 0; c < 3; ++c) matrix_[c] = glm::vec4(bs[c], 0.0f);
  matrix_[3] = glm::vec4(translation, 1.0f);
}

// Needs the post rotation as it was before the write. The comparison is by bits so that an
// unchanged NaN doesn't force a rebuild, and an unchanged singular rotation doesn't log its
// warning again.
void Transform::refresh_after_reflected_write(const glm::quat& post_rotation_before) {
  dirty_ = true;
  if (!transform_cpp::same_bits(post_rotation_.get(), post_rotation_before)) {
    post_rotation_matrix_ = build_post_rotation_matrix(post_rotation_.get());
  }
}

VisitResult Transform::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  Visitor& v = region->visitor();
  // A lambda, so that a failing property ends only this list and the refresh after it still runs.
  const auto visit_properties = [&]() -> VisitResult {
    TORVU_VISIT_TRY(torvu::visit("LocalScale", local_scale_, v));
    TORVU_VISIT_TRY(torvu::visit("LocalPosition", local_position_, v));
    TORVU_VISIT_TRY(torvu::visit("LocalRotation", local_rotation_, v));
    TORVU_VISIT_TRY(torvu::visit("PreRotation", pre_rotation_, v));
    TORVU_VISIT_TRY(torvu::visit("PostRotation", post_rotation_, v));
    TORVU_VISIT_TRY(torvu::visit("RotationOffset", rotation_offset_, v));
    TORVU_VISIT_TRY(torvu::visit("RotationPivot", rotation_pivot_, v));
    TORVU_VISIT_TRY(torvu::visit("ScalingOffset", scaling_offset_, v));
    TORVU_VISIT_TRY(torvu::visit("ScalingPivot", scaling_pivot_, v));
    return {};
  };
  VisitResult result = visit_properties();
  if (visitor.is_reading()) {
    // Also after a failure: whatever was read before it is in the properties now, and a
    // transform that was queried before being read into must not keep its old matrix.
    post_rotation_matrix_ = build_post_rotation_matrix(post_rotation_.get());
    // Writing leaves the properties alone, so only reading invalidates the matrix.
    dirty_ = true;
  }
  return result;
}

// Prints matrix_ as cached, without computing it: while dirty shows true, the matrix may lag
// behind the properties listed beside it.
std::string Transform::debug(bool alternate) const {
  using transform_cpp::cell_text;
  using transform_cpp::debug_of;
  const std::array<debug_text::Field, 12> fields{{
      {"dirty", cell_text(dirty_, alternate)},
      {"local_scale", debug_of(local_scale_, alternate)},
      {"local_position", debug_of(local_position_, alternate)},
      {"local_rotation", debug_of(local_rotation_, alternate)},
      {"pre_rotation", debug_of(pre_rotation_, alternate)},
      {"post_rotation", debug_of(post_rotation_, alternate)},
      {"rotation_offset", debug_of(rotation_offset_, alternate)},
      {"rotation_pivot", debug_of(rotation_pivot_, alternate)},
      {"scaling_offset", debug_of(scaling_offset_, alternate)},
      {"scaling_pivot", debug_of(scaling_pivot_, alternate)},
      {"matrix", cell_text(matrix_, alternate)},
      {"post_rotation_matrix", debug_of(post_rotation_matrix_, alternate)},
  }};
  return debug_text::struct_text("Transform", fields, alternate);
}

// ---------------------------------------------------------------------------------------------
// TransformBuilder

TransformBuilder& TransformBuilder::with_local_scale(const glm::vec3& value) {
  local_scale_ = value;
  return *this;
}
TransformBuilder& TransformBuilder::with_local_position(const glm::vec3& value) {
  local_position_ = value;
  return *this;
}
TransformBuilder& TransformBuilder::with_local_rotation(const glm::quat& value) {
  local_rotation_ = value;
  return *this;
}
TransformBuilder& TransformBuilder::with_pre_rotation(const glm::quat& value) {
  pre_rotation_ = value;
  return *this;
}
// Stores the quaternion only. Its inverse is worked out when a Transform is constructed, so a
// singular one logs its warning then.
TransformBuilder& TransformBuilder::with_post_rotation(const glm::quat& value) {
  post_rotation_ = value;
  return *this;
}
TransformBuilder& TransformBuilder::with_rotation_offset(const glm::vec3& value) {
  rotation_offset_ = value;
  return *this;
}
TransformBuilder& TransformBuilder::with_rotation_pivot(const glm::vec3& value) {
  rotation_pivot_ = value;
  return *this;
}
TransformBuilder& TransformBuilder::with_scaling_offset(const glm::vec3& value) {
  scaling_offset_ = value;
  return *this;
}
TransformBuilder& TransformBuilder::with_scaling_pivot(const glm::vec3& value) {
  scaling_pivot_ = value;
  return *this;
}

// Leaves the builder unchanged, so it can be adjusted further and built from again.
Transform TransformBuilder::build() const { return Transform(*this); }

// ---------------------------------------------------------------------------------------------
// Reflection

void Reflector<Transform>::fields_mut(Transform& self, FieldsMutCallback f) {
  // A copy, not a reference: the callback may overwrite the property, and the old value is needed
  // for the comparison afterwards.
  const glm::quat post_rotation = self.post_rotation_.get();
  // Raised before the callback and again in the refresh, so the flag ends up set whatever happens
  // to it while the callback runs.
  self.dirty_ = true;
  RecordReflector<Transform>::fields_mut(self, f);
  self.refresh_after_reflected_write(post_rotation);
}

// Doesn't look at which field is named: dirty_ is raised for every call, even if the callback
// changes nothing, and the bit comparison alone decides whether the post rotation's matrix is
// rebuilt.
void Reflector<Transform>::field_mut(Transform& self, std::string_view name,
                                     FunctionRef<void(std::optional<ReflectMut>)> f) {
  const glm::quat post_rotation = self.post_rotation_.get();
  self.dirty_ = true;
  RecordReflector<Transform>::field_mut(self, name, f);
  self.refresh_after_reflected_write(post_rotation);
}

}  // namespace torvu
