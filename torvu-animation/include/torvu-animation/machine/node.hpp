#pragma once

// Pose nodes: the blend graph behind the states of a machine layer. A leaf shows the pose of one
// animation; inner nodes mix the outputs of other nodes (named by handle in the layer's pool) by
// constant or parameter weights, by an index with a timed cross-fade, or over a 2D blend space.
// Evaluation goes through read-only access to the pool: outputs and cross-fade timers are caches.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "torvu-animation/animation.hpp"
#include "torvu-animation/machine/parameter.hpp"
#include "torvu-animation/pose.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/pool/pool.hpp"
#include "torvu-math/triangle_definition.hpp"

namespace torvu::machine {

template <class H>
class State;
template <class H>
class PoseNode;

// Pose-node graphs read from a file may nest or loop; evaluation stops descending past this.
inline constexpr u32 kMaxPoseNodeDepth = 64;

// The distinct animations a machine ticks in one evaluation; a handful per character, so a flat
// list that keeps its storage.
template <class H>
class AnimationSet {
 public:
  void insert(Handle<Animation<H>> handle) {
    if (std::find(items_.begin(), items_.end(), handle) == items_.end()) items_.push_back(handle);
  }
  void clear() { items_.clear(); }
  bool contains(Handle<Animation<H>> handle) const {
    return std::find(items_.begin(), items_.end(), handle) != items_.end();
  }
  usize size() const { return items_.size(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<Handle<Animation<H>>> items_;
};

// What an evaluation reads: the layer's nodes, the machine's parameters, the animations, and the
// objects whose values no one reads (a layer's mask, sorted by index): blends may leave those
// values as they were in their outputs.
template <class H>
struct PoseContext {
  const Pool<PoseNode<H>>& nodes;
  const ParameterContainer& parameters;
  const AnimationContainer<H>& animations;
  f32 dt = 0.0f;
  std::span<const H> unread_objects = {};
};

namespace node_detail {
void warn_broken_graph();
// Whether two lists of handles hold the same handles in order. Compared as bytes: a handle is its
// two numbers and nothing else, so this is the handles' own equality, without a loop over them.
template <class T>
[[gnu::always_inline]] inline bool same_handles(std::span<const T> a, std::span<const T> b) {
  static_assert(std::has_unique_object_representations_v<T>);
  return a.size() == b.size() && (a.empty() || __builtin_memcmp(a.data(), b.data(), a.size_bytes()) == 0);
}
// Weights of the (at most three) points around `p`: point index and weight each; none when no
// triangle or edge holds it. Triangles naming points that do not exist are skipped.
struct WeightedPoint {
  u32 index = 0;
  f32 weight = 0.0f;
};
std::optional<std::array<WeightedPoint, 3>> blend_space_weights(std::span<const glm::vec2> points,
                                                                std::span<const TriangleDefinition> triangles,
                                                                glm::vec2 p);
}  // namespace node_detail

template <class H>
struct BasePoseNode {
  glm::vec2 position{0.0f};
  Handle<State<H>> parent_state;

  friend bool operator==(const BasePoseNode&, const BasePoseNode&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor) {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    TORVU_VISIT_TRY(torvu::visit("Position", position, visitor));
    return torvu::visit("ParentState", parent_state, visitor);
  }
};

template <class H>
struct PlayAnimation {
  BasePoseNode<H> base;
  Handle<Animation<H>> animation;
  // Read it through `output()`: unless `made`, its values are made from `pending` when first read.
  mutable AnimationPose<H> output_pose;
  // The animation's pose sample of the last evaluation that found one.
  mutable PoseSample<H> pending;
  mutable bool made = true;

  PlayAnimation() = default;
  explicit PlayAnimation(Handle<Animation<H>> animation) : animation(animation) {}

  const AnimationPose<H>& output() const {
    if (!made) make_output();
    return output_pose;
  }
  // Makes the pending values; true when the output then has the layout of the sample's plan.
  bool make_output() const {
    made = true;
    return animation_detail::make_pose(pending, output_pose);
  }
};

template <class H>
struct BlendPose {
  PoseWeight weight;
  Handle<PoseNode<H>> pose_source;

  BlendPose() = default;
  BlendPose(PoseWeight weight, Handle<PoseNode<H>> pose_source)
      : weight(std::move(weight)), pose_source(pose_source) {}
  friend bool operator==(const BlendPose&, const BlendPose&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor) {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    TORVU_VISIT_TRY(weight.visit("Weight", visitor));
    return torvu::visit("PoseSource", pose_source, visitor);
  }
};

namespace node_detail {
// The ranges of the clips a blend has taken in at weight 0 without sampling them, per value of
// the layout they share; kept across evaluations and widened as other clips come in.
struct ZeroBlendBounds {
  std::shared_ptr<const animation_detail::PoseLayout> layout;
  // The plan serial each input was last widened with (0 for none), by input position.
  std::vector<u64> serials;
  std::vector<animation_detail::SampleBounds> values;
};
}  // namespace node_detail

namespace node_detail {
// Which nodes of a layout hold objects of a mask (1 each), made for one layout and one mask.
struct UnreadNodes {
  std::shared_ptr<const animation_detail::PoseLayout> layout;
  std::vector<u32> objects;  // the mask's object indices
  std::vector<u8> nodes;
};

// The nodes of `layout` whose objects are among `unread` (sorted by index), one entry a node;
// none when nothing is unread.
template <class H>
std::span<const u8> unread_nodes(UnreadNodes& cache, const std::shared_ptr<const animation_detail::PoseLayout>& layout,
                                 std::span<const H> unread) {
  if (unread.empty()) return {};
  bool same = cache.layout == layout && cache.objects.size() == unread.size();
  for (usize i = 0; same && i < unread.size(); ++i) same = cache.objects[i] == unread[i].index();
  if (!same) {
    cache.layout = layout;
    cache.objects.clear();
    for (const H object : unread) cache.objects.push_back(object.index());
    cache.nodes.assign(layout->nodes.size(), 0);
    for (usize n = 0; n < layout->nodes.size(); ++n) {
      // A node's key holds its object's index in its upper half; the search is the mask's own.
      const u32 index = static_cast<u32>(layout->nodes[n].key >> 32);
      const auto at =
          std::lower_bound(unread.begin(), unread.end(), index, [](H a, u32 i) { return a.index() < i; });
      cache.nodes[n] = at != unread.end() && at->index() == index ? 1 : 0;
    }
  }
  return cache.nodes;
}
}  // namespace node_detail

namespace node_detail {
// What a blend's values were last made from, when every input was a play node sampled through
// its plan: the same inputs make the same values, which the next evaluation then keeps.
template <class H>
struct BlendInputsSeen {
  struct Input {
    Handle<PoseNode<H>> source;
    bool present = false;
    u32 weight = 0;  // bits
    u64 plan = 0;    // the plan's serial
    // The track list's change count before it was sampled: unchanged, nothing wrote it since.
    u64 changes = 0;
    // The time's bits, or none where any finite time gives the same: a plan whose samples do not
    // depend on it, or an input of weight 0 whose run was settled from the ranges alone.
    std::optional<u32> time;
  };
  bool valid = false;
  std::vector<Input> inputs;
  std::vector<H> unread;
  // Whether blending the inputs' root motions, none of which had any, last left the output's
  // deltas as they were (`motion` then holds their bits): blending them again by the same weights
  // changes nothing while the output still holds those deltas.
  bool motion_settled = false;
  std::array<u32, 7> motion{};
};
}  // namespace node_detail

template <class H>
struct BlendAnimations {
  BasePoseNode<H> base;
  std::vector<BlendPose<H>> pose_sources;
  mutable AnimationPose<H> output_pose;
  mutable node_detail::ZeroBlendBounds zero_bounds;
  mutable node_detail::UnreadNodes unread;
  mutable node_detail::BlendInputsSeen<H> seen;

  BlendAnimations() = default;
  explicit BlendAnimations(std::vector<BlendPose<H>> pose_sources) : pose_sources(std::move(pose_sources)) {}
};

template <class H>
struct IndexedBlendInput {
  f32 blend_time = 0.0f;
  Handle<PoseNode<H>> pose_source;

  friend bool operator==(const IndexedBlendInput&, const IndexedBlendInput&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor) {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    TORVU_VISIT_TRY(torvu::visit("BlendTime", blend_time, visitor));
    return torvu::visit("PoseSource", pose_source, visitor);
  }
};

template <class H>
struct BlendAnimationsByIndex {
  BasePoseNode<H> base;
  std::string index_parameter;
  std::vector<IndexedBlendInput<H>> inputs;
  // The input shown when the last switch completed; none before the first evaluation.
  mutable std::optional<u32> prev_index;
  // The running switch timer, seconds.
  mutable f32 blend_time = 0.0f;
  mutable AnimationPose<H> output_pose;
};

template <class H>
struct BlendSpacePoint {
  glm::vec2 position{0.0f};
  Handle<PoseNode<H>> pose_source;

  friend bool operator==(const BlendSpacePoint&, const BlendSpacePoint&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor) {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    TORVU_VISIT_TRY(torvu::visit("Position", position, visitor));
    return torvu::visit("PoseSource", pose_source, visitor);
  }
};

template <class H>
struct BlendSpace {
  BasePoseNode<H> base;
  std::vector<BlendSpacePoint<H>> points;
  std::vector<TriangleDefinition> triangles;
  std::string x_axis_name = "X";
  std::string y_axis_name = "Y";
  glm::vec2 min_values{0.0f, 0.0f};
  glm::vec2 max_values{1.0f, 1.0f};
  glm::vec2 snap_step{0.1f, 0.1f};
  std::string sampling_parameter;
  mutable AnimationPose<H> pose;
};

// One node of a layer's blend graph; the case position is its saved "Id".
template <class H>
class PoseNode {
 public:
  using Cases = std::variant<PlayAnimation<H>, BlendAnimations<H>, BlendAnimationsByIndex<H>, BlendSpace<H>>;

  PoseNode() = default;
  PoseNode(Cases cases) : cases_(std::move(cases)) {}  // NOLINT(google-explicit-constructor)
  static PoseNode make_play_animation(Handle<Animation<H>> animation) {
    return PoseNode(PlayAnimation<H>(animation));
  }

  PoseNode(const PoseNode& other) : cases_(other.cases_) {}
  PoseNode& operator=(const PoseNode& other) {
    cases_ = other.cases_;
    return *this;
  }
  PoseNode(PoseNode&&) noexcept = default;
  PoseNode& operator=(PoseNode&&) noexcept = default;

  u32 id() const { return static_cast<u32>(cases_.index()); }
  const Cases& cases() const { return cases_; }
  Cases& cases_mut() { return cases_; }
  template <class C>
  const C* as() const {
    return std::get_if<C>(&cases_);
  }
  template <class C>
  C* as_mut() {
    return std::get_if<C>(&cases_);
  }
  const BasePoseNode<H>& base() const {
    return std::visit([](const auto& c) -> const BasePoseNode<H>& { return c.base; }, cases_);
  }
  BasePoseNode<H>& base_mut() {
    return std::visit([](auto& c) -> BasePoseNode<H>& { return c.base; }, cases_);
  }

  // The output as the last evaluation left it.
  const AnimationPose<H>& pose() const {
    return std::visit(
        [](const auto& c) -> const AnimationPose<H>& {
          using C = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<C, BlendSpace<H>>) {
            return c.pose;
          } else if constexpr (std::is_same_v<C, PlayAnimation<H>>) {
            return c.output();
          } else {
            return c.output_pose;
          }
        },
        cases_);
  }

  // Rewrites the output, evaluating pose sources first, and returns it. A source reached again
  // while it is being evaluated (a loop read from a file), or past kMaxPoseNodeDepth, adds
  // nothing and is reported with a WARNING.
  const AnimationPose<H>& eval_pose(const PoseContext<H>& context) const { return eval_at(context, 0).pose(); }
  // The same evaluation, leaving a play node's values to be made when its output is read.
  void evaluate(const PoseContext<H>& context) const { (void)eval_at(context, 0); }

  // Adds every animation this node's graph plays to `set`.
  void collect_animations(const Pool<PoseNode<H>>& nodes, AnimationSet<H>& set) const { collect_at(nodes, set, 0); }

  // Region `name` with "Id" and the record as region "0"; an "Id" above 3 fails with
  // "Unknown ID for type `PoseNode`: `{}`". Outputs are not saved.
  VisitResult visit(std::string_view name, Visitor& visitor) {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    u32 id_value = id();
    TORVU_VISIT_TRY(torvu::visit("Id", id_value, visitor));
    if (visitor.is_reading()) {
      switch (id_value) {
        case 0:
          cases_ = PlayAnimation<H>();
          break;
        case 1:
          cases_ = BlendAnimations<H>();
          break;
        case 2:
          cases_ = BlendAnimationsByIndex<H>();
          break;
        case 3:
          cases_ = BlendSpace<H>();
          break;
        default:
          return std::unexpected(VisitError::user(fmt::format("Unknown ID for type `PoseNode`: `{}`", id_value)));
      }
    }
    auto inner = visitor.enter_region("0");
    if (!inner) return std::unexpected(std::move(inner).error());
    return std::visit([&](auto& c) { return visit_case(c, visitor); }, cases_);
  }

  // The records without their outputs and timers.
  friend bool operator==(const PoseNode& a, const PoseNode& b) {
    if (a.cases_.index() != b.cases_.index()) return false;
    return std::visit(
        [&](const auto& x) {
          using C = std::decay_t<decltype(x)>;
          const C& y = std::get<C>(b.cases_);
          if constexpr (std::is_same_v<C, PlayAnimation<H>>) {
            return x.base == y.base && x.animation == y.animation;
          } else if constexpr (std::is_same_v<C, BlendAnimations<H>>) {
            return x.base == y.base && x.pose_sources == y.pose_sources;
          } else if constexpr (std::is_same_v<C, BlendAnimationsByIndex<H>>) {
            return x.base == y.base && x.index_parameter == y.index_parameter && x.inputs == y.inputs &&
                   x.prev_index == y.prev_index && x.blend_time == y.blend_time;
          } else {
            return x.base == y.base && x.points == y.points && x.triangles == y.triangles &&
                   x.x_axis_name == y.x_axis_name && x.y_axis_name == y.y_axis_name &&
                   x.min_values == y.min_values && x.max_values == y.max_values && x.snap_step == y.snap_step &&
                   x.sampling_parameter == y.sampling_parameter;
          }
        },
        a.cases_);
  }

 private:
  static const AnimationPose<H>& empty_pose() {
    static const AnimationPose<H> empty;
    return empty;
  }

  // An evaluated output: a pose, or a play node whose values are still to be made (its output's
  // root motion is set).
  struct Output {
    const AnimationPose<H>* made = nullptr;
    const PlayAnimation<H>* play = nullptr;

    const AnimationPose<H>& pose() const { return play != nullptr ? play->output() : *made; }
  };

  // The output of `source` when it names a live node, else null.
  static const AnimationPose<H>* eval_source(const PoseContext<H>& context, Handle<PoseNode<H>> source,
                                             u32 depth) {
    auto node = context.nodes.try_borrow(source);
    if (!node) return nullptr;
    return &(*node)->eval_at(context, depth + 1).pose();
  }

  Output eval_at(const PoseContext<H>& context, u32 depth) const {
    if (busy_ || depth > kMaxPoseNodeDepth) {
      node_detail::warn_broken_graph();
      return Output{&empty_pose()};
    }
    busy_ = true;
    const Output result = std::visit([&](const auto& c) { return eval_case(c, context, depth); }, cases_);
    busy_ = false;
    return result;
  }

  // The animation's pose is only named here: the values are made when someone reads them.
  static Output eval_case(const PlayAnimation<H>& node, const PoseContext<H>& context, u32) {
    return eval_play(node, context);
  }
  // Inlined into the repeat check, which evaluates every input of a blend each update.
  [[gnu::always_inline]] static Output eval_play(const PlayAnimation<H>& node, const PoseContext<H>& context) {
    if (const Animation<H>* animation = context.animations.pool.live(node.animation)) {
      if (const PoseSample<H>* sample = animation->pose_sample()) {
        if (node.pending.plan != sample->plan) node.pending.plan = sample->plan;
        node.pending.time = sample->time;
        node.made = false;
      } else {
        animation->pose().clone_into(node.output_pose);
        node.made = true;
      }
      // Most animations have no root motion: an empty one is not copied over an empty one.
      const std::optional<RootMotion>& motion = animation->root_motion();
      if (motion || node.output_pose.root_motion) node.output_pose.root_motion = motion;
    }
    if (!node.made) return Output{&node.output_pose, &node};
    return Output{&node.output_pose};
  }

  // Blends the inputs in order. While every input so far was a play node whose values have the
  // layout of the first one, the output has that layout too, and an input of weight +0 whose
  // samples are bounded is not sampled: the blends of a run of them are applied together, value by
  // value, from the ranges of their samples (see `apply_unsampled_zero_blends`), and a value those
  // cannot settle takes the samples of its track alone. Each input's root motion is blended in
  // its turn as always. Any other input is blended as it is, and from then on every input is.
  //
  // When every input was such a play node and nothing that made the values changed since (the
  // sources, weights, plans, their track lists, the times where the plans' samples depend on
  // them, the unread objects), the values are kept: only the root motions are blended again.
  static Output eval_case(const BlendAnimations<H>& node, const PoseContext<H>& context, u32 depth) {
    if (node.seen.valid && repeat_seen(node, context, depth)) return Output{&node.output_pose};
    AnimationPose<H>& out = node.output_pose;
    out.clear();
    node_detail::BlendInputsSeen<H>& seen = node.seen;
    seen.valid = false;
    seen.motion_settled = false;
    seen.inputs.assign(node.pose_sources.size(), {});
    const std::optional<std::array<u32, 7>> motion_before = motion_bits(out.root_motion);
    // Whether no input so far had a root motion.
    bool motion_absent = true;
    // Whether every input so far was sampled through its plan.
    bool repeatable = true;
    const animation_detail::PoseLayout* layout = nullptr;
    // The layout's nodes no one reads, while the output has the layout.
    std::span<const u8> unread;
    bool plain = false;
    std::vector<ZeroRunMember>& run = zero_run_scratch();
    const usize run_base = run.size();
    for (usize i = 0; i < node.pose_sources.size(); ++i) {
      const BlendPose<H>& input = node.pose_sources[i];
      const f32 weight = input.weight.resolve(context.parameters);
      typename node_detail::BlendInputsSeen<H>::Input& noted = seen.inputs[i];
      noted.source = input.pose_source;
      noted.weight = std::bit_cast<u32>(weight);
      auto source = context.nodes.try_borrow(input.pose_source);
      if (!source) continue;
      noted.present = true;
      const Output output = (*source)->eval_at(context, depth + 1);
      if (output.made->root_motion) motion_absent = false;
      if (output.play != nullptr && !plain) {
        const PoseSample<H>& sample = output.play->pending;
        const SamplePlan<H>& plan = *sample.plan;
        note_sample(noted, sample);
        if (layout == nullptr && out.is_empty()) {
          // Sampled straight into the output, as blending it into the empty output would copy it;
          // the play node makes its own copy only if someone reads it.
          unread = node_detail::unread_nodes(node.unread, plan.layout, context.unread_objects);
          const bool exact = animation_detail::make_pose(sample, out, unread);
          if (!out.root_motion) out.root_motion.emplace();
          out.root_motion->blend_with(output.made->root_motion, weight);
          layout = plan.layout.get();
          plain = !exact;
          repeatable = repeatable && exact;
          continue;
        }
        if (plan.layout.get() == layout) {
          if (std::bit_cast<u32>(weight) == 0u && plan.all_bounded && std::isfinite(sample.time)) {
            run.push_back(ZeroRunMember{i, &plan, sample.time});
            // Until the run takes a sample of it (see `apply_zero_run`).
            noted.time.reset();
            if (!out.root_motion) out.root_motion.emplace();
            out.root_motion->blend_with(output.made->root_motion, weight);
            continue;
          }
          apply_zero_run(node, out, run, run_base, unread);
          if (blend_samples(out, sample, weight, unread)) {
            if (!out.root_motion) out.root_motion.emplace();
            out.root_motion->blend_with(output.made->root_motion, weight);
          } else {
            out.blend_with(output.pose(), weight);
            repeatable = false;
          }
          continue;
        }
      }
      if (layout != nullptr) apply_zero_run(node, out, run, run_base, unread);
      out.blend_with(output.pose(), weight);
      plain = true;
      repeatable = false;
    }
    if (layout != nullptr) apply_zero_run(node, out, run, run_base, unread);
    run.resize(run_base);
    if (repeatable && layout != nullptr) {
      seen.unread.assign(context.unread_objects.begin(), context.unread_objects.end());
      seen.valid = true;
      note_motion(seen, motion_before, out.root_motion, motion_absent);
    }
    return Output{&out};
  }

  // The bits of the deltas a root-motion blend reads and writes, when there is a root motion.
  static std::optional<std::array<u32, 7>> motion_bits(const std::optional<RootMotion>& motion) {
    if (!motion) return std::nullopt;
    const glm::vec3& p = motion->delta_position;
    const glm::quat& q = motion->delta_rotation;
    return std::array<u32, 7>{std::bit_cast<u32>(p.x), std::bit_cast<u32>(p.y), std::bit_cast<u32>(p.z),
                              std::bit_cast<u32>(q.w), std::bit_cast<u32>(q.x), std::bit_cast<u32>(q.y),
                              std::bit_cast<u32>(q.z)};
  }

  // Notes whether the root-motion blend just made, from inputs without root motion when
  // `absent`, left the deltas it started from.
  static void note_motion(node_detail::BlendInputsSeen<H>& seen, const std::optional<std::array<u32, 7>>& before,
                          const std::optional<RootMotion>& after, bool absent) {
    const std::optional<std::array<u32, 7>> now = motion_bits(after);
    seen.motion_settled = absent && before && now && *before == *now;
    if (now) seen.motion = *now;
  }

  static void note_sample(typename node_detail::BlendInputsSeen<H>::Input& noted,
                          const PoseSample<H>& sample) {
    // Read before anything is sampled: a change to the list after it shows as a new count.
    noted.changes = sample.plan->tracks_data.untyped.change_count();
    noted.plan = sample.plan->serial;
    noted.time = sample.plan->constant_in_time && std::isfinite(sample.time)
                     ? std::nullopt
                     : std::optional<u32>(std::bit_cast<u32>(sample.time));
  }

  // Keeps the values of the last evaluation when it was made from what the inputs give now,
  // blending the root motions as that evaluation did; false, with no node pose changed, when
  // anything differs. Only play nodes are evaluated here, and evaluating one again changes
  // nothing.

  static bool repeat_seen(const BlendAnimations<H>& node, const PoseContext<H>& context, u32 depth) {
    using Input = typename node_detail::BlendInputsSeen<H>::Input;
    const node_detail::BlendInputsSeen<H>& seen = node.seen;
    const usize count = node.pose_sources.size();
    if (seen.inputs.size() != count ||
        !node_detail::same_handles(std::span<const H>(seen.unread), context.unread_objects))
      return false;
    // A play node reads no other node: evaluated straight where `eval_at` would evaluate it.
    const bool shallow = depth + 1 <= kMaxPoseNodeDepth;
    // Nothing here changes the parameters or their lookup: read once for every weight.
    const u64 lookup = context.parameters.lookup_serial();
    const std::span<const ParameterDefinition> definitions = context.parameters.definitions();
    bool motion_absent = true;
    const BlendPose<H>* input = node.pose_sources.data();
    for (const Input *noted = seen.inputs.data(), *const last = noted + count; noted != last; ++noted, ++input) {
      if (input->pose_source != noted->source ||
          std::bit_cast<u32>(input->weight.resolve_under(context.parameters, lookup, definitions)) != noted->weight)
        return false;
      const PoseNode* found = context.nodes.live(input->pose_source);
      if ((found != nullptr) != noted->present) return false;
      if (found == nullptr) continue;
      const PlayAnimation<H>* play = found->template as<PlayAnimation<H>>();
      if (play == nullptr) return false;
      if (found->busy_ || !shallow) {
        // Met again or too deep: `eval_at` reports it and gives no play output.
        (void)found->eval_at(context, depth + 1);
        return false;
      }
      const Output output = eval_play(*play, context);
      if (output.play == nullptr) return false;
      const PoseSample<H>& sample = play->pending;
      const SamplePlan<H>& plan = *sample.plan;
      if (plan.serial != noted->plan || plan.tracks_data.untyped.change_count() != noted->changes) return false;
      if (noted->time ? *noted->time != std::bit_cast<u32>(sample.time) : !std::isfinite(sample.time)) return false;
      if (play->output_pose.root_motion) motion_absent = false;
    }
    AnimationPose<H>& out = node.output_pose;
    const std::optional<std::array<u32, 7>> motion_before = motion_bits(out.root_motion);
    // The same weights and no input motion, as when the last blend left the deltas it found: the
    // blend would give the deltas held now.
    if (seen.motion_settled && motion_absent && motion_before && *motion_before == seen.motion) return true;
    // Every present input was found above to be a play node, its output its own pose.
    for (usize i = 0; i < count; ++i) {
      if (!seen.inputs[i].present) continue;
      const PlayAnimation<H>& play =
          *context.nodes.live(node.pose_sources[i].pose_source)->template as<PlayAnimation<H>>();
      if (!out.root_motion) out.root_motion.emplace();
      out.root_motion->blend_with(play.output_pose.root_motion, std::bit_cast<f32>(seen.inputs[i].weight));
    }
    note_motion(node.seen, motion_before, out.root_motion, motion_absent);
    return true;
  }


  // Blends the samples of `sample` into `out`, which has the layout of its plan, by `weight`, as
  // blending the pose they make would: each value toward the sample of its partner's track. The
  // play node's own pose is not made. False, with nothing done, when the list has changed since.
  static bool blend_samples(AnimationPose<H>& out, const PoseSample<H>& sample, f32 weight,
                            std::span<const u8> unread) {
    const SamplePlan<H>& plan = *sample.plan;
    const animation_detail::PoseLayout& layout = *plan.layout;
    bool done = false;
    animation_detail::with_track_list(plan.tracks_data, [&](const AnimationTracksData& data) {
      if (!plan.made_from(data)) return;
      done = true;
      usize span = 0;
      animation_detail::SpanFraction fraction;
      for (usize n = 0; n < layout.nodes.size(); ++n) {
        if (n < unread.size() && unread[n] != 0) continue;
        const std::span<BoundValue> values = out.values_mut(n);
        const u32 first = layout.nodes[n].first;
        for (usize k = 0; k < values.size(); ++k) {
          const u32 track = plan.value_tracks[layout.values[first + k].partner];
          const animation_detail::TrackFacts& facts = plan.facts[track];
          if (animation_detail::packed_rotation(facts)) {
            // As `blend_track_value` would: a value of another kind takes no rotation.
            if (glm::quat* mine = std::get_if<glm::quat>(&values[k].value)) {
              const glm::quat theirs = animation_detail::sample_packed_rotation(
                  plan.packed_keys.data() + facts.packed_at, facts.packed_keys, sample.time, span, fraction);
              *mine = value_detail::nlerp_shortest_inline(*mine, theirs, weight);
            }
            continue;
          }
          const std::optional<TrackValue> theirs = animation_detail::fetch_planned(
              data.tracks[track].frames, facts, plan.packed_keys, sample.time, span);
          if (theirs) blend_track_value(values[k].value, *theirs, weight);
        }
      }
    });
    return done;
  }

  // A plan stays alive through an evaluation: its node keeps it even once its values are made.
  struct ZeroRunMember {
    usize input = 0;
    const SamplePlan<H>* plan = nullptr;
    f32 time = 0.0f;
  };

  // Shared by the nested blends of one thread's evaluations; each uses the part past its base.
  static std::vector<ZeroRunMember>& zero_run_scratch() {
    thread_local std::vector<ZeroRunMember> scratch;
    return scratch;
  }

  // Applies the weight-0 blends of the run waiting past `base` to `out`, which has the run's
  // layout, and empties the run.
  static void apply_zero_run(const BlendAnimations<H>& node, AnimationPose<H>& out, std::vector<ZeroRunMember>& run,
                             usize base, std::span<const u8> unread) {
    if (run.size() == base) return;
    const std::span<const ZeroRunMember> members(run.data() + base, run.size() - base);
    const animation_detail::PoseLayout& layout = *members[0].plan->layout;
    node_detail::ZeroBlendBounds& bounds = node.zero_bounds;
    if (bounds.layout != members[0].plan->layout) {
      bounds.layout = members[0].plan->layout;
      bounds.serials.clear();
      bounds.values.clear();
    }
    if (bounds.serials.size() < node.pose_sources.size()) bounds.serials.resize(node.pose_sources.size(), 0);
    for (const ZeroRunMember& member : members) {
      const SamplePlan<H>& plan = *member.plan;
      if (bounds.serials[member.input] == plan.serial) continue;
      const bool first = bounds.values.empty();
      if (first) bounds.values.resize(layout.values.size());
      for (usize j = 0; j < layout.values.size(); ++j)
        bounds.values[j].widen(plan.facts[plan.value_tracks[layout.values[j].partner]], first);
      bounds.serials[member.input] = plan.serial;
    }
    const auto value_of = [&](usize j) -> TrackValue& {
      const animation_detail::PoseLayout::Value& value = layout.values[j];
      return out.values_mut(value.node)[j - layout.nodes[value.node].first].value;
    };
    // A rotation without zero components needs the last member alone: its range, or else its
    // sample. Other values the union of the ranges cannot settle go member by member, in order:
    // each member's own range may still settle its blend, and only the rest take its samples.
    std::vector<u32>& pending = pending_scratch();
    std::vector<u32>& by_last = by_last_scratch();
    std::vector<u8>& settled = settled_scratch();
    pending.clear();
    by_last.clear();
    const u32 count = static_cast<u32>(members.size());
    const SamplePlan<H>& last = *members.back().plan;
    for (usize j = 0; j < layout.values.size(); ++j) {
      const animation_detail::PoseLayout::Value& value = layout.values[j];
      if (layout.values[value.partner].variant != value.variant) continue;
      if (value.node < unread.size() && unread[value.node] != 0) continue;
      TrackValue& mine = value_of(j);
      if (glm::quat* q = std::get_if<glm::quat>(&mine)) {
        using animation_detail::ZeroRunRotation;
        const u32 track = last.value_tracks[value.partner];
        const ZeroRunRotation done = animation_detail::apply_zero_run_to_rotation(*q, last.facts[track], count);
        if (done == ZeroRunRotation::Applied) continue;
        if (done == ZeroRunRotation::NeedsLastSample) {
          by_last.push_back(static_cast<u32>(j));
          continue;
        }
      }
      if (!animation_detail::apply_unsampled_zero_blends(mine, bounds.values[j], count))
        pending.push_back(static_cast<u32>(j));
    }
    // What comes next samples the members: their times then count.
    if (!by_last.empty() || !pending.empty()) {
      for (const ZeroRunMember& member : members)
        if (member.input < node.seen.inputs.size())
          node.seen.inputs[member.input].time = std::bit_cast<u32>(member.time);
    }
    if (!by_last.empty()) {
      const f32 time = members.back().time;
      bool sampled = false;
      animation_detail::with_track_list(last.tracks_data, [&](const AnimationTracksData& data) {
        if (!last.made_from(data)) return;
        sampled = true;
        usize span = 0;
        for (const u32 j : by_last) {
          const u32 track = last.value_tracks[layout.values[j].partner];
          const std::optional<TrackValue> theirs = animation_detail::fetch_planned(
              data.tracks[track].frames, last.facts[track], last.packed_keys, time, span);
          const glm::quat* sample = theirs ? std::get_if<glm::quat>(&*theirs) : nullptr;
          if (sample == nullptr ||
              !animation_detail::finish_zero_run_rotation(std::get<glm::quat>(value_of(j)), *sample, count))
            pending.push_back(j);
        }
      });
      if (!sampled) pending.insert(pending.end(), by_last.begin(), by_last.end());
    }
    settled.assign(pending.size(), 0);
    std::vector<u32>& sampled = sampled_scratch();
    for (usize m = 0; m < members.size() && !pending.empty(); ++m) {
      const ZeroRunMember& member = members[m];
      const SamplePlan<H>& plan = *member.plan;
      // The plan was made by this evaluation's tick: its ranges are those of the list now, as
      // for the run's common range above.
      sampled.clear();
      for (usize p = 0; p < pending.size(); ++p) {
        const u32 track = plan.value_tracks[layout.values[pending[p]].partner];
        animation_detail::SampleBounds own;
        own.widen(plan.facts[track], true);
        bool done = settled[p] != 0;
        if (animation_detail::apply_unsampled_zero_blends(value_of(pending[p]), own, 1, done)) {
          settled[p] = done ? 1 : 0;
          continue;
        }
        settled[p] = 0;
        sampled.push_back(static_cast<u32>(p));
      }
      if (sampled.empty()) continue;
      // The list is locked once for all of the member's samples.
      animation_detail::with_track_list(plan.tracks_data, [&](const AnimationTracksData& data) {
        if (&data != plan.list) return;
        const bool current = plan.made_from(data);
        for (const u32 p : sampled) {
          const u32 track = plan.value_tracks[layout.values[pending[p]].partner];
          if (track >= data.tracks.size()) continue;
          const TrackDataContainer& frames = data.tracks[track].frames;
          usize no_hint = 0;
          const std::optional<TrackValue> theirs =
              current ? animation_detail::fetch_planned(frames, plan.facts[track], plan.packed_keys,
                                                        member.time, no_hint)
                      : frames.fetch(member.time);
          if (theirs) blend_track_value(value_of(pending[p]), *theirs, 0.0f);
        }
      });
    }
    run.resize(base);
  }

  static std::vector<u32>& pending_scratch() {
    thread_local std::vector<u32> scratch;
    return scratch;
  }
  static std::vector<u32>& by_last_scratch() {
    thread_local std::vector<u32> scratch;
    return scratch;
  }
  static std::vector<u8>& settled_scratch() {
    thread_local std::vector<u8> scratch;
    return scratch;
  }
  static std::vector<u32>& sampled_scratch() {
    thread_local std::vector<u32> scratch;
    return scratch;
  }

  static Output eval_case(const BlendAnimationsByIndex<H>& node, const PoseContext<H>& context, u32 depth) {
    return Output{&eval_by_index(node, context, depth)};
  }

  static const AnimationPose<H>& eval_by_index(const BlendAnimationsByIndex<H>& node, const PoseContext<H>& context,
                                               u32 depth) {
    AnimationPose<H>& out = node.output_pose;
    out.clear();
    const Parameter* parameter = context.parameters.get(node.index_parameter);
    const u32* selected = parameter ? parameter->as_index() : nullptr;
    if (selected == nullptr) return out;
    const u32 i = *selected;
    const usize n = node.inputs.size();
    const auto show = [&](u32 index) {
      node.blend_time = 0.0f;
      if (index >= n) return;
      if (const AnimationPose<H>* pose = eval_source(context, node.inputs[index].pose_source, depth))
        pose->clone_into(out);
    };
    if (!node.prev_index) {
      node.prev_index = i;
      show(i);
      return out;
    }
    const u32 h = *node.prev_index;
    if (h == i || h >= n || i >= n) {
      show(i);
      return out;
    }
    const f32 target_time = node.inputs[i].blend_time;
    // A switch without a positive blend time has nothing to fade over: it completes at once.
    if (!(target_time > 0.0f)) {
      node.prev_index = i;
      show(i);
      return out;
    }
    const f32 advanced = node.blend_time + context.dt;
    node.blend_time = std::isnan(advanced) ? target_time : std::min(target_time, advanced);
    const f32 k = node.blend_time / target_time;
    if (const AnimationPose<H>* from = eval_source(context, node.inputs[h].pose_source, depth))
      out.blend_with(*from, 1.0f - k);
    if (const AnimationPose<H>* to = eval_source(context, node.inputs[i].pose_source, depth))
      out.blend_with(*to, k);
    if (k >= 1.0f) {
      node.prev_index = i;
      node.blend_time = 0.0f;
    }
    return out;
  }

  static Output eval_case(const BlendSpace<H>& node, const PoseContext<H>& context, u32 depth) {
    return Output{&eval_blend_space(node, context, depth)};
  }

  static const AnimationPose<H>& eval_blend_space(const BlendSpace<H>& node, const PoseContext<H>& context,
                                                  u32 depth) {
    AnimationPose<H>& out = node.pose;
    out.clear();
    const Parameter* parameter = context.parameters.get(node.sampling_parameter);
    const glm::vec2* p = parameter ? parameter->as_sampling_point() : nullptr;
    if (p == nullptr || node.points.empty()) return out;
    // Positions copied to a small buffer of the node's own: the weight search is not generic.
    thread_local std::vector<glm::vec2> positions;
    positions.clear();
    for (const BlendSpacePoint<H>& point : node.points) positions.push_back(point.position);
    const auto chosen = node_detail::blend_space_weights(positions, node.triangles, *p);
    if (!chosen) return out;
    for (const node_detail::WeightedPoint& w : *chosen) {
      if (!context.nodes.is_valid_handle(node.points[w.index].pose_source)) return out;
    }
    for (const node_detail::WeightedPoint& w : *chosen) {
      if (const AnimationPose<H>* pose = eval_source(context, node.points[w.index].pose_source, depth))
        out.blend_with(*pose, w.weight);
    }
    return out;
  }

  void collect_at(const Pool<PoseNode<H>>& nodes, AnimationSet<H>& set, u32 depth) const {
    if (busy_ || depth > kMaxPoseNodeDepth) {
      node_detail::warn_broken_graph();
      return;
    }
    busy_ = true;
    const auto source = [&](Handle<PoseNode<H>> handle) {
      if (auto node = nodes.try_borrow(handle)) (*node)->collect_at(nodes, set, depth + 1);
    };
    std::visit(
        [&](const auto& c) {
          using C = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<C, PlayAnimation<H>>) {
            set.insert(c.animation);
          } else if constexpr (std::is_same_v<C, BlendAnimations<H>>) {
            for (const BlendPose<H>& input : c.pose_sources) source(input.pose_source);
          } else if constexpr (std::is_same_v<C, BlendAnimationsByIndex<H>>) {
            for (const IndexedBlendInput<H>& input : c.inputs) source(input.pose_source);
          } else {
            for (const BlendSpacePoint<H>& point : c.points) source(point.pose_source);
          }
        },
        cases_);
    busy_ = false;
  }

