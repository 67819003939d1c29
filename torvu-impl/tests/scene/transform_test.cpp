/*
 * Checks Transform's matrix arithmetic against hand-worked and independently composed matrices,
 * then its two derived values: a matrix computed lazily behind a dirty flag, and the post
 * rotation's inverse. Expected matrices come from small row-wise and affine helpers, and
 * comparison is by tolerance, by equality or by raw bits, depending on what the case has to tell
 * apart. The later tests change or load properties through setters, reflection and the Visitor,
 * and look at the dirty flag, the inheritance flags and the recomputed matrices. Most of them
 * start from a transform with a valid cache and unmodified flags, so that an omitted invalidation
 * or mark shows up as a failure.
 */
#include "torvu-impl/scene/transform.hpp"

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "scene/scene_test_support.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/reflect/path.hpp"

namespace transform_test {

using namespace torvu;

// Cosine and sine of 45 degrees. A quaternion stores the half angle, so a 90 degree turn has this
// value both as w and on its axis.
constexpr f32 kHalfSqrt2 = 0.70710678f;
// 90 degrees about Z and about X; glm::quat takes w first.
const glm::quat kRotZ90(kHalfSqrt2, 0.0f, 0.0f, kHalfSqrt2);
// Used together with kRotZ90 because turns about different axes do not commute, so a product taken
// in the wrong order gives a different matrix.
const glm::quat kRotX90(kHalfSqrt2, kHalfSqrt2, 0.0f, 0.0f);
const glm::quat kIdentity(1.0f, 0.0f, 0.0f, 0.0f);

// A 3x3 matrix written row by row, as one reads it on paper.
glm::mat3 rows3(std::array<f32, 9> r) { return glm::transpose(glm::mat3(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8])); }

// glm indexes the column first, hence actual[c][r]; the message turns that back into row and
// column. The tolerance is absolute, and a NaN element fails, since no comparison with NaN holds.
void expect_mat_near(const glm::mat4& actual, const glm::mat4& expected, f32 tolerance = 1e-6f) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      EXPECT_NEAR(actual[c][r], expected[c][r], tolerance) << "row " << r << ", column " << c;
}
void expect_mat_near(const glm::mat3& actual, const glm::mat3& expected, f32 tolerance = 1e-6f) {
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r)
      EXPECT_NEAR(actual[c][r], expected[c][r], tolerance) << "row " << r << ", column " << c;
}

// Widening a mat3 to a mat4 fills the rest from the identity, so the bottom row is already 0 0 0
// 1. Column 3 then takes the translation, and its w must be 1 to keep the matrix affine.
glm::mat4 affine(const glm::mat3& block, const glm::vec3& translation) {
  glm::mat4 m(block);
  m[3] = glm::vec4(translation, 1.0f);
  return m;
}

using scene_testing::warnings_during;

// Compared as a whole string, trailing newline included, so any change to the logged wording has
// to be made here as well.
const std::string kFallbackWarning = "Unable to inverse post rotation matrix! Fallback to identity matrix.\n";

// ---------------------------------------------------------------------------------------------

