/*
 * Supplies small resource data types for the tests, each with its own type UUID and reflection
 * entry, which loaders, handles and copy checks use to tell them apart.
 */
#pragma once

// Resource data types of the tests: a text, a number and one that cannot copy itself.
#include <string>

#include "torvu-core/reflect/text.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-resource/resource_data.hpp"

namespace torvu::resource_testing {

struct TextData : ResourceDataOf<TextData> {
  static constexpr Uuid kTypeUuid = uuid_literal("7f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0");
  std::string text;

  TextData() = default;
  explicit TextData(std::string value) : text(std::move(value)) {}

  TORVU_REFLECT(TextData, "torvu_resource_test::TextData", "torvu-resource-test", TORVU_FIELD(text))
};

struct NumberData : ResourceDataOf<NumberData> {
  static constexpr Uuid kTypeUuid = uuid_literal("0b1c2d3e-4f50-4617-8283-949596979899");
  u32 value = 0;

  NumberData() = default;
  explicit NumberData(u32 v) : value(v) {}

  TORVU_REFLECT(NumberData, "torvu_resource_test::NumberData", "torvu-resource-test", TORVU_FIELD(value))
};

// The std::unique_ptr member makes the type impossible to copy, which gives the tests a state or
// header whose clone must come back empty.
struct UniqueData : ResourceDataOf<UniqueData> {
  static constexpr Uuid kTypeUuid = uuid_literal("c0ffee00-1111-4222-8333-444455556666");
  std::unique_ptr<int> value;

  // No field is listed, so reflection knows the type by name but does not show the pointer.
  TORVU_REFLECT(UniqueData, "torvu_resource_test::UniqueData", "torvu-resource-test")
};

}  // namespace torvu::resource_testing
