#pragma once

// One state graph of a blending state machine: its pose nodes, states and transitions, the
// active state or running transition, a mask of objects it leaves alone, and a bounded queue of
// the state changes its evaluation made.
#include <algorithm>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "torvu-animation/serial.hpp"
#include "torvu-animation/machine/state.hpp"
#include "torvu-animation/machine/transition.hpp"
#include "torvu-core/pool/handle_reflect.hpp"

namespace torvu::machine {

// The objects a layer does not animate, kept sorted by index; a handle excludes every object
// with its index, whatever the generation.
template <class H>
class LayerMask {
 public:
  std::vector<H> excluded_bones;

  LayerMask() = default;
  explicit LayerMask(std::vector<H> bones) : excluded_bones(std::move(bones)) {
    std::stable_sort(excluded_bones.begin(), excluded_bones.end(),
                     [](H a, H b) { return a.index() < b.index(); });
  }

  bool contains(H node) const {
    const auto at = std::lower_bound(excluded_bones.begin(), excluded_bones.end(), node.index(),
                                     [](H a, u32 index) { return a.index() < index; });
    return at != excluded_bones.end() && at->index() == node.index();
  }

  friend bool operator==(const LayerMask&, const LayerMask&) = default;

  // Region `name` holding the list "ExcludedBones". A stored list is sorted again: lookups rely
  // on the order, and a file need not keep it.
  VisitResult visit(std::string_view name, Visitor& visitor) {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    TORVU_VISIT_TRY(torvu::visit("ExcludedBones", excluded_bones, visitor));
    if (visitor.is_reading()) *this = LayerMask(std::move(excluded_bones));
    return {};
  }

  TORVU_REFLECT(LayerMask, (generic_type_name_v<"torvu_animation::machine::mask::LayerMask", H>),
                "torvu-animation", reflect_doc(" The bones (objects) a machine layer leaves to the layers below it."),
                TORVU_FIELD(excluded_bones))
};

// A state change recorded by a layer's evaluation.
template <class H>
struct Event {
  struct StateEnter {
    Handle<State<H>> state;
    friend bool operator==(const StateEnter&, const StateEnter&) = default;
  };
  struct StateLeave {
    Handle<State<H>> state;
    friend bool operator==(const StateLeave&, const StateLeave&) = default;
  };
  struct ActiveStateChanged {
    Handle<State<H>> prev;
    Handle<State<H>> new_;
    friend bool operator==(const ActiveStateChanged&, const ActiveStateChanged&) = default;
  };
  struct ActiveTransitionChanged {
    Handle<Transition<H>> transition;
    friend bool operator==(const ActiveTransitionChanged&, const ActiveTransitionChanged&) = default;
  };
  std::variant<StateEnter, StateLeave, ActiveStateChanged, ActiveTransitionChanged> cases;

  friend bool operator==(const Event&, const Event&) = default;
};

inline constexpr u32 kLayerEventLimit = 2048;

// A layer's stamp: copies share it (their graphs are equal); a move leaves the source a new one.
struct LayerStamp {
  u64 value = next_animation_serial();

  LayerStamp() = default;
  LayerStamp(const LayerStamp&) = default;
  LayerStamp& operator=(const LayerStamp&) = default;
  LayerStamp(LayerStamp&& other) noexcept : value(std::exchange(other.value, next_animation_serial())) {}
  LayerStamp& operator=(LayerStamp&& other) noexcept {
    value = std::exchange(other.value, next_animation_serial());
    return *this;
  }
  void renew() { value = next_animation_serial(); }
};

// Oldest first; events past the limit are dropped.
template <class H>
class FixedEventQueue {
 public:
  explicit FixedEventQueue(u32 limit = kLayerEventLimit) : limit_(limit) {}

  void push(Event<H> event) {
    if (queue_.size() < limit_) queue_.push_back(std::move(event));
  }
  std::optional<Event<H>> pop() {
    if (head_ == queue_.size()) return std::nullopt;
    Event<H> event = queue_[head_++];
    if (head_ == queue_.size()) {
      queue_.clear();
      head_ = 0;
    }
    return event;
  }
  void reserve_full() { queue_.reserve(limit_); }
  u32 limit() const { return limit_; }
  usize len() const { return queue_.size() - head_; }
  std::span<const Event<H>> events() const { return std::span<const Event<H>>(queue_).subspan(head_); }

