/*
 * Tests the reflection of the glm vectors, matrices and quaternions, working mostly through
 * type-erased views. A typed fold walks scalars and shapes and hands plain facts to shared checks,
 * while a Seen record collects identities and names whose set sizes are compared with a running
 * count at the end. Later tests read and write through field names, whole-value replacement and
 * paths, following the chain from matrix to "data", to the storage's "0", to columns and scalars.
 * Refused writes must hand back the very box that was offered, so box addresses are saved before
 * each such move.
 */
#include "torvu-core/reflect/glm.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <tuple>

#include <gtest/gtest.h>
#include <glm/ext/quaternion_double.hpp>
#include <glm/ext/quaternion_float.hpp>
#include <glm/mat2x2.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "torvu-core/reflect/path.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"

namespace glm_reflect_test {

using namespace torvu;

// Which of the ten provided kind queries answered with something.
usize kind_views(ReflectMut v) {
  // A view that comes back empty adds 0, so a type that is no array, list, variable, map or handle
  // ends with 0.
  usize some = 0;
  auto count = [&](const auto& view) { some += view.has_value() ? 1 : 0; };
  v.as_array(count);
  v.as_array_mut(count);
  v.as_list(count);
  v.as_list_mut(count);
  v.as_inheritable_variable(count);
  v.as_inheritable_variable_mut(count);
  v.as_hash_map(count);
  v.as_hash_map_mut(count);
  v.as_handle(count);
  v.as_handle_mut(count);
  return some;
}

// Sets drop duplicates while members is a plain counter, so two members sharing an identity or a
// name leave a set smaller than the count.
struct Seen {
  std::set<const void*> ids;  // the tags behind the type identifiers
  std::set<std::string> names;
  std::set<std::string> column_names;
  usize members = 0;
};

// One member's facts; the checks run over the erased view, so that they are compiled once and
// not once for each of the 144 member types.
struct MemberFacts {
  std::string_view type_name;
  TypeId id;
  // Number of bytes compared between a value and its clone, since the erased view does not carry
  // the static type.
  usize size;
};

// Works on the erased view alone and expects exactly one field, which starts at the address of the
// value itself.
void expect_family_member(ReflectMut view, const MemberFacts& facts, std::string_view field_name,
                          std::string_view display_name, std::string_view field_type) {
  SCOPED_TRACE(std::string(facts.type_name));
  const void* value = view.data();
  EXPECT_EQ(view.type_id(), facts.id);
  EXPECT_EQ(view.type_name(), facts.type_name);
  EXPECT_EQ(view.assembly_name(), "torvu-core");
  EXPECT_EQ(view.doc(), "");
  EXPECT_TRUE(view.query_derived_types().empty());
  EXPECT_EQ(kind_views(view), 0u);

  // Counts callbacks, because the assertions inside them would pass unnoticed if a callback did
  // not run; one from fields_ref and one from fields_mut make 2.
  usize calls = 0;
  view.fields_ref([&](std::span<const FieldRef> fields) {
    ++calls;
    // A failed ASSERT here leaves the lambda only, which still keeps fields[0] from being read on
    // an empty span.
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].descriptor->name, field_name);
    EXPECT_EQ(fields[0].descriptor->display_name, display_name);
    EXPECT_FALSE(fields[0].descriptor->minimum || fields[0].descriptor->precision ||
                 fields[0].descriptor->read_only);
    EXPECT_EQ(fields[0].value.type_name(), field_type);
    EXPECT_EQ(fields[0].value.field_value_as_any_ref().ptr, value);
  });
  view.fields_mut([&](std::span<FieldMut> fields) {
    ++calls;
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].value.field_value_as_any_mut().ptr, value);
  });
  EXPECT_EQ(calls, 2u);

  std::optional<ReflectBox> copy = view.try_clone_box();
  ASSERT_TRUE(copy.has_value());
  EXPECT_NE(copy->get().data(), value);
  // Saved before the move below, after which copy no longer holds the box; into_any must pass on
  // this same allocation instead of making a new one.
  const void* allocation = copy->get().data();
  AnyBox any = std::move(*copy).into_any();
  EXPECT_EQ(any.type_id(), facts.id);
  EXPECT_EQ(any.get().ptr, allocation);
  EXPECT_TRUE(std::memcmp(any.get().ptr, value, facts.size) == 0);
}

