#pragma once

#include <concepts>
#include <expected>
#include <optional>
#include <string_view>
#include <utility>

#include "torvu-core/types.hpp"
#include "torvu-core/uuid.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

// What a polymorphic payload needs to know about its kind of object (scene nodes, widgets):
// the holder type, the region its saved form goes in ("NodeData", "WidgetData"), the UUID of a
// holder's concrete type, and how to build a default object of the type a UUID names. `make`
// reaches its constructor table through the visitor's blackboard and refuses unknown UUIDs.
template <class K>
concept PolymorphicKind = requires(const typename K::Element& object, const Uuid& uuid, Visitor& visitor) {
  { K::kObjectRegion } -> std::convertible_to<std::string_view>;
  { K::type_uuid(object) } -> std::same_as<Uuid>;
  { K::make(uuid, visitor) } -> std::same_as<std::expected<typename K::Element, VisitError>>;
};

// The record payload of pools of polymorphic objects. The holder (which owns its object through
// a pointer) sits in the record; it is saved with its type UUID so that loading can build the
// right kind before loading the object's own data:
//   Payload { IsSome: u8, Data { TypeUuid: uuid, <kObjectRegion> { the object's saved form } } }
// Copying the payload copies the holder, whose copy clones its object.
template <class Kind>
class PolymorphicPayload {
 public:
  using Element = typename Kind::Element;

  PolymorphicPayload() = default;
  explicit PolymorphicPayload(Element object) : object_(std::move(object)) {}

  bool is_some() const { return object_.has_value(); }
  const Element* as_ref() const { return object_ ? &*object_ : nullptr; }
  Element* as_mut() { return object_ ? &*object_ : nullptr; }
  std::optional<Element> replace(Element object) {
    std::optional<Element> old = take();
    object_.emplace(std::move(object));
    return old;
  }
  std::optional<Element> take() { return std::exchange(object_, std::nullopt); }

  // Loading an "IsSome" of 0 leaves the payload as it was.
  VisitResult visit(std::string_view name, Visitor& visitor) {
    static_assert(PolymorphicKind<Kind>);
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    u8 is_some = object_ ? 1 : 0;
    TORVU_VISIT_TRY(torvu::visit("IsSome", is_some, visitor));
    if (is_some == 0) return {};
    auto data = visitor.enter_region("Data");
    if (!data) return std::unexpected(std::move(data).error());
    if (!visitor.is_reading()) {
      Uuid uuid = Kind::type_uuid(*object_);
      TORVU_VISIT_TRY(torvu::visit("TypeUuid", uuid, visitor));
      return torvu::visit(Kind::kObjectRegion, *object_, visitor);
    }
    Uuid uuid;
    TORVU_VISIT_TRY(torvu::visit("TypeUuid", uuid, visitor));
    std::expected<Element, VisitError> made = Kind::make(uuid, visitor);
    if (!made) return std::unexpected(std::move(made).error());
    TORVU_VISIT_TRY(torvu::visit(Kind::kObjectRegion, *made, visitor));
    object_ = std::move(*made);
    return {};
  }

 private:
  std::optional<Element> object_;
};

}  // namespace torvu