  // A copy keeps the events and the limit and reserves room only for what it holds.
  FixedEventQueue(const FixedEventQueue& other)
      : queue_(other.queue_.begin() + static_cast<std::ptrdiff_t>(other.head_), other.queue_.end()),
        limit_(other.limit_) {}
  FixedEventQueue& operator=(const FixedEventQueue& other) {
    if (this != &other) *this = FixedEventQueue(other);
    return *this;
  }
  FixedEventQueue(FixedEventQueue&&) noexcept = default;
  FixedEventQueue& operator=(FixedEventQueue&&) noexcept = default;

 private:
  // Taken events stay until the queue runs empty; the queue never holds more than the limit.
  std::vector<Event<H>> queue_;
  usize head_ = 0;
  u32 limit_;
};

template <class H>
class MachineLayer {
 public:
  // Empty, weight 1, room for kLayerEventLimit events.
  MachineLayer() { events_.reserve_full(); }

  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  f32 weight() const { return weight_; }
  void set_weight(f32 weight) { weight_ = weight; }
  const LayerMask<H>& mask() const { return mask_; }
  void set_mask(LayerMask<H> mask) {
    settle_pose();
    mask_ = std::move(mask);
  }
  bool debug() const { return debug_; }
  void set_debug(bool debug) { debug_ = debug; }

  const Pool<PoseNode<H>>& nodes() const { return nodes_; }
  Pool<PoseNode<H>>& nodes_mut() {
    renew();
    return nodes_;
  }
  const Pool<State<H>>& states() const { return states_; }
  Pool<State<H>>& states_mut() {
    renew();
    return states_;
  }
  const Pool<Transition<H>>& transitions() const { return transitions_; }
  Pool<Transition<H>>& transitions_mut() {
    renew();
    return transitions_;
  }
  // Renewed by every access that could change which animations the graph plays (an edit through
  // a pool reference kept from an earlier access is not seen: ask for the pool again).
  u64 stamp() const { return stamp_.value; }
  Handle<State<H>> active_state() const { return active_state_; }
  Handle<State<H>> entry_state() const { return entry_state_; }
  Handle<Transition<H>> active_transition() const { return active_transition_; }
  // The pose of the last evaluation, without the masked objects.
  const AnimationPose<H>& final_pose() const {
    settle_pose();
    return final_pose_;
  }
  // Mixes the pose of the last evaluation into `out` by the layer's weight, as blending
  // `final_pose()` would.
  void blend_into(AnimationPose<H>& out) const {
    if (shown_ != nullptr) {
      out.blend_with_if(*shown_, weight_, [&](H node) { return !mask_.contains(node); });
    } else {
      out.blend_with(final_pose_, weight_);
    }
  }
  // What `blend_into` mixes in, and whether without the masked objects.
  const AnimationPose<H>& blend_source(bool& masked) const {
    masked = shown_ != nullptr;
    return shown_ != nullptr ? *shown_ : final_pose_;
  }
  // Mixes in the root motion alone, as `blend_into` does.
  void blend_root_motion_into(AnimationPose<H>& out) const {
    const AnimationPose<H>& pose = shown_ != nullptr ? *shown_ : final_pose_;
    if (!out.root_motion) out.root_motion.emplace();
    out.root_motion->blend_with(pose.root_motion, weight_);
  }
  const FixedEventQueue<H>& events() const { return events_; }
  FixedEventQueue<H>& events_mut() { return events_; }

  Handle<PoseNode<H>> add_node(PoseNode<H> node) {
    renew();
    return nodes_.spawn(std::move(node));
  }
  // The first state of an idle layer becomes its active state (no actions, no event).
  Handle<State<H>> add_state(State<H> state) {
    renew();
    const Handle<State<H>> handle = states_.spawn(std::move(state));
    if (active_state_.is_none()) active_state_ = handle;
    return handle;
  }
  Handle<Transition<H>> add_transition(Transition<H> transition) {
    renew();
    return transitions_.spawn(std::move(transition));
  }
  // Both the entry and the active state (no actions, no event).
  void set_entry_state(Handle<State<H>> state) {
    renew();
    entry_state_ = state;
    active_state_ = state;
  }

  // The layer's part of the machine's evaluation: fills `final_pose`.
  void evaluate_pose(const ParameterContainer& parameters, AnimationContainer<H>& animations, f32 dt) {
    shown_ = nullptr;
    final_pose_.clear();
    if (active_state_.is_some() || active_transition_.is_some()) {
      // The masked objects leave the layer's pose: its blends need not work their values out.
      const PoseContext<H> context{nodes_, parameters, animations, dt, mask_.excluded_bones};
      for (const State<H>& state : states_) {
        if (auto root = nodes_.try_borrow(state.root)) (*root)->evaluate(context);
      }
      if (active_transition_.is_none()) start_transition(parameters, animations);
      if (produce_pose(dt)) return;
    }
    if (!mask_.excluded_bones.empty()) final_pose_.remove_nodes_if([&](H node) { return mask_.contains(node); });
  }