  static VisitResult visit_case(PlayAnimation<H>& node, Visitor& visitor) {
    TORVU_VISIT_TRY(node.base.visit("Base", visitor));
    return torvu::visit("Animation", node.animation, visitor);
  }
  static VisitResult visit_case(BlendAnimations<H>& node, Visitor& visitor) {
    TORVU_VISIT_TRY(node.base.visit("Base", visitor));
    return torvu::visit("PoseSources", node.pose_sources, visitor);
  }
  static VisitResult visit_case(BlendAnimationsByIndex<H>& node, Visitor& visitor) {
    TORVU_VISIT_TRY(node.base.visit("Base", visitor));
    TORVU_VISIT_TRY(torvu::visit("IndexParameter", node.index_parameter, visitor));
    TORVU_VISIT_TRY(torvu::visit("Inputs", node.inputs, visitor));
    TORVU_VISIT_TRY(torvu::visit("PrevIndex", node.prev_index, visitor));
    return torvu::visit("BlendTime", node.blend_time, visitor);
  }
  static VisitResult visit_case(BlendSpace<H>& node, Visitor& visitor) {
    TORVU_VISIT_TRY(node.base.visit("Base", visitor));
    TORVU_VISIT_TRY(torvu::visit("Points", node.points, visitor));
    TORVU_VISIT_TRY(torvu::visit("Triangles", node.triangles, visitor));
    TORVU_VISIT_TRY(torvu::visit("XAxisName", node.x_axis_name, visitor));
    TORVU_VISIT_TRY(torvu::visit("YAxisName", node.y_axis_name, visitor));
    TORVU_VISIT_TRY(torvu::visit("MinValues", node.min_values, visitor));
    TORVU_VISIT_TRY(torvu::visit("MaxValues", node.max_values, visitor));
    TORVU_VISIT_TRY(torvu::visit("SnapStep", node.snap_step, visitor));
    return torvu::visit("SamplingParameter", node.sampling_parameter, visitor);
  }

  Cases cases_;
  // Set while the node evaluates: meeting it again means the graph loops.
  mutable bool busy_ = false;
};

}  // namespace torvu::machine