TEST(QuaternionRotationMatrix, DoesNotAssumeUnitLength) {
  struct Case {
    const char* what;
    glm::quat q;
    glm::mat3 expected;
  };
  // With no normalisation, the first diagonal element is w*w + x*x - y*y - z*z, and the others
  // follow the same pattern. So w = 2 gives 4 on the whole diagonal, i = 2 gives 4, -4, -4, and
  // the zero quaternion gives the zero matrix. A formula of the form 1 - 2(y*y + z*z) would agree
  // on unit quaternions alone.
  const Case cases[] = {
      {"identity", kIdentity, glm::mat3(1.0f)},
      {"90 degrees about z", kRotZ90, rows3({0, -1, 0, 1, 0, 0, 0, 0, 1})},
      {"90 degrees about x", kRotX90, rows3({1, 0, 0, 0, 0, -1, 0, 1, 0})},
      {"w = 2 scales by four", glm::quat(2.0f, 0.0f, 0.0f, 0.0f), glm::mat3(4.0f)},
      {"i = 2", glm::quat(0.0f, 2.0f, 0.0f, 0.0f), rows3({4, 0, 0, 0, -4, 0, 0, 0, -4})},
      {"all zero", glm::quat(0.0f, 0.0f, 0.0f, 0.0f), glm::mat3(0.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_mat_near(quaternion_rotation_matrix(c.q), c.expected);
  }
}

// For w = 2 the rotation matrix is 4 times the identity, so its inverse is 0.25 times the
// identity, while transposing would leave the 4. The skewed quaternion has squared length 1 + 4 +
// 0.25 + 0.0625 = 5.3125 and is checked by multiplying back to the identity, with a wider
// tolerance for the rounding of an inverse followed by a product.
TEST(BuildPostRotationMatrix, IsTheGeneralInverse) {
  expect_mat_near(build_post_rotation_matrix(kRotZ90), rows3({0, 1, 0, -1, 0, 0, 0, 0, 1}));
  // Not the transpose: a non-unit quaternion's matrix is a scaled rotation.
  expect_mat_near(build_post_rotation_matrix(glm::quat(2.0f, 0.0f, 0.0f, 0.0f)), glm::mat3(0.25f));
  const glm::quat skewed(1.0f, 2.0f, -0.5f, 0.25f);
  expect_mat_near(build_post_rotation_matrix(skewed) * quaternion_rotation_matrix(skewed), glm::mat3(1.0f), 1e-5f);
}

// The zero quaternion yields a zero matrix, whose determinant is 0. The result starts out as
// zeros, so the identity must come from the call, and comparing against a one-element list also
// catches a warning logged twice.
TEST(BuildPostRotationMatrix, SingularFallsBackToIdentityWithOneWarning) {
  glm::mat3 result(0.0f);
  const auto warnings = warnings_during([&] { result = build_post_rotation_matrix(glm::quat(0, 0, 0, 0)); });
  EXPECT_EQ(result, glm::mat3(1.0f));
  EXPECT_EQ(warnings, std::vector<std::string>{kFallbackWarning});
}

// A NaN determinant does not compare equal to zero, so the singular fallback is not taken: NaN
// spreads into the result and nothing is logged. Replacing the zero test with one that NaN also
// satisfies would turn this into an identity with a warning.
TEST(BuildPostRotationMatrix, NanDeterminantTakesTheGeneralPath) {
  glm::mat3 result(0.0f);
  const auto warnings = warnings_during([&] { result = build_post_rotation_matrix(glm::quat(NAN, 0, 0, 0)); });
  EXPECT_TRUE(warnings.empty());
  EXPECT_TRUE(std::isnan(result[0][0]));
}

// ---------------------------------------------------------------------------------------------

TEST(TransformMatrix, HandComputedCases) {
  struct Case {
    const char* what;
    TransformBuilder builder;
    glm::mat4 expected;
  };
  const glm::mat3 rz = rows3({0, -1, 0, 1, 0, 0, 0, 0, 1});
  // The pivot rows in numbers: turning p = (1, 0, 0) by 90 degrees about z gives (0, 1, 0), so p -
  // R p = (1, -1, 0). For scaling, (1, 1, 1) - (2, 3, 4) = (-1, -2, -3). The two offset rows use
  // the same input (1, 0, 0) and differ in whether the rotation reaches it.
  const Case cases[] = {
      {"default", TransformBuilder(), glm::mat4(1.0f)},
      {"scale", TransformBuilder().with_local_scale({2, 3, 4}), glm::mat4(glm::mat3(rows3({2, 0, 0, 0, 3, 0, 0, 0, 4})))},
      {"position", TransformBuilder().with_local_position({1, 2, 3}), affine(glm::mat3(1.0f), {1, 2, 3})},
      // The pivot p stays where it is: translation p - R p.
      {"rotation pivot", TransformBuilder().with_local_rotation(kRotZ90).with_rotation_pivot({1, 0, 0}),
       affine(rz, {1, -1, 0})},
      // p - diag(s) p.
      {"scaling pivot", TransformBuilder().with_local_scale({2, 3, 4}).with_scaling_pivot({1, 1, 1}),
       affine(rows3({2, 0, 0, 0, 3, 0, 0, 0, 4}), {-1, -2, -3})},
      {"rotation offset is not rotated", TransformBuilder().with_local_rotation(kRotZ90).with_rotation_offset({1, 0, 0}),
       affine(rz, {1, 0, 0})},
      {"scaling offset is rotated", TransformBuilder().with_local_rotation(kRotZ90).with_scaling_offset({1, 0, 0}),
       affine(rz, {0, 1, 0})},
      {"non-unit rotation scales by its squared length",
       TransformBuilder().with_local_rotation(glm::quat(2.0f, 0.0f, 0.0f, 0.0f)), glm::mat4(glm::mat3(4.0f))},
      // Pre rotation A = Rx, local B = Rz: A B, not B A.
      {"pre then local", TransformBuilder().with_pre_rotation(kRotX90).with_local_rotation(kRotZ90),
       glm::mat4(rows3({0, -1, 0, 0, 0, -1, 1, 0, 0}))},
      // A B C^-1 with C = A.
      {"post rotation enters inverted",
       TransformBuilder().with_pre_rotation(kRotX90).with_local_rotation(kRotZ90).with_post_rotation(kRotX90),
       glm::mat4(rows3({0, 0, -1, 0, 1, 0, 1, 0, 0}))},
      {"zero post rotation acts as identity", TransformBuilder().with_post_rotation(glm::quat(0, 0, 0, 0)),
       glm::mat4(1.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The transform is const and still goes from dirty to clean: matrix() fills its cache from a
    // const call. A freshly built transform must start dirty, or the first query would return a
    // matrix that was not computed from the builder's values.
    const Transform t = c.builder.build();
    EXPECT_TRUE(t.is_dirty());
    expect_mat_near(t.matrix(), c.expected);
    EXPECT_FALSE(t.is_dirty());
  }
}

// Every term at once, against the chain of 4x4 products the closed form stands for.
TEST(TransformMatrix, ClosedFormEqualsTheProductChain) {
  // The vectors are all different and non-zero, the three quaternions are not of unit length, and
  // one scale component is negative. A term that is dropped, swapped or given the wrong sign
  // therefore changes the result instead of cancelling out.
  const glm::vec3 position(1.5f, -2.0f, 0.25f), rotation_offset(0.5f, 1.0f, -1.0f), rotation_pivot(-0.75f, 2.0f, 1.0f);
  const glm::vec3 scaling_offset(2.0f, 0.5f, -0.5f), scaling_pivot(1.0f, -1.0f, 3.0f), scale(2.0f, 0.5f, -3.0f);
  const glm::quat pre(0.9f, 0.1f, -0.3f, 0.2f), local(1.2f, -0.4f, 0.5f, 0.1f), post(0.8f, 0.3f, 0.2f, -0.6f);
  const Transform t = TransformBuilder()
                          .with_local_position(position)
                          .with_rotation_offset(rotation_offset)
                          .with_rotation_pivot(rotation_pivot)
                          .with_pre_rotation(pre)
                          .with_local_rotation(local)
                          .with_post_rotation(post)
                          .with_scaling_offset(scaling_offset)
                          .with_scaling_pivot(scaling_pivot)
                          .with_local_scale(scale)
                          .build();
  const auto T = [](const glm::vec3& v) { return glm::translate(glm::mat4(1.0f), v); };
  const auto R = [](const glm::quat& q) { return glm::mat4(quaternion_rotation_matrix(q)); };
  // Read from right to left, as a point passes through it: scale about the scaling pivot, add the
  // scaling offset, go to the rotation pivot's frame, apply inverse post, local and pre rotation,
  // return from the pivot, then add the rotation offset and the position. The post rotation's
  // inverse is taken by glm here, independently of the transform's own.
  const glm::mat4 chain = T(position) * T(rotation_offset) * T(rotation_pivot) * R(pre) * R(local) *
                          glm::mat4(glm::inverse(quaternion_rotation_matrix(post))) * T(-rotation_pivot) *
                          T(scaling_offset) * T(scaling_pivot) * glm::scale(glm::mat4(1.0f), scale) * T(-scaling_pivot);
  // Eleven chained float products round differently from the closed form, so the tolerance is a
  // hundred times the default.
  expect_mat_near(t.matrix(), chain, 1e-4f);
}

// A transform of position, rotation and scale alone is worked out without the pre/post rotation
// products and pivot terms; it must give the very bits the full sums give. The same transform
// with its pre-rotation spelt (w = -1), whose matrix is the identity bit for bit too, goes the
// full way.
TEST(TransformMatrix, APlainTransformGivesTheBitsOfTheFullSums) {
  const glm::quat flipped_identity(-1.0f, 0.0f, 0.0f, 0.0f);
  const glm::mat3 flipped_matrix = quaternion_rotation_matrix(flipped_identity), identity(1.0f);
  // Equality of floats would accept -0 for +0, so the premise is checked on raw bytes. If it did
  // not hold, the two transforms compared below would have different inputs, so the test stops
  // here.
  ASSERT_EQ(std::memcmp(&flipped_matrix, &identity, sizeof(glm::mat3)), 0);
  const f32 inf = std::numeric_limits<f32>::infinity(), nan = std::numeric_limits<f32>::quiet_NaN();
  std::vector<glm::quat> rotations = {
      kIdentity,
      kRotZ90,
      kRotX90,
      glm::quat(0.9f, 0.1f, -0.3f, 0.2f),
      glm::quat(1.2f, -0.4f, 0.5f, 0.1f),  // not of unit length
      glm::quat(-1.0f, 0.0f, 0.0f, 0.0f),  // zeros of both signs in its matrix
      glm::quat(0.0f, -1.0f, 0.0f, 0.0f),  // half a turn: negative zeros
      glm::quat(1.0f, -0.0f, 0.0f, -0.0f),
      glm::quat(1e20f, 1e20f, 0.0f, 0.0f),  // a matrix that overflows
      glm::quat(nan, 0.0f, 0.0f, 0.0f),
      glm::quat(1.0f, inf, 0.0f, 0.0f),
  };
  // Every mix of zeros of either sign with other components: the signs of the matrix's own zeros
  // come from the zeros the full sums add.
  const f32 parts[] = {1.0f, -1.0f, 0.0f, -0.0f, 0.6f, -0.8f};
  // Six values in four places give 1296 quaternions on top of the 11 listed. With 7 scales and 3
  // positions that makes 1307 * 21 = 27447 comparisons.
  for (const f32 w : parts)
    for (const f32 x : parts)
      for (const f32 y : parts)
        for (const f32 z : parts) rotations.emplace_back(w, x, y, z);
  // The zero scales give zeros whose sign depends on the rotation's elements. 1e30 pushes products
  // towards overflow when combined with large rotations, and infinity and NaN check that the short
  // way does not skip a term such as 0 * inf, which is NaN and not 0.
  const glm::vec3 scales[] = {glm::vec3(1.0f),      {2.0f, -3.0f, 0.5f},  {0.0f, 1.0f, 1.0f},
                              {-0.0f, 1.0f, -0.0f}, {1e30f, 1e30f, 1.0f}, {inf, 1.0f, 1.0f},
                              {1.0f, nan, 1.0f}};
  const glm::vec3 positions[] = {{1.5f, -2.0f, 0.25f}, {-0.0f, 0.0f, -0.0f}, {nan, inf, -inf}};
  // Comparing integers instead of floats makes equal NaN patterns match and tells -0 from +0;
  // float equality does the opposite in both cases. The memcpy relies on a mat4 being 16 packed
  // 32-bit floats.
  const auto bits = [](const glm::mat4& m) {
    std::array<u32, 16> out{};
    std::memcpy(out.data(), &m, sizeof(m));
    return out;
  };
  for (const glm::quat& rotation : rotations)
    for (const glm::vec3& scale : scales)
      for (const glm::vec3& position : positions) {
        const TransformBuilder builder =
            TransformBuilder().with_local_rotation(rotation).with_local_scale(scale).with_local_position(
                position);
        const Transform plain = builder.build();
        // The pre-rotation is set on a copy of the builder, so rotation, scale and position are
        // the same in both. It differs from the default quaternion in value, yet contributes an
        // identity matrix, so any difference in bits comes from the way the sums are done.
        const Transform full = TransformBuilder(builder).with_pre_rotation(flipped_identity).build();
        EXPECT_EQ(bits(plain.matrix()), bits(full.matrix()))
            << "rotation (" << rotation.w << ", " << rotation.x << ", " << rotation.y << ", " << rotation.z
            << "), scale (" << scale.x << ", " << scale.y << ", " << scale.z << "), position (" << position.x
            << ", " << position.y << ", " << position.z << ")";
      }
}

// A second query without a change must leave the flag clear and return the same matrix. Setting
// the position then has to raise the flag again, or the fourth column would still hold the old (0,
// 0, 0, 1).
TEST(TransformMatrix, CachedUntilASetterRuns) {
  Transform t;
  const glm::mat4 first = t.matrix();
  EXPECT_FALSE(t.is_dirty());
  EXPECT_EQ(t.matrix(), first);
  t.set_position({1, 0, 0});
  EXPECT_TRUE(t.is_dirty());
  EXPECT_EQ(t.matrix()[3], glm::vec4(1, 0, 0, 1));
  EXPECT_FALSE(t.is_dirty());
}

// ---------------------------------------------------------------------------------------------

TEST(TransformBuilder, BuildsEveryPropertyModified) {
  // Building marks the properties as MODIFIED alone, including those the builder was not given.
  // The setters also add NEED_SYNC, so the two ways of giving a value can be told apart by the
  // flags.
  const Transform t = TransformBuilder().with_local_position({1, 2, 3}).build();
  for (const VariableFlags flags :
       {t.scale().flags(), t.position().flags(), t.rotation().flags(), t.pre_rotation().flags(),
        t.post_rotation().flags(), t.rotation_offset().flags(), t.rotation_pivot().flags(),
        t.scaling_offset().flags(), t.scaling_pivot().flags()})
    EXPECT_EQ(flags, VariableFlags::MODIFIED);
  EXPECT_EQ(t.position().get(), glm::vec3(1, 2, 3));
  EXPECT_EQ(t.scale().get(), glm::vec3(1, 1, 1));
  EXPECT_EQ(Transform().post_rotation_matrix(), glm::mat3(1.0f));
}

// A transform that has been queried and whose properties follow a prefab: any change must show.
Transform clean_unmodified_transform() {
  // Order matters: marking goes through mutable reflection, which may raise the dirty flag, so
  // matrix() runs last to leave the cache valid. The tests that expect is_dirty() to become true,
  // or to stay false, depend on this starting state.
  Transform t;
  mark_inheritable_properties_non_modified(ReflectMut::of(t), {});
  (void)t.matrix();
  return t;
}

// One property described so that the same loop can drive its setter and its reflected field. The
// flags are read through the typed getter, which keeps that check independent of the reflection
// being tested.
struct PropertyCase {
  const char* name;  // the reflected field name
  std::function<ReflectBox(Transform&)> set;  // through the setter, gives the previous value boxed
  // Holds the same value that set passes to the setter. The by-name test moves it out, so a case
  // is good for one such use; property_cases() builds new boxes on each call.
  ReflectBox value;
  std::function<VariableFlags(const Transform&)> flags;
};

std::vector<PropertyCase> property_cases() {
  // The inner lambda captures the setter pointer and the value by copy, because it is stored in a
  // std::function that outlives this call. Capturing by reference would leave it pointing at dead
  // parameters.
  const auto vec = [](glm::vec3 (Transform::*setter)(const glm::vec3&), glm::vec3 v) {
    return [=](Transform& t) { return make_reflect_box((t.*setter)(v)); };
  };
  const auto quat = [](glm::quat (Transform::*setter)(const glm::quat&), glm::quat q) {
    return [=](Transform& t) { return make_reflect_box((t.*setter)(q)); };
  };
  const glm::vec3 v(1, 2, 3);
  std::vector<PropertyCase> cases;
  cases.push_back({"local_scale", vec(&Transform::set_scale, v), make_reflect_box(v),
                   [](const Transform& t) { return t.scale().flags(); }});
  cases.push_back({"local_position", vec(&Transform::set_position, v), make_reflect_box(v),
                   [](const Transform& t) { return t.position().flags(); }});
  cases.push_back({"local_rotation", quat(&Transform::set_rotation, kRotZ90), make_reflect_box(kRotZ90),
                   [](const Transform& t) { return t.rotation().flags(); }});
  cases.push_back({"pre_rotation", quat(&Transform::set_pre_rotation, kRotZ90), make_reflect_box(kRotZ90),
                   [](const Transform& t) { return t.pre_rotation().flags(); }});
  cases.push_back({"post_rotation", quat(&Transform::set_post_rotation, kRotZ90), make_reflect_box(kRotZ90),
                   [](const Transform& t) { return t.post_rotation().flags(); }});
  cases.push_back({"rotation_offset", vec(&Transform::set_rotation_offset, v), make_reflect_box(v),
                   [](const Transform& t) { return t.rotation_offset().flags(); }});
  cases.push_back({"rotation_pivot", vec(&Transform::set_rotation_pivot, v), make_reflect_box(v),
                   [](const Transform& t) { return t.rotation_pivot().flags(); }});
  cases.push_back({"scaling_offset", vec(&Transform::set_scaling_offset, v), make_reflect_box(v),
                   [](const Transform& t) { return t.scaling_offset().flags(); }});
  cases.push_back({"scaling_pivot", vec(&Transform::set_scaling_pivot, v), make_reflect_box(v),
                   [](const Transform& t) { return t.scaling_pivot().flags(); }});
  return cases;
}

// The flags start at NONE, so both bits must come from the setter. The dirty check covers all nine
// properties, since each of them is an input to the matrix.
TEST(TransformSetters, MarkTheirPropertyAndInvalidateTheMatrix) {
  for (PropertyCase& c : property_cases()) {
    SCOPED_TRACE(c.name);
    Transform t = clean_unmodified_transform();
    const ReflectBox previous = c.set(t);
    EXPECT_TRUE(t.is_dirty());
    EXPECT_EQ(c.flags(t), VariableFlags::MODIFIED | VariableFlags::NEED_SYNC);
    // The previous value is the default one.
    const Transform fresh;
    std::optional<ReflectBox> expected;
    // The field is lent to the callback as an optional reference, so a clone is boxed to carry the
    // value out. The boxes are type-erased and are compared by their debug text, which matches
    // because the clone prints the bare value, without the flags suffix that the variable itself
    // prints.
    ReflectRef::of(fresh).field(c.name, [&](std::optional<ReflectRef> field) { expected = field->try_clone_box(); });
    EXPECT_EQ(previous->debug(), (*expected)->debug());
  }
}

// The inverse is rebuilt inside the setter, not on the next matrix() call: it is read right after
// setting. The second call also shows that the fallback overwrites the earlier 0.25 matrix instead
// of keeping it.
TEST(TransformSetters, PostRotationRebuildsItsInverse) {
  Transform t;
  t.set_post_rotation(glm::quat(2.0f, 0.0f, 0.0f, 0.0f));
  expect_mat_near(t.post_rotation_matrix(), glm::mat3(0.25f));
  const auto warnings = warnings_during([&] { t.set_post_rotation(glm::quat(0, 0, 0, 0)); });
  EXPECT_EQ(warnings, std::vector<std::string>{kFallbackWarning});
  EXPECT_EQ(t.post_rotation_matrix(), glm::mat3(1.0f));
  EXPECT_EQ(t.matrix(), glm::mat4(1.0f));
}

// ---------------------------------------------------------------------------------------------

TEST(TransformReflection, FieldTable) {
  struct Expected {
    const char* name;
    const char* display_name;
    const char* doc;
    f64 step;
  };
  // Order is part of the contract: the fields are compared by index, and another test reaches the
  // position as fields[1]. The doc strings begin with a space, and the step is 1.0 for the
  // rotations and 0.1 for the vectors.
  const Expected expected[] = {
      {"local_scale", "Local Scale", " Local scale of the transform", 0.1},
      {"local_position", "Local Position", " Local position of the transform", 0.1},
      {"local_rotation", "Local Rotation", " Local rotation of the transform", 1.0},
      {"pre_rotation", "Pre Rotation", " Pre rotation of the transform. Applied before local rotation.", 1.0},
      {"post_rotation", "Post Rotation", " Post rotation of the transform. Applied after local rotation.", 1.0},
      {"rotation_offset", "Rotation Offset", " Rotation offset of the transform.", 0.1},
      {"rotation_pivot", "Rotation Pivot", " Rotation pivot of the transform.", 0.1},
      {"scaling_offset", "Scaling Offset", " Scale offset of the transform.", 0.1},
      {"scaling_pivot", "Scaling Pivot", " Scale pivot of the transform.", 0.1},
  };
  const Transform t;
  const ReflectRef view = ReflectRef::of(t);
  EXPECT_EQ(view.type_name(), "torvu_impl::scene::transform::Transform");
  EXPECT_EQ(view.assembly_name(), "torvu-impl");
  view.fields_ref([&](std::span<const FieldRef> fields) {
    // Must stop on a mismatch, because the loop below indexes the expected table by field number.
    // Inside a lambda, ASSERT returns from the lambda and not from the test.
    ASSERT_EQ(fields.size(), std::size(expected));
    for (usize i = 0; i < fields.size(); ++i) {
      const FieldDescriptor& d = *fields[i].descriptor;
      SCOPED_TRACE(expected[i].name);
      EXPECT_EQ(d.name, expected[i].name);
      EXPECT_EQ(d.display_name, expected[i].display_name);
      EXPECT_EQ(d.doc, expected[i].doc);
      EXPECT_EQ(d.step, expected[i].step);
      EXPECT_FALSE(d.minimum || d.maximum || d.precision || d.read_only);
      // Inheritance code sees the variables themselves.
      bool inheritable = false;
      fields[i].value.field_value_as_reflect().as_inheritable_variable(
          [&](std::optional<ReflectInheritableVariableRef> v) { inheritable = v.has_value(); });
      EXPECT_TRUE(inheritable);
    }
  });
}

TEST(TransformReflection, SetFieldGoesThroughTheSetters) {
  for (PropertyCase& c : property_cases()) {
    SCOPED_TRACE(c.name);
    Transform t = clean_unmodified_transform();
    // Taken before the value is moved into set_field, since the box can't be printed afterwards.
    const std::string offered = c.value->debug();
    // The assertion on the result sits inside the callback, so without this flag a callback that
    // is not run would pass unnoticed.
    bool called = false;
    ReflectMut::of(t).set_field(c.name, std::move(c.value), [&](SetFieldResult result) {
      called = true;
      ASSERT_TRUE(result.has_value());
    });
    EXPECT_TRUE(called);
    EXPECT_TRUE(t.is_dirty());
    EXPECT_EQ(c.flags(t), VariableFlags::MODIFIED | VariableFlags::NEED_SYNC);
    ReflectRef::of(t).field(c.name, [&](std::optional<ReflectRef> field) {
      EXPECT_EQ(field->debug(), offered + " (flags:MOD|SYNC)");
    });
  }
  // The post rotation has a second derived value besides the matrix, so setting it by name must
  // rebuild the inverse as well: 4 times the identity becomes 0.25 times.
  Transform t;
  ReflectMut::of(t).set_field("post_rotation", make_reflect_box(glm::quat(2.0f, 0.0f, 0.0f, 0.0f)),
                              [](SetFieldResult result) { EXPECT_TRUE(result.has_value()); });
  expect_mat_near(t.post_rotation_matrix(), glm::mat3(0.25f));
}

TEST(TransformReflection, SetFieldRefusesOtherTypesAndNames) {
  Transform t = clean_unmodified_transform();
  // A refusal reports the type the field expects and hands the rejected value back: the boxed
  // quaternion is still in the error, under its own type id.
  ReflectMut::of(t).set_field("local_position", make_reflect_box(kRotZ90), [](SetFieldResult result) {
    ASSERT_FALSE(result.has_value());
    ASSERT_TRUE(result.error().is_wrong_value_type());
    EXPECT_EQ(std::get<FieldSetError::WrongValueType>(result.error().error).type_name, type_name_v<glm::vec3>);
    EXPECT_EQ(result.error().value().type_id(), TypeId::of<glm::quat>());
  });
  ReflectMut::of(t).set_field("local_rotation", make_reflect_box(glm::vec3(1.0f)), [](SetFieldResult result) {
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().is_wrong_value_type());
  });
  // Lookup goes by the field name, local_position; the display name is not accepted as a key.
  ReflectMut::of(t).set_field("Local Position", make_reflect_box(glm::vec3(1.0f)), [](SetFieldResult result) {
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().is_missing_field());
  });
  // All three refusals must come before any side effect, so neither the cache nor the inheritance
  // flags may have changed.
  EXPECT_FALSE(t.is_dirty());
  EXPECT_EQ(t.position().flags(), VariableFlags::NONE);
  EXPECT_EQ(t.rotation().flags(), VariableFlags::NONE);
}

// Writes that bypass the setters (field lists, by-name access, paths, the walkers that use
// them) must not leave the cached matrix or the post-rotation inverse stale.
TEST(TransformReflection, WritesThroughReflectionPathsLeaveNoStaleCache) {
  // ASSERT needs a function that returns void, which this lambda is; a failed set is reported
  // here, before the matrix is examined.
  const auto set_in = [](ReflectMut value, ReflectBox box) { ASSERT_TRUE(value.set(std::move(box)).has_value()); };
  struct Case {
    const char* what;
    std::function<void(Transform&)> write;
  };
  const Case cases[] = {
      {"field list",
       [&](Transform& t) {
         ReflectMut::of(t).fields_mut([&](std::span<FieldMut> fields) {
           set_in(fields[1].value.field_value_as_reflect_mut(), make_reflect_box(glm::vec3(5, 0, 0)));
         });
       }},
      {"field by name",
       [&](Transform& t) {
         ReflectMut::of(t).field_mut("local_position", [&](std::optional<ReflectMut> field) {
           set_in(*field, make_reflect_box(glm::vec3(5, 0, 0)));
         });
       }},
      {"path",
       [&](Transform& t) {
         resolve_path_mut(ReflectMut::of(t), "local_position", [&](PathResult field) {
           ASSERT_TRUE(field.has_value());
           set_in(*field, make_reflect_box(glm::vec3(5, 0, 0)));
         });
       }},
      {"inner value of the variable",
       [&](Transform& t) {
         ReflectMut::of(t).field_mut("local_position", [&](std::optional<ReflectMut> field) {
           field->as_inheritable_variable_mut([&](std::optional<ReflectInheritableVariableMut> variable) {
             set_in(variable->inner_value_mut(), make_reflect_box(glm::vec3(5, 0, 0)));
           });
         });
       }},
  };
  // Every route writes x = 5 over a position of zero. With a stale cache the fourth column would
  // stay (0, 0, 0, 1), so the matrix is checked and not the flag alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Transform t = clean_unmodified_transform();
    c.write(t);
    EXPECT_TRUE(t.is_dirty());
    EXPECT_EQ(t.matrix()[3], glm::vec4(5, 0, 0, 1));
  }

  // The inverse needs its own check, because a dirty flag by itself would recompute the matrix
  // from the old inverse. All other properties are at their defaults, so the matrix is the inverse
  // itself.
  Transform t = clean_unmodified_transform();
  resolve_path_mut(ReflectMut::of(t), "post_rotation", [&](PathResult field) {
    set_in(*field, make_reflect_box(glm::quat(2.0f, 0.0f, 0.0f, 0.0f)));
  });
  expect_mat_near(t.post_rotation_matrix(), glm::mat3(0.25f));
  expect_mat_near(t.matrix(), glm::mat4(glm::mat3(0.25f)));
}

// Replacing or copying the whole value carries the dirty flag and the cached matrix along. The
// source is queried first so that there is a valid cache to carry; the target then has to be clean
// without a query of its own. The last line checks that a value of another type is refused.
TEST(TransformReflection, WholeValueSetAndCopyKeepTheCache) {
  Transform source = TransformBuilder().with_local_position({1, 2, 3}).build();
  (void)source.matrix();
  Transform target;
  auto previous = ReflectMut::of(target).set(make_reflect_box(source));
  ASSERT_TRUE(previous.has_value());
  EXPECT_TRUE(downcast<Transform>(std::move(*previous)).has_value());
  EXPECT_FALSE(target.is_dirty());
  EXPECT_EQ(target.matrix()[3], glm::vec4(1, 2, 3, 1));

  auto clone = ReflectRef::of(source).try_clone_box();
  ASSERT_TRUE(clone.has_value());
  auto copy = take<Transform>(std::move(*clone));
  ASSERT_TRUE(copy.has_value());
  EXPECT_FALSE(copy->is_dirty());
  EXPECT_EQ(copy->matrix(), source.matrix());

  EXPECT_FALSE(ReflectMut::of(target).set(make_reflect_box(glm::vec3(1.0f))).has_value());
}

// The twelve are the nine properties plus the dirty flag, the cached matrix and the post-rotation
// inverse. Quaternions print as x, y, z, w, so the identity ends in 1.0 although the glm
// constructor takes w first. Printing does not compute the matrix: the flag still reads true.
TEST(TransformReflection, DebugTextListsTheTwelveFieldsInOrder) {
  const std::string text = ReflectRef::of(Transform()).debug();
  EXPECT_TRUE(text.starts_with("Transform { dirty: Cell { value: true }, local_scale: [[1.0, 1.0, 1.0]] (flags:MOD), "
                               "local_position: [[0.0, 0.0, 0.0]] (flags:MOD), local_rotation: [0.0, 0.0, 0.0, 1.0] "
                               "(flags:MOD), pre_rotation: "))
      << text;
  EXPECT_TRUE(text.ends_with("scaling_pivot: [[0.0, 0.0, 0.0]] (flags:MOD), matrix: Cell { value: [[1.0, 0.0, 0.0, "
                             "0.0], [0.0, 1.0, 0.0, 0.0], [0.0, 0.0, 1.0, 0.0], [0.0, 0.0, 0.0, 1.0]] }, "
                             "post_rotation_matrix: [[1.0, 0.0, 0.0], [0.0, 1.0, 0.0], [0.0, 0.0, 1.0]] }"))
      << text;
}

// ---------------------------------------------------------------------------------------------

std::string save_text(Transform& t, u32 flags = 0) {
  // A new visitor for each call keeps earlier output out of the text, and the flags are set before
  // the visit they are meant to steer.
  Visitor visitor;
  visitor.set_flags(flags);
  // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
  EXPECT_TRUE(t.visit("Transform", visitor).has_value());
  return visitor.save_ascii_to_string();
}

// The nine properties are written with their flags, 1 being MODIFIED; the dirty flag, the matrix
// and the inverse are not written, so reading has to restore them. Region names and their order
// form the saved format, and the quaternion's w comes last.
TEST(TransformVisit, WritesTheNinePropertiesInOrder) {
  Transform t = TransformBuilder().with_local_position({1, 2, 3}).build();
  EXPECT_EQ(save_text(t),
            "QXTN:0;\n__ROOT__[]\n{\n\tTransform[]\n\t{\n"
            "\t\tLocalScale[Value<vec3f32:1; 1; 1>Flags<u8:1>]{}\n"
            "\t\tLocalPosition[Value<vec3f32:1; 2; 3>Flags<u8:1>]{}\n"
            "\t\tLocalRotation[Value<quat:0; 0; 0; 1>Flags<u8:1>]{}\n"
            "\t\tPreRotation[Value<quat:0; 0; 0; 1>Flags<u8:1>]{}\n"
            "\t\tPostRotation[Value<quat:0; 0; 0; 1>Flags<u8:1>]{}\n"
            "\t\tRotationOffset[Value<vec3f32:0; 0; 0>Flags<u8:1>]{}\n"
            "\t\tRotationPivot[Value<vec3f32:0; 0; 0>Flags<u8:1>]{}\n"
            "\t\tScalingOffset[Value<vec3f32:0; 0; 0>Flags<u8:1>]{}\n"
            "\t\tScalingPivot[Value<vec3f32:0; 0; 0>Flags<u8:1>]{}\n"
            "\t}\n}\n");
}

// After set_position the flags are MODIFIED and NEED_SYNC, but the text holds 1, the same as for
// MODIFIED alone, so the sync bit is not saved. With WRITE_INHERITED the untouched properties
// appear too, with flags 0.
TEST(TransformVisit, PropertiesFollowingAPrefabAreOmittedUnlessAskedFor) {
  Transform t = clean_unmodified_transform();
  t.set_position({1, 2, 3});
  EXPECT_EQ(save_text(t),
            "QXTN:0;\n__ROOT__[]\n{\n\tTransform[]\n\t{\n"
            "\t\tLocalPosition[Value<vec3f32:1; 2; 3>Flags<u8:1>]{}\n"
            "\t}\n}\n");
  EXPECT_NE(save_text(t, Visitor::WRITE_INHERITED).find("ScalingPivot[Value<vec3f32:0; 0; 0>Flags<u8:0>]"),
            std::string::npos);
}

TEST(TransformVisit, ReadingRestoresThePostRotationInverseAndDropsTheCache) {
  Transform saved = TransformBuilder()
                        .with_local_position({1, 2, 3})
                        .with_post_rotation(kRotZ90)
                        .with_scaling_pivot({0, 0, 4})
                        .build();
  Visitor writer;
  ASSERT_TRUE(saved.visit("Transform", writer).has_value());
  for (const bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    // Bytes and text are kept in named locals, so the buffers outlive the reader that is loaded
    // from them. The same writer serves both formats.
    const auto bytes = binary ? *writer.save_binary_to_vec() : std::vector<u8>();
    const std::string text = writer.save_ascii_to_string();
    auto reader = binary ? Visitor::load_from_memory(std::span<const u8>(bytes)) : Visitor::load_from_memory(text);
    ASSERT_TRUE(reader.has_value());

    Transform loaded = clean_unmodified_transform();  // its cache is valid for the old values
    ASSERT_TRUE(loaded.visit("Transform", *reader).has_value());
    EXPECT_TRUE(loaded.is_dirty());
    EXPECT_EQ(loaded.position().get(), glm::vec3(1, 2, 3));
    EXPECT_EQ(loaded.position().flags(), VariableFlags::MODIFIED);
    // The inverse is not in the saved data, so it must have been rebuilt from the post rotation
    // just read: for 90 degrees about z that is the turn by -90 degrees.
    expect_mat_near(loaded.post_rotation_matrix(), rows3({0, 1, 0, -1, 0, 0, 0, 0, 1}));
    expect_mat_near(loaded.matrix(), saved.matrix());
  }
}

// An empty writer still saves a root, so loading succeeds and the failure comes from the visit.
// The message names the path from the root down to the region that was asked for.
TEST(TransformVisit, MissingRegionIsAnError) {
  Visitor writer;
  auto reader = Visitor::load_from_memory(writer.save_ascii_to_string());
  ASSERT_TRUE(reader.has_value());
  Transform t;
  const VisitResult result = t.visit("Transform", *reader);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().to_string(), "region does not exist: __ROOT__ > Transform");
}

}  // namespace transform_test