  // Deep copies of every field, outputs and events included.
  MachineLayer(const MachineLayer& other) : MachineLayer(ForReading{}) { copy_from(other); }
  MachineLayer& operator=(const MachineLayer& other) {
    if (this != &other) copy_from(other);
    return *this;
  }
  // The pose a moved layer shows stays in the node pool that moves with it.
  MachineLayer(MachineLayer&& other) noexcept
      : name_(std::move(other.name_)),
        weight_(other.weight_),
        mask_(std::move(other.mask_)),
        nodes_(std::move(other.nodes_)),
        transitions_(std::move(other.transitions_)),
        states_(std::move(other.states_)),
        active_state_(other.active_state_),
        entry_state_(other.entry_state_),
        active_transition_(other.active_transition_),
        final_pose_(std::move(other.final_pose_)),
        shown_(std::exchange(other.shown_, nullptr)),
        events_(std::move(other.events_)),
        debug_(other.debug_),
        stamp_(std::move(other.stamp_)) {}
  MachineLayer& operator=(MachineLayer&& other) noexcept {
    if (this == &other) return *this;
    name_ = std::move(other.name_);
    weight_ = other.weight_;
    mask_ = std::move(other.mask_);
    nodes_ = std::move(other.nodes_);
    transitions_ = std::move(other.transitions_);
    states_ = std::move(other.states_);
    active_state_ = other.active_state_;
    entry_state_ = other.entry_state_;
    active_transition_ = other.active_transition_;
    final_pose_ = std::move(other.final_pose_);
    shown_ = std::exchange(other.shown_, nullptr);
    events_ = std::move(other.events_);
    debug_ = other.debug_;
    stamp_ = std::move(other.stamp_);
    return *this;
  }

  // The saved fields.
  friend bool operator==(const MachineLayer& a, const MachineLayer& b) {
    return a.name_ == b.name_ && a.weight_ == b.weight_ && a.mask_ == b.mask_ &&
           pools_equal(a.nodes_, b.nodes_) && pools_equal(a.transitions_, b.transitions_) &&
           pools_equal(a.states_, b.states_) && a.active_state_ == b.active_state_ &&
           a.entry_state_ == b.entry_state_ && a.active_transition_ == b.active_transition_;
  }

  // Region `name` with "Name", "Weight", "Mask", "Nodes", "Transitions", "States",
  // "ActiveState", "EntryState" and "ActiveTransition".
  VisitResult visit(std::string_view region_name, Visitor& visitor) {
    auto region = visitor.enter_region(region_name);
    if (!region) return std::unexpected(std::move(region).error());
    renew();
    TORVU_VISIT_TRY(torvu::visit("Name", name_, visitor));
    TORVU_VISIT_TRY(torvu::visit("Weight", weight_, visitor));
    TORVU_VISIT_TRY(mask_.visit("Mask", visitor));
    TORVU_VISIT_TRY(torvu::visit("Nodes", nodes_, visitor));
    TORVU_VISIT_TRY(torvu::visit("Transitions", transitions_, visitor));
    TORVU_VISIT_TRY(torvu::visit("States", states_, visitor));
    TORVU_VISIT_TRY(torvu::visit("ActiveState", active_state_, visitor));
    TORVU_VISIT_TRY(torvu::visit("EntryState", entry_state_, visitor));
    return torvu::visit("ActiveTransition", active_transition_, visitor);
  }

  // A layer made to be read from a file: weight 0 until the stored one is read, and the same
  // bounded queue as a layer built in code (its room is reserved as events come).
  static MachineLayer for_reading() {
    MachineLayer layer(ForReading{});
    return layer;
  }

  TORVU_REFLECT(MachineLayer, (generic_type_name_v<"torvu_animation::machine::layer::MachineLayer", H>),
                "torvu-animation",
                reflect_doc(" A layer of a machine: a state graph of its own, with a weight with which its pose is "
                            "blended into the machine's pose and a mask of the bones it leaves alone."),
                TORVU_FIELD_NAMED("name", name_), TORVU_FIELD_NAMED("weight", weight_),
                TORVU_FIELD_NAMED("mask", mask_))

 private:
  struct ForReading {};
  explicit MachineLayer(ForReading) : weight_(0.0f) {}

