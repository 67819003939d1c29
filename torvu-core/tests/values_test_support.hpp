#pragma once

// Helpers shared by the tests of interned strings, colours, gradients and dynamic types.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "torvu-core/color.hpp"
#include "torvu-core/reflect/reflect.hpp"
#include "torvu-core/visitor/visitor.hpp"
#include "torvu-test/visit_support.hpp"

namespace torvu {

// Readable colours in failure messages.
inline void PrintTo(const Color& color, std::ostream* os) { *os << color.debug(); }

namespace values_test {

using test_util::error_text;
using test_util::read_text;
using test_util::reread;
using test_util::round_trip;

// What `set_field` answered, unpacked.
struct SetFieldOutcome {
  std::optional<ReflectBox> previous;     // success: the field's old value
  bool missing = false;                   // MissingField
  std::string missing_name;
  bool wrong_type = false;                // WrongValueType
  std::string_view wrong_type_name;
  std::optional<ReflectBox> handed_back;  // either failure: the value given
};

inline SetFieldOutcome set_field(ReflectMut target, std::string_view name, ReflectBox value) {
  SetFieldOutcome out;
  int calls = 0;
  target.set_field(name, std::move(value), [&](SetFieldResult result) {
    ++calls;
    if (result) {
      out.previous.emplace(std::move(*result));
      return;
    }
    FieldSetError& error = result.error();
    if (error.is_missing_field()) {
      out.missing = true;
      out.missing_name = std::get<FieldSetError::MissingField>(error.error).name;
    } else {
      out.wrong_type = true;
      out.wrong_type_name = std::get<FieldSetError::WrongValueType>(error.error).type_name;
    }
    out.handed_back.emplace(std::move(error).into_value());
  });
  EXPECT_EQ(calls, 1);
  return out;
}

// The value in a box as a T (the box must hold one).
template <class T>
T unboxed(const std::optional<ReflectBox>& box) {
  EXPECT_TRUE(box.has_value());
  if (!box) return T{};
  const T* value = box->get().as_any_raw().downcast<T>();
  EXPECT_NE(value, nullptr) << box->get().type_name();
  return value ? *value : T{};
}

// The names of a value's fields, in order.
inline std::vector<std::string> field_names(ReflectRef value) {
  std::vector<std::string> names;
  value.fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& field : fields) names.emplace_back(field.name());
  });
  return names;
}

}  // namespace values_test
}  // namespace torvu
