#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "torvu-core/reflect/reflector.hpp"

namespace torvu::math_reflect_test {

// What a test checks of one field descriptor.
struct FieldInfo {
  std::string name;
  std::string display_name;
  std::string value_type;  // the field value's declared type name
  bool plain = true;       // no bounds, step, precision, tag, doc or flags

  friend bool operator==(const FieldInfo&, const FieldInfo&) = default;
};

inline void PrintTo(const FieldInfo& f, std::ostream* os) {
  *os << "{" << f.name << ", " << f.display_name << ", " << f.value_type
      << (f.plain ? "" : ", with attributes") << "}";
}

inline std::vector<FieldInfo> field_infos(ReflectRef value) {
  std::vector<FieldInfo> out;
  value.fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& field : fields) {
      const FieldDescriptor& d = *field.descriptor;
      const bool plain = !d.minimum && !d.maximum && !d.step && !d.precision && d.tag.empty() &&
                         d.doc.empty() && !d.read_only && !d.fixed_collection;
      out.push_back(
          {std::string(d.name), std::string(d.display_name), std::string(field.value.type_name()), plain});
    }
  });
  return out;
}

// The boxed value as a T, or null when it is of another type.
template <class T>
const T* boxed(const ReflectBox& box) {
  return box.get().as_any_raw().downcast<T>();
}

// Type name, package and doc text of a type reflected as a whole, and that it has no fields and
// no derived types.
template <class T>
void expect_opaque_identity(const T& value, std::string_view type_name) {
  const ReflectRef view = ReflectRef::of(value);
  EXPECT_EQ(view.type_name(), type_name);
  EXPECT_EQ(view.assembly_name(), "torvu-core") << type_name;
  EXPECT_EQ(view.doc(), "") << type_name;
  EXPECT_TRUE(view.query_derived_types().empty()) << type_name;
  EXPECT_TRUE(field_infos(view).empty()) << type_name;
}

// `try_clone_box` copies; `set` takes a value of the same type and hands the previous one back,
// and refuses `other`, handing it back untouched.
template <class T, class Other>
void expect_clone_and_set(T value, const T& replacement, Other other) {
  const ReflectMut view = ReflectMut::of(value);
  const T before = value;
  auto clone = view.try_clone_box();
  ASSERT_TRUE(clone.has_value());
  ASSERT_NE(boxed<T>(*clone), nullptr);
  EXPECT_EQ(*boxed<T>(*clone), before);

  auto refused = view.set(make_reflect_box(other));
  ASSERT_FALSE(refused.has_value());
  ASSERT_NE(boxed<Other>(refused.error()), nullptr);
  EXPECT_EQ(*boxed<Other>(refused.error()), other);
  EXPECT_EQ(value, before);

  auto previous = view.set(make_reflect_box(replacement));
  ASSERT_TRUE(previous.has_value());
  ASSERT_NE(boxed<T>(*previous), nullptr);
  EXPECT_EQ(*boxed<T>(*previous), before);
  EXPECT_EQ(value, replacement);
}

}  // namespace torvu::math_reflect_test