  // The active state's pose is copied into `final_pose_` only when someone reads it, or before
  // anything that could change it or its mask: the machine blends it straight from the state.
  void settle_pose() const {
    if (shown_ == nullptr) return;
    shown_->clone_into_if(final_pose_, [&](H node) { return !mask_.contains(node); });
    shown_ = nullptr;
  }
  void renew() {
    settle_pose();
    stamp_.renew();
  }
  void copy_from(const MachineLayer& other) {
    other.settle_pose();
    settle_pose();
    name_ = other.name_;
    weight_ = other.weight_;
    mask_ = other.mask_;
    nodes_ = other.nodes_;
    transitions_ = other.transitions_;
    states_ = other.states_;
    active_state_ = other.active_state_;
    entry_state_ = other.entry_state_;
    active_transition_ = other.active_transition_;
    final_pose_ = other.final_pose_;
    events_ = other.events_;
    debug_ = other.debug_;
    stamp_ = other.stamp_;
  }

  template <class T>
  static bool pools_equal(const Pool<T>& a, const Pool<T>& b) {
    if (a.record_count() != b.record_count() || a.alive_count() != b.alive_count()) return false;
    for (auto [handle, object] : a.iter_with_handles()) {
      auto other = b.try_borrow(handle);
      if (!other || !(**other == object)) return false;
    }
    return true;
  }

  void log_state(std::string_view format, Handle<State<H>> state) const {
    if (!debug_) return;
    auto found = states_.try_borrow(state);
    Log::info(fmt::format(fmt::runtime(format), found ? (*found)->name : std::string()));
  }

  void run_actions(Handle<State<H>> state, bool entering, AnimationContainer<H>& animations) const {
    auto found = states_.try_borrow(state);
    if (!found) return;
    for (const StateActionWrapper<H>& action : entering ? (*found)->on_enter_actions : (*found)->on_leave_actions)
      action.apply(animations);
  }

  void start_transition(const ParameterContainer& parameters, AnimationContainer<H>& animations) {
    for (auto [handle, transition] : transitions_.iter_with_handles()) {
      if (!transition.can_start_from(active_state_, parameters, animations)) continue;
      run_actions(active_state_, false, animations);
      events_.push(Event<H>{typename Event<H>::StateLeave{active_state_}});
      log_state("Leaving state: {}", active_state_);
      run_actions(transition.dest, true, animations);
      events_.push(Event<H>{typename Event<H>::StateEnter{transition.dest}});
      log_state("Entering state: {}", transition.dest);
      active_state_ = Handle<State<H>>();
      active_transition_ = handle;
      events_.push(Event<H>{typename Event<H>::ActiveTransitionChanged{handle}});
      return;
    }
  }

  // True when the pose is the active state's, already without the masked objects.
  bool produce_pose(f32 dt) {
    if (active_transition_.is_some()) {
      auto found = transitions_.try_borrow_mut(active_transition_);
      // A running transition read from a file may name nothing: the layer goes idle.
      if (!found) {
        active_transition_ = Handle<Transition<H>>();
        return false;
      }
      Transition<H>& transition = **found;
      if (auto source = states_.try_borrow(transition.source)) {
        if (const AnimationPose<H>* pose = (*source)->pose(nodes_))
          final_pose_.blend_with(*pose, 1.0f - transition.blend_factor);
      }
      if (auto dest = states_.try_borrow(transition.dest)) {
        if (const AnimationPose<H>* pose = (*dest)->pose(nodes_)) final_pose_.blend_with(*pose, transition.blend_factor);
      }
      if (transition.advance(dt)) {
        active_transition_ = Handle<Transition<H>>();
        events_.push(Event<H>{typename Event<H>::ActiveTransitionChanged{Handle<Transition<H>>()}});
        active_state_ = transition.dest;
        events_.push(Event<H>{typename Event<H>::ActiveStateChanged{transition.source, transition.dest}});
        log_state("Active state changed: {}", active_state_);
      }
      return false;
    }
    if (auto state = states_.try_borrow(active_state_)) {
      if (const AnimationPose<H>* pose = (*state)->pose(nodes_)) {
        shown_ = pose;
        return true;
      }
    }
    return false;
  }

  std::string name_;
  f32 weight_ = 1.0f;
  LayerMask<H> mask_;
  Pool<PoseNode<H>> nodes_;
  Pool<Transition<H>> transitions_;
  Pool<State<H>> states_;
  Handle<State<H>> active_state_;
  Handle<State<H>> entry_state_;
  Handle<Transition<H>> active_transition_;
  mutable AnimationPose<H> final_pose_;
  // When set, the layer's pose is this state's pose without the masked objects (see
  // `settle_pose`); `final_pose_` is then empty.
  mutable const AnimationPose<H>* shown_ = nullptr;
  FixedEventQueue<H> events_;
  bool debug_ = false;
  LayerStamp stamp_;
};

}  // namespace torvu::machine
