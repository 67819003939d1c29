/*
 * Writes a resource reference as its bare UUID and reads it back as an unloaded external handle,
 * without starting a load.
 */
#include "torvu-resource/options/resource_reference_notation.hpp"

#include "torvu-core/panic.hpp"

namespace torvu::resource_reference_detail {

std::expected<NotationValue, NotationError> to(const UntypedResource& resource) {
  Uuid uuid;
  ResourceKind kind;
  {
    // Both fields are copied under one lock so that they match, and the header is free again
    // before the panic.
    const auto header = resource.lock();
    uuid = header->uuid;
    kind = header->kind;
  }
  if (kind == ResourceKind::Embedded) panic("Embedded resources cannot be serialized.");
  return to_notation(uuid);
}

std::expected<UntypedResource, NotationError> from(const NotationValue& value) {
  auto uuid = from_notation<Uuid>(value);
  if (!uuid) return std::unexpected(std::move(uuid.error()));
  return UntypedResource::new_unloaded(*uuid, ResourceKind::External);
}

}  // namespace torvu::resource_reference_detail
