#pragma once

// Resource handles inside side files: an external resource is written as its UUID in quoted
// text form; reading gives a new handle with that UUID, kind External and state Unloaded,
// which neither registers nor loads anything (the owner resolves it through the manager).
#include "torvu-core/notation/traits.hpp"
#include "torvu-resource/resource.hpp"
#include "torvu-resource/untyped_resource.hpp"

namespace torvu {

namespace resource_reference_detail {
// Locks the header while its kind and UUID are read. An embedded resource has no file to name:
// writing one is a broken invariant ("Embedded resources cannot be serialized.").
std::expected<NotationValue, NotationError> to(const UntypedResource& resource);
std::expected<UntypedResource, NotationError> from(const NotationValue& value);
}  // namespace resource_reference_detail

template <>
struct NotationTraits<UntypedResource> {
  static std::expected<NotationValue, NotationError> to(const UntypedResource& resource) {
    return resource_reference_detail::to(resource);
  }
  static std::expected<UntypedResource, NotationError> from(const NotationValue& value) {
    return resource_reference_detail::from(value);
  }
};

template <class T>
struct NotationTraits<Resource<T>> {
  static std::expected<NotationValue, NotationError> to(const Resource<T>& resource) {
    return resource_reference_detail::to(resource.untyped);
  }
  static std::expected<Resource<T>, NotationError> from(const NotationValue& value) {
    auto untyped = resource_reference_detail::from(value);
    if (!untyped) return std::unexpected(std::move(untyped.error()));
    return Resource<T>(std::move(*untyped));
  }
};

}  // namespace torvu