// Typed front of the check above: it makes a value-initialised object, which outlives the view,
// and reduces the type to its name, identity and size.
template <class V>
void expect_family_member(std::string_view field_name, std::string_view display_name,
                          std::string_view field_type) {
  V value{};
  expect_family_member(ReflectMut::of(value), MemberFacts{type_name_v<V>, TypeId::of<V>(), sizeof(V)}, field_name,
                       display_name, field_type);
}

// A shape's names and identities as the typed fold found them.
struct ShapeFacts {
  std::string_view scalar;
  usize rows;
  usize columns;
  std::string_view storage_name;
  std::string_view matrix_name;
  std::string_view columns_name;
  // Addresses of the tag objects of the two types, compared as identities and not read through.
  const void* matrix_tag;
  const void* storage_tag;
};

// Builds the expected names from scalar, rows and columns. For f32, 3 and 1 the storage is
// "torvu_core::math::MatrixStorage<f32, 3, 1>" and its column array "[[f32; 3]; 1]", rows inside
// and columns outside.
void check_shape(Seen& seen, const ShapeFacts& f) {
  const std::string scalar(f.scalar);
  const std::string storage = "torvu_core::math::MatrixStorage<" + scalar + ", " + std::to_string(f.rows) + ", " +
                              std::to_string(f.columns) + ">";
  const std::string matrix = "torvu_core::math::Matrix<" + scalar + ", torvu_core::math::Dim<" +
                             std::to_string(f.rows) + ">, torvu_core::math::Dim<" + std::to_string(f.columns) +
                             ">, " + storage + ">";
  EXPECT_EQ(f.storage_name, storage);
  EXPECT_EQ(f.matrix_name, matrix);
  EXPECT_EQ(f.columns_name,
            "[[" + scalar + "; " + std::to_string(f.rows) + "]; " + std::to_string(f.columns) + "]");
  EXPECT_NE(f.matrix_tag, f.storage_tag);
  seen.ids.insert(f.matrix_tag);
  seen.ids.insert(f.storage_tag);
  seen.names.insert(std::string(f.matrix_name));
  seen.names.insert(std::string(f.storage_name));
  seen.column_names.insert(std::string(f.columns_name));
  // The matrix and its storage count as two members; the column array is tallied by name only.
  seen.members += 2;
}

// T is the scalar, M the glm type, R the length of a column and C the number of columns. M must
// show one field "data" holding S, and S one field "0" holding the nested arrays.
template <class T, class M, usize R, usize C>
void fold_shape(Seen& seen) {
  using S = math::MatrixStorage<T, R, C>;
  using Columns = std::array<std::array<T, R>, C>;
  check_shape(seen, ShapeFacts{type_name_v<T>, R, C, type_name_v<S>, type_name_v<M>, type_name_v<Columns>,
                               &type_id_detail::tag<M>, &type_id_detail::tag<S>});
  expect_family_member<M>("data", "Data", type_name_v<S>);
  expect_family_member<S>("0", "0", type_name_v<Columns>);
}

// Adds 12 members for one scalar: six shapes, each with a matrix type and a storage type. Vectors
// take part as matrices of one column.
template <class T>
void fold_scalar(Seen& seen) {
  fold_shape<T, Vector2<T>, 2, 1>(seen);
  fold_shape<T, Vector3<T>, 3, 1>(seen);
  fold_shape<T, Vector4<T>, 4, 1>(seen);
  fold_shape<T, Matrix2<T>, 2, 2>(seen);
  fold_shape<T, Matrix3<T>, 3, 3>(seen);
  fold_shape<T, Matrix4<T>, 4, 4>(seen);
}

