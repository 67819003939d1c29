// Reflection of a node's common data.
#include <array>

#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/record_setter.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-impl/scene/base.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-impl/scene/node.hpp"

namespace torvu {

namespace base_reflect_cpp {

// Being constexpr, it lets the whole descriptor table be built at compile time. Fields are
// writable unless the last argument says otherwise.
constexpr FieldDescriptor describe(std::string_view name, std::string_view display_name, std::string_view doc = "",
                                   bool read_only = false) {
  FieldDescriptor d;
  d.name = name;
  d.display_name = display_name;
  d.doc = doc;
  d.read_only = read_only;
  return d;
}

// These values are positions in kFields, so both lists must keep the same order. kFieldCount has
// to stay last, as it gives the size of the table and of the full listings.
enum FieldIndex : usize {
  kName,
  kLocalTransform,
  kVisibility,
  kEnabled,
  kRenderMask,
  kLifetime,
  kLodGroup,
  kTag,
  kCastShadows,
  kProperties,
  kFrustumCulling,
  kIsResourceInstanceRoot,
  kGlobalVisibility,
  kGlobalTransform,
  kResource,
  kInstanceId,
  kScripts,
  kGlobalEnabled,
  kFieldCount,
};

// Entries are matched to the enumerators by position alone. Swapping two lines here would compile
// and give each of the two values the other's name and documentation.
constexpr std::array<FieldDescriptor, kFieldCount> kFields{{
    describe("name", "Name"),
    describe("local_transform", "Local Transform"),
    describe("visibility", "Visibility"),
    describe("enabled", "Enabled"),
    describe("render_mask", "Render Mask",
             " A set of render groups the node belongs to. A node is rendered only if its mask shares a set "
             "bit with\n the mask of the camera or the render pass; all bits are set by default."),
    describe("lifetime", "Lifetime",
             " Remaining time of the node in seconds, or None if the node has unlimited lifetime. The graph "
             "update counts it down\n and removes the node (with its descendants) once it is not greater than "
             "zero."),
    describe("lod_group", "Lod Group"),
    describe("tag", "Tag"),
    describe("cast_shadows", "Cast Shadows"),
    describe("properties", "Properties",
             " A set of custom properties that can hold almost any data. It can be used to set additional "
             "properties to scene nodes."),
    describe("frustum_culling", "Frustum Culling"),
    describe("is_resource_instance_root", "Is Resource Instance Root",
             " True if the node is the root node of a subtree instantiated from a prefab.", true),
    describe("global_visibility", "Global Visibility", "", true),
    describe("global_transform", "Global Transform", "", true),
    describe("resource", "Resource", "", true),
    describe("instance_id", "Instance Id",
             " A unique id of the node instance. It can be used as a reliable \"index\" of the node, mostly "
             "useful for network games.\n It is randomized for every instance of a prefab."),
    describe("scripts", "Scripts"),
    describe("global_enabled", "Global Enabled", "", true),
}};

template <class T>
FieldRef ref_of(usize index, const T& value) {
  // Keeps the address of the value and of its table entry, not copies, so the value must be a
  // member that outlives the listing, not a temporary.
  return FieldRef{&kFields[index], FieldValueRef(&value, &reflect_vtable<T>)};
}
template <class T>
FieldMut mut_of(usize index, T& value) {
  // The vtable is picked from the static type T; from here on the value is known only by that
  // table and an untyped address.
  return FieldMut{&kFields[index], FieldValueMut(&value, &reflect_vtable<T>)};
}

// The six fields written through their setters: a value of another type changes and marks
// nothing, and the name is stored without marking.
struct SetterField {
  // Has to equal the name in kFields letter for letter: set_field compares the caller's name with
  // this one, and a mismatch would send the write down the general path instead of the setter.
  std::string_view name;
  reflect_detail::SetterFn run;
};
// The cast in the name entry picks one overload, since set_name also exists for a string_view and
// its bare address would be ambiguous.
constexpr std::array<SetterField, 6> kSetterFields{{
    {"tag", &reflect_detail::run_setter<Base, std::string, &Base::set_tag>},
    {"name",
     &reflect_detail::run_setter<Base, ImmutableString,
                                 static_cast<ImmutableString (Base::*)(ImmutableString)>(&Base::set_name)>},
    {"lod_group", &reflect_detail::run_setter<Base, std::optional<LodGroup>, &Base::set_lod_group>},
    {"properties", &reflect_detail::run_setter<Base, std::vector<Property>, &Base::set_properties>},
    {"cast_shadows", &reflect_detail::run_setter<Base, bool, &Base::set_cast_shadows>},
    {"frustum_culling", &reflect_detail::run_setter<Base, bool, &Base::set_frustum_culling>},
}};

}  // namespace base_reflect_cpp

using namespace base_reflect_cpp;

void Reflector<Base>::fields_ref(const Base& base, FieldsRefCallback f) {
  // Reads the tracked properties through get(), so a listing for reading reports no change, unlike
  // the mutable one.
  const std::array<FieldRef, kFieldCount> fields{
      ref_of(kName, base.name_),
      ref_of(kLocalTransform, base.local_transform_.get()),
      ref_of(kVisibility, base.visibility_.get()),
      ref_of(kEnabled, base.enabled_.get()),
      ref_of(kRenderMask, base.render_mask_),
      ref_of(kLifetime, base.lifetime_),
      ref_of(kLodGroup, base.lod_group_),
      ref_of(kTag, base.tag_),
      ref_of(kCastShadows, base.cast_shadows_),
      ref_of(kProperties, base.properties_),
      ref_of(kFrustumCulling, base.frustum_culling_),
      ref_of(kIsResourceInstanceRoot, base.is_resource_instance_root_),
      ref_of(kGlobalVisibility, base.global_visibility_),
      ref_of(kGlobalTransform, base.global_transform_),
      ref_of(kResource, base.resource_),
      ref_of(kInstanceId, base.instance_id_),
      ref_of(kScripts, base.scripts_),
      ref_of(kGlobalEnabled, base.global_enabled_),
  };
  // The array lives on this stack frame: the callback may use the span during the call but must
  // not keep it.
  f(fields);
}

void Reflector<Base>::fields_mut(Base& base, FieldsMutCallback f) {
  // The listing hands out mutable access to the tracked properties: report them first. The
  // lifetime has no messages, only its count.
  Base::note_lifetime_change();
  // Each get_mut() reports its property as changed whether or not the callback writes to it. Code
  // that only wants to look should use fields_ref, and a walk over variable flags should use
  // variable_fields_mut.
  std::array<FieldMut, kFieldCount> fields{
      mut_of(kName, base.name_),
      mut_of(kLocalTransform, base.local_transform_.get_mut()),
      mut_of(kVisibility, base.visibility_.get_mut()),
      mut_of(kEnabled, base.enabled_.get_mut()),
      mut_of(kRenderMask, base.render_mask_),
      mut_of(kLifetime, base.lifetime_),
      mut_of(kLodGroup, base.lod_group_),
      mut_of(kTag, base.tag_),
      mut_of(kCastShadows, base.cast_shadows_),
      mut_of(kProperties, base.properties_),
      mut_of(kFrustumCulling, base.frustum_culling_),
      mut_of(kIsResourceInstanceRoot, base.is_resource_instance_root_),
      mut_of(kGlobalVisibility, base.global_visibility_),
      mut_of(kGlobalTransform, base.global_transform_),
      mut_of(kResource, base.resource_),
      mut_of(kInstanceId, base.instance_id_),
      mut_of(kScripts, base.scripts_),
      mut_of(kGlobalEnabled, base.global_enabled_),
  };
  f(fields);
}

// Left out of the walks' listing: nothing in them can be a variable.
static_assert(reflect_detail::holds_no_variables<ImmutableString>() && reflect_detail::holds_no_variables<bool>() &&
              reflect_detail::holds_no_variables<glm::mat4>() && reflect_detail::holds_no_variables<SceneNodeId>() &&
              reflect_detail::holds_no_variables<std::vector<ScriptRecord>>());

void Reflector<Base>::variable_fields_mut(Base& base, FieldsMutCallback f) {
  // Flags change, values do not: the tracked properties report no change. The lifetime's count
  // moves all the same, as a walk may store values too.
  Base::note_lifetime_change();
  // A position in this shorter list is not a FieldIndex: the resource stands at position 10 here,
  // but its descriptor is entry 14 of kFields. Callers must therefore tell fields apart by
  // descriptor, not by position. A field that comes to hold an inheritable variable has to be
  // added here, with the array size raised, or walks will pass it by.
  std::array<FieldMut, 11> fields{
      mut_of(kLocalTransform, base.local_transform_.get_mut_silent()),
      mut_of(kVisibility, base.visibility_.get_mut_silent()),
      mut_of(kEnabled, base.enabled_.get_mut_silent()),
      mut_of(kRenderMask, base.render_mask_),
      mut_of(kLifetime, base.lifetime_),
      mut_of(kLodGroup, base.lod_group_),
      mut_of(kTag, base.tag_),
      mut_of(kCastShadows, base.cast_shadows_),
      mut_of(kProperties, base.properties_),
      mut_of(kFrustumCulling, base.frustum_culling_),
      mut_of(kResource, base.resource_),
  };
  f(fields);
}

void Reflector<Base>::set_field(Base& base, std::string_view name, ReflectBox value,
                                FunctionRef<void(SetFieldResult)> f) {
  // Raised before the name is looked at, so the count also moves for other fields and for refused
  // values. It can tell a reader that a lifetime may have changed, not that one did.
  Base::note_lifetime_change();
  for (const SetterField& setter : kSetterFields) {
    // The value is moved only after a name has matched, so it is still whole for the general path
    // when the loop ends without a match.
    if (setter.name != name) continue;
    // Stored through the setter without the listing: no node message.
    SetResult stored = setter.run(&base, std::move(value));
    // A successful store hands the setter's result to the callback and returns, so the general
    // path below never sees the same value.
    if (stored) return f(std::move(*stored));
    // The refusal names the field's type as the writable listing gives it.
    std::string_view type_name;
    // The field's type is known only inside the listing, whose array is gone once fields_mut
    // returns. The name is therefore kept in a variable outside the lambda for the error built
    // below.
    fields_mut(base, [&](std::span<FieldMut> fields) {
      for (const FieldMut& field : fields) {
        if (field.name() == name) type_name = field.value.field_value_as_reflect_mut().type_name();
      }
    });
    // The setter's own error is passed on inside the new one, next to the name of the type that
    // the field expects.
    return f(
        std::unexpected(FieldSetError{FieldSetError::WrongValueType{type_name, std::move(stored.error())}}));
  }
  // Takes the names without a setter entry. For example, "lifetime" and "visibility" match none of
  // the six and arrive here, as does a name that no field has.
  reflect_detail::set_field_from_listing(&reflect_vtable<Base>, &base, name, std::move(value), f);
}

}  // namespace torvu
