// The saved forms of a node's common data and of the small records it holds.
#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/sync.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-impl/scene/base.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-impl/scene/node.hpp"
#include "torvu-impl/scene/serialization_context.hpp"

namespace torvu {

namespace base_visit_cpp {

// The prefab reference: an optional form whose "Data" is a reference to model data.
VisitResult visit_model_resource(std::string_view name, std::optional<ModelResource>& resource, Visitor& visitor) {
  // A missing resource is saved as "IsSome" 0 with no "Data" after it; a present one as "IsSome" 1
  // followed by "Data". On reading, the flag computed from the old state is overwritten, so the
  // loaded value alone decides.
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u8 is_some = resource ? 1 : 0;
  TORVU_VISIT_TRY(torvu::visit("IsSome", is_some, visitor));
  if (!visitor.is_reading()) {
    if (is_some == 0) return {};
    return resource->untyped.visit_with_type_uuid("Data", kModelTypeUuid, visitor);
  }
  // Loading an absent resource must clear what the node held before, or a stale prefab link would
  // survive the load. A nonzero flag counts as present.
  if (is_some == 0) {
    resource.reset();
    return {};
  }
  // The reference is read into a local first, so a failed read returns with the old resource still
  // in place.
  ModelResource read;
  TORVU_VISIT_TRY(read.untyped.visit_with_type_uuid("Data", kModelTypeUuid, visitor));
  resource = std::move(read);
  return {};
}

}  // namespace base_visit_cpp

// The same calls serve saving and loading, so the region names are the file format: renaming one
// breaks files already saved. The first failing field ends the visit with its error, and fields
// loaded before it keep their new values. The script list is the one exception, which is why it
// can come last without risking the rest.
VisitResult Base::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Name", name_, visitor));
  // Loading fills a node that is not in a graph yet: nothing to report.
  TORVU_VISIT_TRY(torvu::visit("Transform", local_transform_.get_mut_silent(), visitor));
  TORVU_VISIT_TRY(torvu::visit("Visibility", visibility_.get_mut_silent(), visitor));
  TORVU_VISIT_TRY(torvu::visit("Parent", parent_, visitor));
  TORVU_VISIT_TRY(torvu::visit("Children", children_, visitor));
  TORVU_VISIT_TRY(base_visit_cpp::visit_model_resource("Resource", resource_, visitor));
  TORVU_VISIT_TRY(torvu::visit("IsResourceInstance", is_resource_instance_root_, visitor));
  note_lifetime_change();
  TORVU_VISIT_TRY(torvu::visit("Lifetime", lifetime_, visitor));
  TORVU_VISIT_TRY(torvu::visit("LodGroup", lod_group_, visitor));
  TORVU_VISIT_TRY(torvu::visit("Original", original_handle_in_resource_, visitor));
  TORVU_VISIT_TRY(torvu::visit("Tag", tag_, visitor));
  TORVU_VISIT_TRY(torvu::visit("Properties", properties_, visitor));
  TORVU_VISIT_TRY(torvu::visit("FrustumCulling", frustum_culling_, visitor));
  TORVU_VISIT_TRY(torvu::visit("CastShadows", cast_shadows_, visitor));
  TORVU_VISIT_TRY(torvu::visit("InstanceId", instance_id_.value, visitor));
  TORVU_VISIT_TRY(torvu::visit("Enabled", enabled_.get_mut_silent(), visitor));
  TORVU_VISIT_TRY(torvu::visit("RenderMask", render_mask_, visitor));
  // A broken script list never fails the node: the scripts read so far stay.
  (void)torvu::visit("Scripts", scripts_, visitor);
  return {};
}

// ---- Script slots ---------------------------------------------------------------------------

