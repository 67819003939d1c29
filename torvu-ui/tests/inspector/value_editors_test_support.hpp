#pragma once

// What the value definitions' tests share: a field made of a descriptor and a value (the pair a
// record's reflection hands out), building a definition's editor into a user interface, and a
// value of each family with the editor it gets.
#include <gtest/gtest.h>

#include <cmath>
#include <unordered_map>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/range.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-math/rect.hpp"
#include "torvu-ui/constructor.hpp"
#include "torvu-ui/inspector/editors/container.hpp"
#include "torvu-ui/inspector/editors/value_editor.hpp"
#include "torvu-ui/inspector/value_family.hpp"
#include "torvu-ui/inspector/value_table.hpp"
#include "torvu-ui/matrix/matrix_editor.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/range.hpp"
#include "torvu-ui/rect.hpp"
#include "torvu-ui/text_box.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/vec/vec_editor.hpp"

namespace torvu::value_editors_test {

// The value family's engine values, whose tables the library makes (value_table.hpp).
using LibraryTabled =
    type_list_concat<inspector::value_family::Scalars, inspector::value_family::OptionalScalars,
                     inspector::value_family::Texts, inspector::value_family::Rects,
                     inspector::value_family::Ranges, inspector::value_family::Vectors,
                     inspector::value_family::Matrices, inspector::value_family::Rotations>;
template <class V, class List>
inline constexpr bool kListed = false;
template <class V, class... Ts>
inline constexpr bool kListed<V, TypeList<Ts...>> = (std::is_same_v<V, Ts> || ...);

template <class V>
struct OwnedField {
  FieldDescriptor descriptor;
  V value;
  OwnedField(std::string_view name, V v) : value(v) { descriptor.name = name; }
  OwnedField(const FieldDescriptor& d, V v) : descriptor(d), value(v) {}
  // A family value's table as the library built it, so that a unit walking the families builds
  // none of their tables itself.
  FieldRef ref() const {
    if constexpr (kListed<V, LibraryTabled>) {
      return FieldRef{&descriptor, FieldValueRef(&value, inspector::value_table<V>())};
    } else {
      return FieldRef{&descriptor, FieldValueRef(&value, &reflect_vtable<V>)};
    }
  }
};

inline Handle<UiNode> build(UserInterface& ui, const PropertyEditorDefinition& definition, const FieldRef& field) {
  BuildContext ctx(ui);
  CreateInstanceResult instance =
      definition.create_instance(PropertyEditorBuildContext{.build_ctx = ctx, .property = field});
  EXPECT_TRUE(instance.has_value()) << (instance ? std::string() : instance.error().debug());
  if (!instance) return Handle<UiNode>();
  EXPECT_NE(instance->as_simple(), nullptr);
  return instance->editor();
}

template <class T>
glm::qua<T> quat_xyzw(T x, T y, T z, T w) {
  glm::qua<T> q;
  q.x = x, q.y = y, q.z = z, q.w = w;
  return q;
}

// shown(): what an editor is built from; changed(): a different value, whose request and report
// are checked; same(): equal as the family compares them.
template <class Family>
struct Samples;

template <NumericScalar T>
struct Samples<value_editors::Numeric<T>> {
  using Editor = NumericUpDown<T>;
  static T shown() { return T(7); }
  static T changed() { return T(42); }
  static bool same(T a, T b) { return a == b; }
};
template <NumericScalar T, usize N>
struct Samples<value_editors::Vector<T, N>> {
  using Editor = VecEditor<T, N>;
  using V = glm::vec<static_cast<glm::length_t>(N), T>;
  static V shown() { return V(T(1)); }
  static V changed() {
    V v(T(3));
    v[0] = T(9);
    return v;
  }
  static bool same(const V& a, const V& b) { return a == b; }
};
template <usize R, usize C, NumericScalar T>
struct Samples<value_editors::Matrix<R, C, T>> {
  using Editor = MatrixEditor<R, C, T>;
  using M = typename value_editors::Matrix<R, C, T>::Value;
  static M shown() { return M(T(1)); }
  static M changed() {
    M m;
    for (glm::length_t c = 0; c < glm::length_t(C); ++c)
      for (glm::length_t r = 0; r < glm::length_t(R); ++r) m[c][r] = T(r * glm::length_t(C) + c + 1);
    return m;
  }
  static bool same(const M& a, const M& b) { return a == b; }
};
template <class T>
struct Samples<value_editors::Quaternion<T>> {
  using Editor = VecEditor<T, 3>;
  static glm::qua<T> shown() { return quat_xyzw<T>(0, 0, 0, 1); }
  // A roll of 90 degrees.
  static glm::qua<T> changed() { return quat_xyzw<T>(std::sqrt(T(0.5)), 0, 0, std::sqrt(T(0.5))); }
  static bool same(const glm::qua<T>& a, const glm::qua<T>& b) {
    const T tolerance = sizeof(T) == 4 ? T(1e-6) : T(1e-14);
    for (int i = 0; i < 4; ++i) {
      if (std::abs(a[i] - b[i]) > tolerance) return false;
    }
    return true;
  }
};
template <NumericScalar T>
struct Samples<value_editors::RangeOf<T>> {
  using Editor = RangeEditor<T>;
  static Range<T> shown() { return {T(0), T(10)}; }
  static Range<T> changed() { return {T(5), T(3)}; }
  static bool same(const Range<T>& a, const Range<T>& b) { return a == b; }
};
template <NumericScalar T>
struct Samples<value_editors::RectOf<T>> {
  using Editor = RectEditor<T>;
  static Rect<T> shown() { return {T(0), T(0), T(1), T(1)}; }
  static Rect<T> changed() { return {T(1), T(2), T(30), T(40)}; }
  static bool same(const Rect<T>& a, const Rect<T>& b) { return a == b; }
};

}  // namespace torvu::value_editors_test
