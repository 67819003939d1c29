/*
 * Keeps the state that scene nodes have in common, from building and copying to the link with a
 * graph and the debug text. The transform, visibility and enabled flag are tracked properties:
 * on_connected_to_graph gives them the node's handle and a message sender, then has them report
 * once. Scripts leave through a second sender, used by remove_script, which the destructor runs
 * over the whole script list. A counter shared by all bases tells that some lifetime may have been
 * changed from outside the countdown.
 */
#include "torvu-impl/scene/base.hpp"

#include <fmt/format.h>

#include <array>
#include <atomic>
#include <cmath>

#include "torvu-core/log.hpp"
#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-impl/scene/node.hpp"

namespace torvu {

namespace base_cpp {

template <class T>
std::string reflected_text(const T& value, bool alternate) {
  // Goes through the reflection of T, so it also serves types without a debug method of their own,
  // such as bool or a matrix.
  return ReflectRef::of(value).debug(alternate);
}

template <class T>
std::string optional_text(const std::optional<T>& value, bool alternate) {
  // Unlike reflected_text, this needs T to have its own debug method; the result reads as None or
  // as a Some tuple with one item.
  if (!value) return "None";
  const std::array<std::string, 1> items{value->debug(alternate)};
  return debug_text::tuple_text("Some", items, alternate);
}

template <class T>
std::string tracked_text(const TrackedProperty<T>& tracked, bool alternate) {
  const std::array<debug_text::Field, 4> fields{{
      {"property", reflected_text(tracked.get(), alternate)},
      {"node_message_kind", std::string(to_string(tracked.node_message_kind()))},
      {"node_handle", tracked.node_handle().debug(alternate)},
      {"sender", optional_text(tracked.sender(), alternate)},
  }};
  return debug_text::struct_text("TrackedProperty", fields, alternate);
}

// Takes text that is already formatted, so a caller can wrap a plain flag as well as the
// multi-line text of a matrix.
std::string cell_text(std::string value, bool alternate) {
  const std::array<debug_text::Field, 1> fields{{{"value", std::move(value)}}};
  return debug_text::struct_text("Cell", fields, alternate);
}

}  // namespace base_cpp

std::string_view to_string(NodeMessageKind kind) {
  switch (kind) {
    case NodeMessageKind::TransformChanged:
      return "TransformChanged";
    case NodeMessageKind::VisibilityChanged:
      return "VisibilityChanged";
    case NodeMessageKind::EnabledFlagChanged:
      return "EnabledFlagChanged";
  }
  // Reached only by a value outside the enumerators. The switch has no default, so compilers that
  // check for it can warn when a new kind is left out.
  return "TransformChanged";
}

std::string NodeMessage::debug(bool alternate) const {
  const std::array<debug_text::Field, 2> fields{{
      {"node", node.debug(alternate)},
      {"kind", std::string(to_string(kind))},
  }};
  return debug_text::struct_text("NodeMessage", fields, alternate);
}

void node_message_detail::report_failed_send(const std::expected<void, SendError<NodeMessage>>& result) {
  Log::verify(result);
}

// ---- Base -----------------------------------------------------------------------------------

Base::Base() : Base(BaseBuilder()) {}

// A builder without a transform gets the one TransformBuilder makes by default. The instance id is
// made fresh here, so two bases built alike still differ in it, while the copy constructor keeps
// the id of its source. Handles, senders and the other members not in this list start with their
// defaults.
Base::Base(BaseBuilder&& builder)
    : name_(builder.name_),
      local_transform_(builder.local_transform_ ? std::move(*builder.local_transform_) : TransformBuilder().build(),
                       NodeMessageKind::TransformChanged),
      visibility_(InheritableVariable<bool>(builder.visibility_), NodeMessageKind::VisibilityChanged),
      enabled_(InheritableVariable<bool>(builder.enabled_), NodeMessageKind::EnabledFlagChanged),
      lifetime_(builder.lifetime_),
      lod_group_(std::move(builder.lod_group_)),
      tag_(std::move(builder.tag_)),
      cast_shadows_(builder.cast_shadows_),
      frustum_culling_(builder.frustum_culling_),
      children_(std::move(builder.children_)),
      inv_bind_pose_transform_(builder.inv_bind_pose_transform_),
      instance_id_(SceneNodeId::new_v4()),
      scripts_(std::move(builder.scripts_)) {}

// The list is written by hand: a new member must be added here too, or copies silently get its
// default. Handles are copied as they are, so the copy names the same parent, children and self
// handle as its source until something sets them anew, as on_connected_to_graph does for the self
// handle.
Base::Base(const Base& other)
    : self_handle_(other.self_handle_),
      script_message_sender_(other.script_message_sender_),
      message_sender_(other.message_sender_),
      name_(other.name_),
      local_transform_(other.local_transform_),
      visibility_(other.visibility_),
      enabled_(other.enabled_),
      render_mask_(other.render_mask_),
      lifetime_(other.lifetime_),
      lod_group_(other.lod_group_),
      tag_(other.tag_),
      cast_shadows_(other.cast_shadows_),
      properties_(other.properties_),
      frustum_culling_(other.frustum_culling_),
      is_resource_instance_root_(other.is_resource_instance_root_),
      global_visibility_(other.global_visibility_),
      parent_(other.parent_),
      children_(other.children_),
      global_transform_(other.global_transform_),
      inv_bind_pose_transform_(other.inv_bind_pose_transform_),
      resource_(other.resource_),
      original_handle_in_resource_(other.original_handle_in_resource_),
      instance_id_(other.instance_id_),
      scripts_(other.scripts_),
      global_enabled_(other.global_enabled_) {}

Base& Base::operator=(const Base& other) {
  // The copy is made in full before the move touches this object, so an exception while copying
  // leaves the old state whole.
  if (this != &other) *this = Base(other);
  return *this;
}

Base::Base(Base&&) noexcept = default;
Base& Base::operator=(Base&&) noexcept = default;

Base::~Base() {
  // Counting up to size() works because remove_script empties a record but leaves it in the
  // vector, so no index shifts during the loop.
  for (usize i = 0; i < scripts_.size(); ++i) remove_script(i);
}

void Base::set_name(std::string_view name) { name_ = ImmutableString(name); }

namespace base_cpp {
// Bases are loaded and copied on loading threads too.
std::atomic<u64> lifetime_changes{0};
}  // namespace base_cpp

// Relaxed order is enough for a bare count: the increments are atomic, but a reader must not take
// a new count as proof that other writes are visible to its thread.
void Base::note_lifetime_change() { base_cpp::lifetime_changes.fetch_add(1, std::memory_order_relaxed); }

u64 Base::lifetime_change_count() { return base_cpp::lifetime_changes.load(std::memory_order_relaxed); }

bool Base::count_down_lifetime(f32 dt) {
  // The silent access keeps the passing of time from counting as an edit of the property, and the
  // shared change count is not raised either.
  std::optional<f32>& lifetime = lifetime_.get_value_mut_silent();
  if (!lifetime) return false;
  *lifetime -= dt;
  // Zero itself counts as expired: with a lifetime of 0.5 and steps of 0.25, the first call leaves
  // 0.25 and gives false, the second leaves 0 and gives true. A NaN lifetime never expires, nor
  // does an empty one.
  return !std::isnan(*lifetime) && *lifetime <= 0.0f;
}

void Base::set_resource(std::optional<ModelResource> resource) { resource_ = std::move(resource); }

void Base::remove_script(usize index) {
  if (index >= scripts_.size()) return;
  ScriptRecord& record = scripts_[index];
  // The record is only marked and stays in its place, so the indices of the other scripts remain
  // valid.
  record.should_be_deleted = true;
  // Taking the script out makes removal repeatable: when the destructor comes to a record that was
  // removed earlier, it finds no script and sends nothing.
  std::optional<Script> script = std::exchange(record.script, std::nullopt);
  if (!script) return;
  if (!script_message_sender_) {
    Log::warn(fmt::format(
        "There is a script instance on a node {}, but no message sender. The script won't be correctly destroyed!",
        name_.as_str()));
    return;
  }
  // The script itself travels in the message, so its receiver becomes the owner; the handle and
  // index tell where it was attached.
  auto sent = script_message_sender_->send(
      NodeScriptMessage{NodeScriptMessage::DeinitScript{self_handle_, index, std::move(*script)}});
  Log::verify(sent);
}

void Base::on_connected_to_graph(Handle<Node> handle, const NodeMessageSender& message_sender,
                                 const NodeScriptMessageSender& script_message_sender) {
  // Handle and senders come before the notify calls below, since a report sent earlier would not
  // carry this node's handle to this graph's sender.
  self_handle_ = handle;
  message_sender_ = message_sender;
  script_message_sender_ = script_message_sender;
  local_transform_.set_message_sender(handle, message_sender);
  visibility_.set_message_sender(handle, message_sender);
  enabled_.set_message_sender(handle, message_sender);
  // Nothing has changed at this point, but these reports let the receiver of the messages learn of
  // the node's starting transform, visibility and enabled flag.
  local_transform_.notify();
  visibility_.notify();
  enabled_.notify();
}

std::string Base::debug(bool alternate) const {
  using base_cpp::cell_text;
  using base_cpp::optional_text;
  using base_cpp::reflected_text;
  using base_cpp::tracked_text;
  std::vector<std::string> children;
  children.reserve(children_.size());
  for (const Handle<Node> child : children_) children.push_back(child.debug(alternate));
  std::vector<std::string> scripts;
  scripts.reserve(scripts_.size());
  for (const ScriptRecord& record : scripts_) scripts.push_back(record.debug(alternate));
  // The size must match the entries: a longer list does not compile, while a shorter one leaves
  // empty fields at the end of the text.
  const std::array<debug_text::Field, 25> fields{{
      {"self_handle", self_handle_.debug(alternate)},
      {"script_message_sender", optional_text(script_message_sender_, alternate)},
      {"message_sender", optional_text(message_sender_, alternate)},
      {"name", name_.debug()},
      {"local_transform", tracked_text(local_transform_, alternate)},
      {"visibility", tracked_text(visibility_, alternate)},
      {"enabled", tracked_text(enabled_, alternate)},
      {"render_mask", reflected_text(render_mask_, alternate)},
      {"lifetime", reflected_text(lifetime_, alternate)},
      {"lod_group", reflected_text(lod_group_, alternate)},
      {"tag", reflected_text(tag_, alternate)},
      {"cast_shadows", reflected_text(cast_shadows_, alternate)},
      {"properties", reflected_text(properties_, alternate)},
      {"frustum_culling", reflected_text(frustum_culling_, alternate)},
      {"is_resource_instance_root", is_resource_instance_root_ ? "true" : "false"},
      {"global_visibility", cell_text(global_visibility_ ? "true" : "false", alternate)},
      {"parent", parent_.debug(alternate)},
      {"children", debug_text::list_text(children, alternate)},
      {"global_transform", cell_text(reflected_text(global_transform_, alternate), alternate)},
      {"inv_bind_pose_transform", reflected_text(inv_bind_pose_transform_, alternate)},
      {"resource", optional_text(resource_, alternate)},
      {"original_handle_in_resource", original_handle_in_resource_.debug(alternate)},
      {"instance_id", instance_id_.debug(alternate)},
      {"scripts", debug_text::list_text(scripts, alternate)},
      {"global_enabled", cell_text(global_enabled_ ? "true" : "false", alternate)},
  }};
  return debug_text::struct_text("Base", fields, alternate);
}

// ---- BaseBuilder -----------------------------------------------------------------------------

BaseBuilder& BaseBuilder::with_local_transform(Transform transform) & {
  local_transform_ = std::move(transform);
  return *this;
}

// Uses up the builder: its transform, children, scripts and other movable parts go into the base.
Base BaseBuilder::build_base() && { return Base(std::move(*this)); }

}  // namespace torvu