template <class Q>
void fold_quaternion(Seen& seen) {
  // Built with w = 1 and a zero vector part. A quaternion has no storage type behind it, so it
  // adds one member and no column name.
  Q value(1, 0, 0, 0);
  const ReflectMut view = ReflectMut::of(value);
  EXPECT_EQ(view.assembly_name(), "torvu-core");
  EXPECT_EQ(kind_views(view), 0u);
  seen.ids.insert(&type_id_detail::tag<Q>);
  seen.names.insert(std::string(type_name_v<Q>));
  seen.members += 1;
}

TEST(MatrixReflection, EveryMemberHasItsOwnIdentityNameAndFieldChain) {
  Seen seen;
  fold_scalar<i8>(seen);
  fold_scalar<u8>(seen);
  fold_scalar<i16>(seen);
  fold_scalar<u16>(seen);
  fold_scalar<i32>(seen);
  fold_scalar<u32>(seen);
  fold_scalar<i64>(seen);
  fold_scalar<u64>(seen);
  // isize and usize have to be types distinct from i64 and u64. If both were mere aliases, 24
  // members would repeat and the identity set would hold 122 entries instead of 146.
  fold_scalar<isize>(seen);
  fold_scalar<usize>(seen);
  fold_scalar<f32>(seen);
  fold_scalar<f64>(seen);
  fold_quaternion<UnitQuaternion<f32>>(seen);
  fold_quaternion<UnitQuaternion<f64>>(seen);
  // 12 scalars by 6 shapes by 2 types give 144, and the two quaternions make 146. Column arrays
  // come once per scalar and shape: 12 by 6 is 72.
  EXPECT_EQ(seen.members, 146u);
  EXPECT_EQ(seen.ids.size(), 146u);
  EXPECT_EQ(seen.names.size(), 146u);
  EXPECT_EQ(seen.column_names.size(), 72u);

  EXPECT_EQ(type_name_v<UnitQuaternion<f64>>, "torvu_core::math::Unit<torvu_core::math::Quaternion<f64>>");
  EXPECT_EQ(type_name_v<UnitQuaternion<f32>>.size(), type_name_v<UnitQuaternion<f64>>.size());
  // One derived-type list per kind.
  EXPECT_EQ(ReflectRef::of(glm::mat4()).query_derived_types().data(),
            ReflectRef::of(glm::ivec2()).query_derived_types().data());
  EXPECT_EQ(ReflectRef::of(math::MatrixStorage<u8, 2, 1>()).query_derived_types().data(),
            ReflectRef::of(math::MatrixStorage<f64, 4, 4>()).query_derived_types().data());
}

TEST(MatrixReflection, DebugTextsByColumns) {
  // The constructor fills column by column, so [1, 2] is the first column and not the first row.
  EXPECT_EQ(ReflectRef::of(Matrix2<i32>(1, 2, 3, 4)).debug(), "[[1, 2], [3, 4]]");
  // A vector prints as its single column, hence the doubled brackets.
  EXPECT_EQ(ReflectRef::of(glm::vec3(1.0f, 2.5f, -3.0f)).debug(), "[[1.0, 2.5, -3.0]]");
  EXPECT_EQ(ReflectRef::of(math::MatrixStorage<u8, 2, 2>{{{{1, 2}, {3, 4}}}}).debug(), "[[1, 2], [3, 4]]");
  const glm::mat3 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
  EXPECT_EQ(ReflectRef::of(m).debug(), "[[1.0, 2.0, 3.0], [4.0, 5.0, 6.0], [7.0, 8.0, 9.0]]");
  // Stored order i, j, k, w; the constructor takes w first.
  EXPECT_EQ(ReflectRef::of(glm::quat(4.0f, 1.0f, 2.0f, 3.0f)).debug(), "[1.0, 2.0, 3.0, 4.0]");
  // Other shapes keep their opaque reflection.
  EXPECT_EQ(type_name_v<glm::mat2x3>, "glm::mat<2, 3, f32>");
  EXPECT_EQ(type_name_v<glm::bvec2>, "glm::vec<2, bool>");
}

// Entry [c][r] becomes base + 4c + r, so the 16 scalars all differ and a swapped or lost one
// shows. Entry [3][2] is base + 14, which the replacement test below looks for.
Matrix4<f32> counting_matrix(f32 base) {
  Matrix4<f32> m;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) m[c][r] = base + static_cast<f32>(c * 4 + r);
  return m;
}

