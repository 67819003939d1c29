#pragma once

// The contents of a resource. Every resource data type (texture, model, sound buffer, ...)
// implements `ResourceData`; most derive from `ResourceDataOf<T>`, which fills in the type
// UUID, the copy and, for records with a field table, the saved form:
//
//   struct Texture : ResourceDataOf<Texture> {
//     static constexpr Uuid kTypeUuid = uuid_literal("02c23a44-55fa-411a-bc39-eb7a5eadf15c");
//     ...fields...
//     TORVU_REFLECT(Texture, "torvu_texture::Texture", "torvu-texture", TORVU_FIELD(...))
//   };
//
// A data type is known by two identities that must agree: its type UUID (typed requests,
// saved files, the constructor registry) and its run-time type identity (typed borrowing).
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "torvu-core/io.hpp"
#include "torvu-core/reflect/holder.hpp"
#include "torvu-core/reflect/visit_fields.hpp"
#include "torvu-core/uuid.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

// A UUID written in the source; a malformed text does not compile.
consteval Uuid uuid_literal(std::string_view text) {
  const auto parsed = Uuid::parse(text);
  if (!parsed) throw "malformed UUID literal";
  return *parsed;
}

class UntypedResource;

class ResourceData : public ReflectPolymorphic {
 public:
  // Reads or writes the data's own fields in region `name`.
  virtual VisitResult visit(std::string_view name, Visitor& visitor) = 0;
  virtual Uuid type_uuid() const = 0;
  // Writes the data to a file of its own; most data types cannot.
  virtual std::expected<void, io::FileError> save(const std::filesystem::path& path);
  virtual bool can_be_saved() const { return false; }
  // A copy, or null when the data cannot copy itself.
  virtual std::unique_ptr<ResourceData> try_clone_box() const { return nullptr; }
  // Calls `f` once for each handle this data holds through which it can be held in turn (a
  // model's instances of other models, or of itself). The manager, at its end, reads them to let
  // go of resources that only such handles keep alive.
  virtual void for_each_link(const std::function<void(const UntypedResource&)>& f) const { (void)f; }
};

// The type UUID of data type T, known without a value.
template <class T>
constexpr Uuid resource_type_uuid() {
  return T::kTypeUuid;
}

// The full type name of data type T ("torvu_texture::Texture").
template <class T>
constexpr std::string_view resource_type_name() {
  return type_name_v<T>;
}

template <class Derived>
class ResourceDataOf : public ReflectedAs<Derived, ResourceData> {
 public:
  Uuid type_uuid() const override { return Derived::kTypeUuid; }

  // Records save their field table; other types override this (and then their table need not
  // be one that saves).
  VisitResult visit(std::string_view name, Visitor& visitor) override {
    // Nested, so that a type with a visit of its own does not make its field table here.
    if constexpr (!overrides_visit()) {
      if constexpr (requires { Reflector<Derived>::entries; }) {
        return visit_fields(name, static_cast<Derived&>(*this), visitor);
      } else {
        return {};
      }
    } else {
      return {};
    }
  }

  static constexpr bool overrides_visit() {
    if constexpr (requires { &Derived::visit; }) {
      return !std::is_same_v<decltype(&Derived::visit), decltype(&ResourceDataOf::visit)>;
    } else {
      return true;  // several overloads of its own
    }
  }

  std::unique_ptr<ResourceData> try_clone_box() const override {
    if constexpr (std::is_copy_constructible_v<Derived>) {
      return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    } else {
      return nullptr;
    }
  }
};

}  // namespace torvu
