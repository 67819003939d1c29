#pragma once

// The part every scene node has, whatever its type: name, local transform, flags, place in the
// hierarchy, link to the prefab it came from, identity and script slots.
#include <glm/mat4x4.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "torvu-core/immutable_string.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-core/reflect/reflector.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-impl/scene/bit_mask.hpp"
#include "torvu-impl/scene/lod_group.hpp"
#include "torvu-impl/scene/node_message.hpp"
#include "torvu-impl/scene/property.hpp"
#include "torvu-impl/scene/scene_node_id.hpp"
#include "torvu-impl/scene/script.hpp"
#include "torvu-impl/scene/transform.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu {

class Node;
class Model;
class Graph;
class BaseBuilder;

using ModelResource = Resource<Model>;
// The type UUID of prefab (model) data, known here without the model itself.
inline constexpr Uuid kModelTypeUuid = uuid_literal("44cd768f-b4ca-4804-a98c-0adf85577ada");

class Base {
 public:
  // BaseBuilder's defaults: empty name, identity transform, visible, enabled, every inheritable
  // property MODIFIED, a fresh instance id.
  Base();
  // A field-by-field copy: names, the prefab resource and channel senders are shared, lists
  // copied; each script is copied afresh (neither initialised nor started). The identity,
  // own handle and hierarchy are copied unchanged; the graph's copies reset what they must.
  Base(const Base& other);
  Base& operator=(const Base& other);
  // Out of line, like the copy: the inline moves of every field were built in each node's unit.
  Base(Base&&) noexcept;
  // The scripts this base held are dropped with it, not handed to the script processing.
  Base& operator=(Base&&) noexcept;
  // Hands every remaining script to the script processing (or destroys it, when detached).
  ~Base();

  // ---- Identity and name ---------------------------------------------------------------------

  Handle<Node> self_handle() const { return self_handle_; }
  const ImmutableString& name() const { return name_; }
  std::string_view name_str() const { return name_.as_str(); }
  // Interns the text.
  void set_name(std::string_view name);
  // Not an inheritable property: nothing is marked. Gives the previous name.
  ImmutableString set_name(ImmutableString name) { return std::exchange(name_, std::move(name)); }
  const SceneNodeId& instance_id() const { return instance_id_; }
  void set_instance_id(SceneNodeId id) { instance_id_ = id; }

  // ---- Tracked properties: mutable access reports the change to the graph --------------------

  const Transform& local_transform() const { return local_transform_.get(); }
  Transform& local_transform_mut() { return local_transform_.get_mut(); }
  void set_local_transform(Transform transform) { local_transform_.get_mut() = std::move(transform); }
  bool visibility() const { return visibility_.get().get(); }
  const InheritableVariable<bool>& visibility_variable() const { return visibility_.get(); }
  // Returns the previous value.
  bool set_visibility(bool visible) { return visibility_.get_mut().replace_and_mark(visible); }
  bool is_enabled() const { return enabled_.get().get(); }
  const InheritableVariable<bool>& enabled_variable() const { return enabled_.get(); }
  bool set_enabled(bool enabled) { return enabled_.get_mut().replace_and_mark(enabled); }

  // ---- Plain inheritable properties ----------------------------------------------------------

  BitMask render_mask() const { return render_mask_.get(); }
  void set_render_mask(BitMask mask) { render_mask_.replace_and_mark(mask); }
  const InheritableVariable<std::optional<f32>>& lifetime() const { return lifetime_; }
  InheritableVariable<std::optional<f32>>& lifetime_mut() {
    note_lifetime_change();
    return lifetime_;
  }
  void set_lifetime(std::optional<f32> lifetime) {
    note_lifetime_change();
    lifetime_.replace_and_mark(lifetime);
  }
  // The graph update's countdown, which changes no one's idea of which nodes have a lifetime:
  // whether the lifetime has run out (one that is not a number never does).
  bool count_down_lifetime(f32 dt);
  // Counts every way a live node's lifetime may have been given or taken away (its mutable
  // access, its setter, its reflection and loading, an assignment of the whole base), so that
  // the graph update can keep its list of the nodes with a lifetime and read them only when the
  // count moved.
  static void note_lifetime_change();
  static u64 lifetime_change_count();
  const std::optional<LodGroup>& lod_group() const { return lod_group_.get(); }
  std::optional<LodGroup> set_lod_group(std::optional<LodGroup> group) {
    return lod_group_.replace_and_mark(std::move(group));
  }
  const std::string& tag() const { return tag_.get(); }
  std::string set_tag(std::string tag) { return tag_.replace_and_mark(std::move(tag)); }
  bool cast_shadows() const { return cast_shadows_.get(); }
  bool set_cast_shadows(bool cast) { return cast_shadows_.replace_and_mark(cast); }
  const std::vector<Property>& properties() const { return properties_.get(); }
  std::vector<Property>& properties_mut() { return properties_.get_mut(); }
  std::vector<Property> set_properties(std::vector<Property> properties) {
    return properties_.replace_and_mark(std::move(properties));
  }
  bool frustum_culling() const { return frustum_culling_.get(); }
  bool set_frustum_culling(bool cull) { return frustum_culling_.replace_and_mark(cull); }