TEST(MatrixReflection, SetFieldNamesAreExactBytes) {
  struct Case {
    std::string_view name;
  };
  // Display names are not field names, and each name belongs to one level only.
  const Case cases[] = {{"Data"}, {"dat"}, {"data "}, {""}, {"0"}, {"DATA"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    Matrix4<f32> m = counting_matrix(0.0f);
    // The box holds exactly the type that "data" takes, so a refusal can come from the name alone.
    ReflectBox given = make_reflect_box(math::MatrixStorage<f32, 4, 4>{});
    const void* allocation = given.get().data();
    bool called = false;
    ReflectMut::of(m).set_field(c.name, std::move(given), [&](SetFieldResult result) {
      called = true;
      ASSERT_FALSE(result.has_value());
      ASSERT_TRUE(result.error().is_missing_field());
      // The first alternative of the error is the missing field, and it carries the name as it was
      // asked for.
      EXPECT_EQ(std::get<0>(result.error().error).name, c.name);
      EXPECT_EQ(result.error().value().get().data(), allocation);
    });
    EXPECT_TRUE(called);
    EXPECT_EQ(m, counting_matrix(0.0f));
    ReflectRef::of(m).field(c.name, [](std::optional<ReflectRef> f) { EXPECT_FALSE(f.has_value()); });
    ReflectMut::of(m).field_mut(c.name, [](std::optional<ReflectMut> f) { EXPECT_FALSE(f.has_value()); });
  }
  math::MatrixStorage<f32, 2, 1> storage{};
  // The reverse case: "data" is a field of the matrix level and unknown to the storage.
  ReflectRef::of(storage).field("data", [](std::optional<ReflectRef> f) { EXPECT_FALSE(f.has_value()); });
}

TEST(MatrixReflection, ReplacingTakesExactlyTheTargetsType) {
  // set: another scalar type, and the storage of the very same shape, are refused.
  glm::vec3 v(1.0f, 2.0f, 3.0f);
  ReflectBox wrong = make_reflect_box(glm::dvec3(9.0));
  const void* wrong_allocation = wrong.get().data();
  SetResult refused = ReflectMut::of(v).set(std::move(wrong));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().get().data(), wrong_allocation);
  EXPECT_EQ(v, glm::vec3(1.0f, 2.0f, 3.0f));
  // Three f32 in one column match the vector's contents, yet the type identity differs and
  // decides.
  EXPECT_FALSE(ReflectMut::of(v).set(make_reflect_box(math::MatrixStorage<f32, 3, 1>{})).has_value());

  // A replacement hands the previous value back in the box that brought the new one.
  glm::ivec4 target(1, 2, 3, 4);
  ReflectBox replacement = make_reflect_box(glm::ivec4(5, 6, 7, 8));
  const void* replacement_allocation = replacement.get().data();
  SetResult replaced = ReflectMut::of(target).set(std::move(replacement));
  ASSERT_TRUE(replaced.has_value());
  EXPECT_EQ(target, glm::ivec4(5, 6, 7, 8));
  EXPECT_EQ(replaced->get().data(), replacement_allocation);
  EXPECT_EQ(replaced->type_id(), TypeId::of<glm::ivec4>());
  // The cast relies on the type identity checked just before; the box that brought 5 to 8 now
  // holds the old 1 to 4.
  EXPECT_EQ(*static_cast<const glm::ivec4*>(replaced->get().data()), glm::ivec4(1, 2, 3, 4));

  // set_field "data" with a storage: all 16 scalars replaced, the previous storage comes back.
  Matrix4<f32> m = counting_matrix(0.0f);
  math::MatrixStorage<f32, 4, 4> fresh{};
  for (usize c = 0; c < 4; ++c)
    for (usize r = 0; r < 4; ++r) fresh.columns[c][r] = 100.0f + static_cast<f32>(c * 4 + r);
  ReflectBox fresh_box = make_reflect_box(fresh);
  const void* fresh_allocation = fresh_box.get().data();
  ReflectMut::of(m).set_field("data", std::move(fresh_box), [&](SetFieldResult result) {
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->get().data(), fresh_allocation);
    // Takes the value out of the box, so the address comparison has to come first.
    auto previous = take<math::MatrixStorage<f32, 4, 4>>(std::move(*result));
    ASSERT_TRUE(previous.has_value());
    // The old entry at column 3, row 2 of the matrix counted from 0: 3 * 4 + 2 = 14.
    EXPECT_EQ(previous->columns[3][2], 14.0f);
  });
  EXPECT_EQ(m, counting_matrix(100.0f));

  // set_field "data" with a matrix: the field's type is named, the value comes back.
  ReflectBox matrix_box = make_reflect_box(counting_matrix(7.0f));
  const void* matrix_allocation = matrix_box.get().data();
  ReflectMut::of(m).set_field("data", std::move(matrix_box), [&](SetFieldResult result) {
    ASSERT_FALSE(result.has_value());
    ASSERT_TRUE(result.error().is_wrong_value_type());
    // The second alternative is the wrong type. It names the type the field expects, not the type
    // that was offered.
    EXPECT_EQ(std::get<1>(result.error().error).type_name, (type_name_v<math::MatrixStorage<f32, 4, 4>>));
    EXPECT_EQ(result.error().value().get().data(), matrix_allocation);
  });
  // Still the values of the earlier accepted write; the offered matrix counted from 7 has left no
  // trace.
  EXPECT_EQ(m, counting_matrix(100.0f));

  // The storage's "0" takes its column array.
  math::MatrixStorage<i16, 2, 1> storage{{{{1, 2}}}};
  ReflectMut::of(storage).set_field(
      "0", make_reflect_box(std::array<std::array<i16, 2>, 1>{{{5, 6}}}), [&](SetFieldResult result) {
        ASSERT_TRUE(result.has_value());
        auto previous = take<std::array<std::array<i16, 2>, 1>>(std::move(*result));
        ASSERT_TRUE(previous.has_value());
        // The exchange swaps [[1, 2]] for [[5, 6]], so the returned array still has 2 in its
        // second place.
        EXPECT_EQ((*previous)[0][1], 2);
      });
  EXPECT_EQ(storage.columns[0][0], 5);
  EXPECT_EQ(storage.columns[0][1], 6);
}