VisitResult ScriptRecord::visit(std::string_view name, Visitor& visitor) {
  // The type id comes first because loading needs it to build a script object before any script
  // data can be read into it. When saving, an empty slot writes a nil id and nothing more, and
  // loading a nil id empties the slot again.
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  Uuid type_uuid = script ? script->script_type_uuid() : Uuid::nil();
  TORVU_VISIT_TRY(torvu::visit("TypeUuid", type_uuid, visitor));
  if (visitor.is_reading()) {
    if (type_uuid.is_nil()) {
      script.reset();
      return {};
    }
    // Script types are known only at run time, so their constructors travel with the visitor on
    // its blackboard. A missing context is a mistake in the calling code and panics; an
    // unregistered type id can come from the data itself and is returned as an error.
    const std::shared_ptr<SerializationContext> context = visitor.blackboard().get<SerializationContext>();
    if (!context) panic("Visitor blackboard must contain serialization context!");
    std::optional<Script> made = context->script_constructors.try_create(type_uuid);
    if (!made) {
      return std::unexpected(VisitError::user(
          fmt::format("There is no corresponding script constructor for {} type!", type_uuid.to_string())));
    }
    script = std::move(made);
  } else if (!script) {
    return {};
  }

  {
    // The current layout nests the instance as "Data" inside "ScriptData", with "Initialized"
    // beside it. The inner block matters: it ends the life of this region guard before the
    // fallback below visits "ScriptData" from the record's own level.
    auto script_data = visitor.enter_region("ScriptData");
    if (!script_data) return std::unexpected(std::move(script_data).error());
    if (script->instance().visit("Data", visitor)) return torvu::visit("Initialized", script->initialized, visitor);
  }
  Log::warn(fmt::format("Unable to load script instance of id {} in new format! Trying to load in old format...",
                        type_uuid.to_string()));
  // In the older layout the instance's fields lie directly in "ScriptData". That layout has no
  // "Initialized" entry, so the flag keeps the value it had before this call.
  TORVU_VISIT_TRY(script->instance().visit("ScriptData", visitor));
  Log::warn(fmt::format("Script instance of id {} loaded successfully using compatibility loader! Resave the script!",
                        type_uuid.to_string()));
  return {};
}

std::string ScriptRecord::debug(bool alternate) const {
  std::string script_text = "None";
  if (script) {
    const std::array<std::string, 1> items{script->debug(alternate)};
    script_text = debug_text::tuple_text("Some", items, alternate);
  }
  const std::array<debug_text::Field, 2> fields{{
      {"script", std::move(script_text)},
      {"should_be_deleted", should_be_deleted ? "true" : "false"},
  }};
  return debug_text::struct_text("ScriptRecord", fields, alternate);
}

// The first registration of a type id wins: a second one returns false and leaves the stored
// constructor alone.
bool ScriptConstructorContainer::add(Uuid type_uuid, Constructor constructor) {
  const auto lock = safe_lock(mutex_);
  return constructors_.try_emplace(type_uuid, std::move(constructor)).second;
}

// An unknown id gives nullopt, which ScriptRecord::visit turns into its load error. The
// constructor runs while the lock is held, so it must not call back into this container.
std::optional<Script> ScriptConstructorContainer::try_create(const Uuid& type_uuid) const {
  const auto lock = safe_lock(mutex_);
  const auto it = constructors_.find(type_uuid);
  if (it == constructors_.end()) return std::nullopt;
  return it->second();
}

bool ScriptConstructorContainer::remove(const Uuid& type_uuid) {
  const auto lock = safe_lock(mutex_);
  return constructors_.erase(type_uuid) != 0;
}

usize ScriptConstructorContainer::len() const {
  const auto lock = safe_lock(mutex_);
  return constructors_.size();
}

// ---- Custom properties ----------------------------------------------------------------------

std::optional<PropertyValue> PropertyValue::zero_of(u32 index) {
  // The fold tests each case index in turn and stops at the first match, where it emplaces a
  // value-initialised case. An index of kCaseCount or more matches nothing and leaves the optional
  // empty.
  std::optional<PropertyValue> zero;
  [&]<usize... I>(std::index_sequence<I...>) {
    ((index == I ? (zero.emplace(PropertyValue(std::variant_alternative_t<I, Value>{})), true) : false) || ...);
  }(std::make_index_sequence<kCaseCount>());
  return zero;
}

VisitResult PropertyValue::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 id = index();
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  if (visitor.is_reading()) {
    // The variant must switch to the saved case before the payload is read, since std::visit below
    // picks the type to read from the case held at that moment. An id out of range fails here,
    // with the old value untouched.
    std::optional<PropertyValue> zero = zero_of(id);
    if (!zero) return std::unexpected(VisitError::user(fmt::format("Unknown ID for type `PropertyValue`: `{}`", id)));
    *this = std::move(*zero);
  }
  return std::visit([&](auto& c) { return torvu::visit("0", c.value, visitor); }, value);
}

std::string PropertyValue::debug(bool alternate) const { return ReflectRef::of(*this).debug(alternate); }

VisitResult Property::visit(std::string_view region_name, Visitor& visitor) {
  auto region = visitor.enter_region(region_name);
  if (!region) return std::unexpected(std::move(region).error());
  // The value opens a region of its own, so a property is laid out as "Name", then "Value" holding
  // "Id" and "0".
  TORVU_VISIT_TRY(torvu::visit("Name", name, visitor));
  return torvu::visit("Value", value, visitor);
}

// ---- Levels of detail -----------------------------------------------------------------------

VisitResult LevelOfDetail::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Begin", begin, visitor));
  TORVU_VISIT_TRY(torvu::visit("End", end, visitor));
  return torvu::visit("Objects", objects, visitor);
}

VisitResult LodGroup::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  return torvu::visit("Levels", levels, visitor);
}

}  // namespace torvu