  // ---- Hierarchy (changed by the graph's structural operations) ------------------------------

  Handle<Node> parent() const { return parent_; }
  std::span<const Handle<Node>> children() const { return children_; }

  // ---- Caches the graph update keeps ----------------------------------------------------------

  bool global_visibility() const { return global_visibility_; }
  bool is_globally_enabled() const { return global_enabled_; }
  const glm::mat4& global_transform() const { return global_transform_; }
  glm::vec3 global_position() const { return glm::vec3(global_transform_[3]); }
  void set_global_visibility(bool visible) const { global_visibility_ = visible; }
  void set_global_enabled(bool enabled) const { global_enabled_ = enabled; }
  void set_global_transform(const glm::mat4& matrix) const { global_transform_ = matrix; }

  const glm::mat4& inv_bind_pose_transform() const { return inv_bind_pose_transform_; }
  void set_inv_bind_pose_transform(const glm::mat4& matrix) { inv_bind_pose_transform_ = matrix; }

  // ---- Prefab link -----------------------------------------------------------------------------

  const std::optional<ModelResource>& resource() const { return resource_; }
  void set_resource(std::optional<ModelResource> resource);
  bool is_resource_instance_root() const { return is_resource_instance_root_; }
  void set_is_resource_instance_root(bool root) { is_resource_instance_root_ = root; }
  Handle<Node> original_handle_in_resource() const { return original_handle_in_resource_; }
  void set_original_handle_in_resource(Handle<Node> handle) { original_handle_in_resource_ = handle; }

  // ---- Scripts ---------------------------------------------------------------------------------

  std::span<const ScriptRecord> scripts() const { return scripts_; }
  std::span<ScriptRecord> scripts_mut() { return scripts_; }
  void add_script(Script script) { scripts_.emplace_back(std::move(script)); }
  // Drops the records of empty and removed slots (the script processing does this each step).
  void compact_scripts() {
    std::erase_if(scripts_, [](const ScriptRecord& r) { return !r.script || r.should_be_deleted; });
  }
  // Empties the slot and marks its record; the script goes to the script processing, or, on a
  // node outside any graph, is destroyed at once with a warning. An index past the records is
  // ignored.
  void remove_script(usize index);

  // ---- Graph connection ------------------------------------------------------------------------

  // Gives the node its handle and the graph's channels, and queues the transform, visibility
  // and enabled messages so that the next update computes its global state.
  void on_connected_to_graph(Handle<Node> handle, const NodeMessageSender& message_sender,
                             const NodeScriptMessageSender& script_message_sender);
  const std::optional<NodeMessageSender>& message_sender() const { return message_sender_; }
  const std::optional<NodeScriptMessageSender>& script_message_sender() const { return script_message_sender_; }

  // ---- Saving ----------------------------------------------------------------------------------

  VisitResult visit(std::string_view name, Visitor& visitor);

  // A record named "Base" with all 25 fields in declared order.
  std::string debug(bool alternate = false) const;

 private:
  friend class BaseBuilder;
  friend class Graph;
  friend struct Reflector<Base>;

  explicit Base(BaseBuilder&& builder);

  // Assigning a base over a live node's may change its lifetime: the assignment of this member,
  // which the defaulted assignments make, says so.
  struct LifetimeChangeOnAssignment {
    LifetimeChangeOnAssignment() = default;
    LifetimeChangeOnAssignment(const LifetimeChangeOnAssignment&) = default;
    LifetimeChangeOnAssignment(LifetimeChangeOnAssignment&&) noexcept = default;
    LifetimeChangeOnAssignment& operator=(const LifetimeChangeOnAssignment&) {
      note_lifetime_change();
      return *this;
    }
    LifetimeChangeOnAssignment& operator=(LifetimeChangeOnAssignment&&) noexcept {
      note_lifetime_change();
      return *this;
    }
  };
  [[no_unique_address]] LifetimeChangeOnAssignment lifetime_change_on_assignment_;

  Handle<Node> self_handle_;
  std::optional<NodeScriptMessageSender> script_message_sender_;
  std::optional<NodeMessageSender> message_sender_;
  ImmutableString name_;
  TrackedProperty<Transform> local_transform_;
  TrackedProperty<InheritableVariable<bool>> visibility_;
  TrackedProperty<InheritableVariable<bool>> enabled_;
  InheritableVariable<BitMask> render_mask_{BitMask::all()};
  InheritableVariable<std::optional<f32>> lifetime_;
  InheritableVariable<std::optional<LodGroup>> lod_group_;
  InheritableVariable<std::string> tag_;
  InheritableVariable<bool> cast_shadows_{true};
  InheritableVariable<std::vector<Property>> properties_;
  InheritableVariable<bool> frustum_culling_{true};
  bool is_resource_instance_root_ = false;
  mutable bool global_visibility_ = true;
  Handle<Node> parent_;
  std::vector<Handle<Node>> children_;
  mutable glm::mat4 global_transform_{1.0f};
  glm::mat4 inv_bind_pose_transform_{1.0f};
  std::optional<ModelResource> resource_;
  Handle<Node> original_handle_in_resource_;
  SceneNodeId instance_id_;
  std::vector<ScriptRecord> scripts_;
  mutable bool global_enabled_ = true;
};