TEST(MatrixReflection, PathsReachOneScalarInTheValuesOwnMemory) {
  Matrix4<f32> m = counting_matrix(0.0f);
  // A value of another type, used below as a target for paths compiled for the 4 by 4 matrix.
  Vector3<f32> variable_free_vector(1.0f);
  bool reached = false;
  // "data" leads to the storage, "0" to the column array, [3] to the last column and [2] to its
  // third scalar. The write goes through the view, so the comparison after it sees the change in m
  // itself.
  resolve_path_mut(ReflectMut::of(m), "data.0[3][2]", [&](PathResult result) {
    ASSERT_TRUE(result.has_value());
    result->as_any_mut([&](AnyMut any) {
      f32* scalar = any.downcast<f32>();
      ASSERT_NE(scalar, nullptr);
      *scalar = -1.0f;
      reached = true;
    });
  });
  EXPECT_TRUE(reached);
  Matrix4<f32> expected = counting_matrix(0.0f);
  expected[3][2] = -1.0f;
  EXPECT_EQ(m, expected);
  // Four columns have indices 0 to 3, so 4 is the first one outside.
  resolve_path_mut(ReflectMut::of(m), "data.0[4]",
                   [](PathResult result) { EXPECT_FALSE(result.has_value()); });

  // Compiled for the matrix type, the path adds its steps up once and reads the matrix it is given.
  const CompiledPath compiled("data.0[3][2]", reflect_vtable<Matrix4<f32>>);
  // In place means the target sits at a fixed distance from the root: 3 * 4 + 2 = 14 scalars of 4
  // bytes, 56 bytes in.
  EXPECT_TRUE(compiled.is_in_place_for(reflect_vtable<Matrix4<f32>>));
  std::vector<Matrix4<f32>> moving(1, m);
  // The second round resolves the same compiled path after the vector has grown from 1 to 32
  // elements and reallocated. A path that had kept the first address would not give the new
  // &moving[0][3][2].
  for (int round = 0; round < 2; ++round) {
    compiled.resolve(ReflectRef::of(moving[0]), [&](PathRefResult result) {
      ASSERT_TRUE(result.has_value());
      EXPECT_EQ(result->data(), &moving[0][3][2]);
      EXPECT_EQ(result->type_id(), TypeId::of<f32>());
      EXPECT_EQ(*static_cast<const f32*>(result->data()), -1.0f);
    });
    moving.resize(32);  // the matrix moves
  }
  // Places outside the matrix, and the same path on another type, walk and fail as their texts do.
  for (const char* path : {"data.0[4][0]", "data.0[3][4]", "data.1", "data[0]", "Data.0", "data.0[3][2].self",
                           "data.0[+3][03]", "data.0[3][2"}) {
    const CompiledPath other(path, reflect_vtable<Matrix4<f32>>);
    // The second target has a different table from the one the path was compiled for, which makes
    // the compiled path handle a root it was not built on.
    for (ReflectMut target : {ReflectMut::of(m), ReflectMut::of(variable_free_vector)}) {
      // Outcome of resolving the plain text, an error or an address; the compiled path must then
      // give the same error or the same address on the same target.
      std::optional<ReflectPathError> text_error;
      const void* text_place = nullptr;
      resolve_path_mut(target, path, [&](PathResult result) {
        if (result) text_place = result->data();
        else text_error = result.error();
      });
      other.resolve_mut(target, [&](PathResult result) {
        EXPECT_EQ(result.has_value() ? result->data() : nullptr, text_place) << path;
        EXPECT_EQ(result.has_value() ? std::nullopt : std::optional(result.error()), text_error) << path;
      });
    }
  }
  // A sign and a leading zero are accepted in an index, so this path still compiles in place,
  // whereas column 4 below has no place within the matrix.
  EXPECT_TRUE(CompiledPath("data.0[+3][03]", reflect_vtable<Matrix4<f32>>)
                  .is_in_place_for(reflect_vtable<Matrix4<f32>>));
  EXPECT_FALSE(CompiledPath("data.0[4][0]", reflect_vtable<Matrix4<f32>>)
                   .is_in_place_for(reflect_vtable<Matrix4<f32>>));
  // Every table of the chain below the matrix lies in place too, down to a column of i8.
  Matrix3<i8> small(0);
  small[2][1] = 9;
  // Four roots for one scalar, each starting a level further down. The first three begin at the
  // matrix, where it lies 2 * 3 + 1 = 7 bytes in; the last begins at column 2, where it lies 1
  // byte in.
  for (auto [path, table, root] :
       {std::tuple{"data.0[2][1]", &reflect_vtable<Matrix3<i8>>, static_cast<const void*>(&small)},
        std::tuple{"0[2][1]", &reflect_vtable<math::MatrixStorage<i8, 3, 3>>, static_cast<const void*>(&small)},
        std::tuple{"[2][1]", &reflect_vtable<std::array<std::array<i8, 3>, 3>>, static_cast<const void*>(&small)},
        std::tuple{"[1]", &reflect_vtable<std::array<i8, 3>>, static_cast<const void*>(&small[2])}}) {
    const CompiledPath compiled_small(path, *table);
    EXPECT_TRUE(compiled_small.is_in_place_for(*table)) << path;
    // The view is put together from a bare address and a table, so the address must point at
    // memory laid out as that table's type.
    compiled_small.resolve(ReflectRef(root, table), [&](PathRefResult result) {
      ASSERT_TRUE(result.has_value()) << path;
      EXPECT_EQ(result->data(), &small[2][1]) << path;
      EXPECT_EQ(result->type_id(), TypeId::of<i8>()) << path;
    });
  }

  // An inheritable vector's by-name setter marks the variable and passes the request on.
  InheritableVariable<Vector3<f32>> variable(Vector3<f32>(1.0f));
  // Both flags are cleared first; otherwise a flag left from construction could satisfy the check
  // at the end without the setter having done anything.
  variable.reset_modified_flag();
  VariableFlags cleared = variable.flags();
  cleared.remove(VariableFlags::NEED_SYNC);
  variable.set_flags(cleared);
  ReflectMut::of(variable).set_field("data",
                                     make_reflect_box(math::MatrixStorage<f32, 3, 1>{{{{4.0f, 5.0f, 6.0f}}}}),
                                     [](SetFieldResult result) { EXPECT_TRUE(result.has_value()); });
  EXPECT_TRUE(variable.flags().contains(VariableFlags::MODIFIED | VariableFlags::NEED_SYNC));
  EXPECT_EQ(variable.get(), Vector3<f32>(4.0f, 5.0f, 6.0f));
}