// What every node's own builder starts from.
class BaseBuilder {
 public:
  BaseBuilder() = default;

  BaseBuilder& with_name(std::string_view name) & {
    name_ = std::string(name);
    return *this;
  }
  BaseBuilder&& with_name(std::string_view name) && { return std::move(with_name(name)); }
  BaseBuilder& with_local_transform(Transform transform) &;
  BaseBuilder&& with_local_transform(Transform transform) && { return std::move(with_local_transform(std::move(transform))); }
  BaseBuilder& with_visibility(bool visibility) & {
    visibility_ = visibility;
    return *this;
  }
  BaseBuilder&& with_visibility(bool visibility) && { return std::move(with_visibility(visibility)); }
  BaseBuilder& with_enabled(bool enabled) & {
    enabled_ = enabled;
    return *this;
  }
  BaseBuilder&& with_enabled(bool enabled) && { return std::move(with_enabled(enabled)); }
  BaseBuilder& with_children(std::vector<Handle<Node>> children) & {
    children_ = std::move(children);
    return *this;
  }
  BaseBuilder&& with_children(std::vector<Handle<Node>> children) && {
    return std::move(with_children(std::move(children)));
  }
  BaseBuilder& with_lifetime(std::optional<f32> lifetime) & {
    lifetime_ = lifetime;
    return *this;
  }
  BaseBuilder&& with_lifetime(std::optional<f32> lifetime) && { return std::move(with_lifetime(lifetime)); }
  BaseBuilder& with_script(Script script) & {
    scripts_.emplace_back(std::move(script));
    return *this;
  }
  BaseBuilder&& with_script(Script script) && { return std::move(with_script(std::move(script))); }
  BaseBuilder& with_lod_group(LodGroup group) & {
    lod_group_ = std::move(group);
    return *this;
  }
  BaseBuilder&& with_lod_group(LodGroup group) && { return std::move(with_lod_group(std::move(group))); }
  BaseBuilder& with_inv_bind_pose_transform(const glm::mat4& matrix) & {
    inv_bind_pose_transform_ = matrix;
    return *this;
  }
  BaseBuilder&& with_inv_bind_pose_transform(const glm::mat4& matrix) && {
    return std::move(with_inv_bind_pose_transform(matrix));
  }
  BaseBuilder& with_tag(std::string tag) & {
    tag_ = std::move(tag);
    return *this;
  }
  BaseBuilder&& with_tag(std::string tag) && { return std::move(with_tag(std::move(tag))); }
  BaseBuilder& with_frustum_culling(bool cull) & {
    frustum_culling_ = cull;
    return *this;
  }
  BaseBuilder&& with_frustum_culling(bool cull) && { return std::move(with_frustum_culling(cull)); }
  BaseBuilder& with_cast_shadows(bool cast) & {
    cast_shadows_ = cast;
    return *this;
  }
  BaseBuilder&& with_cast_shadows(bool cast) && { return std::move(with_cast_shadows(cast)); }

  // Interns the name and draws a fresh instance id; every inheritable property MODIFIED.
  Base build_base() &&;

 private:
  friend class Base;

  std::string name_;
  bool visibility_ = true;
  bool enabled_ = true;
  std::optional<Transform> local_transform_;  // none: TransformBuilder's defaults
  std::vector<Handle<Node>> children_;
  std::optional<f32> lifetime_;
  std::vector<ScriptRecord> scripts_;
  std::optional<LodGroup> lod_group_;
  glm::mat4 inv_bind_pose_transform_{1.0f};
  std::string tag_;
  bool frustum_culling_ = true;
  bool cast_shadows_ = true;
};

// Eighteen fields; the tracked ones are reflected as the values they wrap. Listing the fields
// for writing (and the by-name writes that go through it) first reports the three tracked
// properties as changed, since a caller may change them through the listing; the walks that
// only mark variables list the eleven fields that may hold one, and report nothing.
template <>
struct Reflector<Base> : ReflectorDefaults {
  static constexpr std::string_view type_name_text = "torvu_impl::scene::base::Base";
  static constexpr std::string_view assembly_name_text = "torvu-impl";
  static constexpr std::string_view doc_text =
      " Base scene graph node. It has a name, a local transform, flags, a place in the hierarchy and a link\n"
      " to the prefab it was instantiated from; every other kind of node holds one and builds on it.";

  static void fields_ref(const Base& base, FieldsRefCallback f);
  static void fields_mut(Base& base, FieldsMutCallback f);
  static void variable_fields_mut(Base& base, FieldsMutCallback f);
  static void set_field(Base& base, std::string_view name, ReflectBox value, FunctionRef<void(SetFieldResult)> f);
  static void fmt(const Base& base, std::string& out, bool alternate) { out += base.debug(alternate); }
};

}  // namespace torvu

namespace torvu {

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(Base)

}  // namespace torvu