TEST(QuaternionReflection, WholeValuesOnly) {
  // Every name is refused with exactly the given name, the value comes back.
  for (std::string_view name : {"data", "0", "", "x", "w"}) {
    SCOPED_TRACE(std::string(name));
    glm::quat q(1.0f, 0.0f, 0.0f, 0.0f);
    // Differs from q and has the right type, so a write that went through in spite of the name
    // would show in the comparison below.
    ReflectBox given = make_reflect_box(glm::quat(0.0f, 1.0f, 0.0f, 0.0f));
    const void* allocation = given.get().data();
    ReflectMut::of(q).set_field(name, std::move(given), [&](SetFieldResult result) {
      ASSERT_FALSE(result.has_value());
      ASSERT_TRUE(result.error().is_missing_field());
      EXPECT_EQ(std::get<0>(result.error().error).name, name);
      EXPECT_EQ(result.error().value().get().data(), allocation);
    });
    ReflectMut::of(q).field_mut(name, [](std::optional<ReflectMut> f) { EXPECT_FALSE(f.has_value()); });
    EXPECT_EQ(q, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  }

  glm::quat q(1.0f, 0.0f, 0.0f, 0.0f);
  const ReflectMut view = ReflectMut::of(q);
  // An empty field list adds 1 and a filled one 100, so 2 means that both callbacks ran and
  // neither saw a field.
  usize lists = 0;
  view.fields_ref([&](std::span<const FieldRef> fields) { lists += fields.empty() ? 1 : 100; });
  view.fields_mut([&](std::span<FieldMut> fields) { lists += fields.empty() ? 1 : 100; });
  EXPECT_EQ(lists, 2u);
  EXPECT_EQ(view.query_derived_types().data(), ReflectRef::of(glm::dquat()).query_derived_types().data());

  // No conversion: the other scalar type, a 4-vector of the same numbers.
  EXPECT_FALSE(view.set(make_reflect_box(glm::dquat(1.0, 0.0, 0.0, 0.0))).has_value());
  // The quaternion is stored with w last, so this vector holds the same four numbers in the same
  // order; the type still decides.
  EXPECT_FALSE(view.set(make_reflect_box(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f))).has_value());

  // Neither renormalised nor inspected: a long and a NaN quaternion are stored bit for bit, and
  // the previous value put back restores the first.
  const glm::quat first = q;
  glm::quat odd(3.0f, std::numeric_limits<f32>::quiet_NaN(), -0.0f, 7.0f);
  SetResult previous = view.set(make_reflect_box(odd));
  ASSERT_TRUE(previous.has_value());
  // Bytes are compared because == cannot serve here: NaN is unequal to itself, and -0.0 equals
  // 0.0.
  EXPECT_EQ(std::memcmp(&q, &odd, sizeof(q)), 0);
  ASSERT_TRUE(view.set(std::move(*previous)).has_value());
  EXPECT_EQ(std::memcmp(&q, &first, sizeof(q)), 0);

  AnyBox any = std::move(*view.try_clone_box()).into_any();
  // The box holds a quaternion of f32, so asking for the f64 one yields nothing.
  EXPECT_FALSE(std::move(any).downcast<glm::dquat>().has_value());
}

}  // namespace glm_reflect_test
