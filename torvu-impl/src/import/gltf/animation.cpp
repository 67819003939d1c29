#include "torvu-impl/import/gltf/animation.hpp"

#include <cmath>
#include <expected>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-impl/import/gltf/iter.hpp"
#include "torvu-impl/import/gltf/simplify.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"

namespace torvu::gltf {

namespace gltf_animation {

using SceneHandle = Handle<torvu::Node>;

// How each animated property is stored and thinned.
struct PropertyRule {
  usize components;
  TrackValueKind kind;
  f32 tolerance;
  // Largest drift of a dropped key from the kept key before it; none: unlimited.
  std::optional<f32> max_step;
};

constexpr PropertyRule rule_of(AnimationPath path) {
  switch (path) {
    case AnimationPath::Translation:
      return {3, TrackValueKind::Vector3, 0.001f, std::nullopt};
    case AnimationPath::Rotation:
      return {4, TrackValueKind::UnitQuaternion, 0.017453292f, 0.7853982f};
    case AnimationPath::Scale:
      return {3, TrackValueKind::Vector3, 0.1f, std::nullopt};
    case AnimationPath::Weights:
      return {1, TrackValueKind::Real, 0.001f, std::nullopt};
  }
  return {1, TrackValueKind::Real, 0.001f, std::nullopt};
}

// glTF morph weights are fractions; blend-shape weights are percentages.
constexpr f32 kMorphWeightScale = 100.0f;

struct ImportedTarget {
  SceneHandle node;
  AnimationPath property = AnimationPath::Translation;
  u32 morph_index = 0;  // weights only

  friend bool operator==(const ImportedTarget& a, const ImportedTarget& b) {
    return a.node == b.node && a.property == b.property &&
           (a.property != AnimationPath::Weights || a.morph_index == b.morph_index);
  }
};

struct ImportedTargetHash {
  usize operator()(const ImportedTarget& t) const {
    usize h = std::hash<SceneHandle>()(t.node);
    h = h * 31 + static_cast<usize>(t.property);
    if (t.property == AnimationPath::Weights) h = h * 31 + t.morph_index;
    return h;
  }
};

struct ImportedTrack {
  ImportedTarget target;
  std::vector<std::vector<CurveKey>> curves;  // one key list per component
  // Cubic keys carry their shape in their tangents: the linear key reduction would lose it.
  bool cubic = false;

  explicit ImportedTrack(ImportedTarget t) : target(t), curves(rule_of(t.property).components) {}
};

struct ImportedAnimation {
  std::string name;
  std::vector<ImportedTrack> tracks;
  f32 length = 0.0f;
};

// Why a sampler could not be read; only the animation's name reaches the log.
using ReadResult = std::expected<void, std::string>;

CurveKeyKind key_kind_of(Interpolation interpolation) {
  switch (interpolation) {
    case Interpolation::Step:
      return CurveKeyKind::constant();
    case Interpolation::Linear:
      return CurveKeyKind::linear();
    case Interpolation::CubicSpline:
      break;
  }
  return CurveKeyKind::cubic(0.0f, 0.0f);
}

// Component c of a sampled value, in the track's component order.
f32 component(const glm::vec3& v, usize c) { return v[static_cast<glm::length_t>(c)]; }
f32 component(const glm::quat& q, usize c) {
  switch (c) {
    case 0:
      return q.x;
    case 1:
      return q.y;
    case 2:
      return q.z;
    default:
      return q.w;
  }
}
f32 component(f32 v, usize) { return v; }

bool is_finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool is_finite(const glm::quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
bool is_finite(f32 v) { return std::isfinite(v); }

// Values that are not numbers would make every pose they touch NaN.
template <class T>
ReadResult check_finite(std::span<const T> values, usize accessor) {
  for (const T& value : values) {
    if (!is_finite(value))
      return std::unexpected(fmt::format("accessor {}: a value is not finite", accessor));
  }
  return {};
}

// A cubic-spline key with its slopes in value units per second, as glTF stores them.
struct SplinePoint {
  f32 time;
  f32 value;
  f32 in_slope;
  f32 out_slope;
};

// Spans without a value difference are halved this many times at most before their slopes are
// dropped: the curves measure tangents in value differences, so a flat span cannot carry them.
constexpr u32 kMaxSplineSplits = 4;

// Appends to `out` the points strictly inside the span from `a` to `b` that make every sub-span
// carry its slopes, then `b`. A halved cubic is a cubic: the halves reproduce the span exactly.
void refine_span(const SplinePoint& a, const SplinePoint& b, u32 depth, std::vector<SplinePoint>& out) {
  const f32 span = b.time - a.time;
  const bool sloped = a.out_slope != 0.0f || b.in_slope != 0.0f;
  if (sloped && a.value == b.value && depth < kMaxSplineSplits && span > 0.0f) {
    const f32 m0 = a.out_slope * span;
    const f32 m1 = b.in_slope * span;
    // The Hermite value and slope at s = 1/2.
    const f32 value = 0.5f * a.value + 0.125f * m0 + 0.5f * b.value - 0.125f * m1;
    const f32 slope = (1.5f * (b.value - a.value) - 0.25f * (m0 + m1)) / span;
    const SplinePoint mid{a.time + 0.5f * span, value, slope, slope};
    refine_span(a, mid, depth + 1, out);
    refine_span(mid, b, depth + 1, out);
    return;
  }
  out.push_back(b);
}

// Curve keys that sample like the glTF cubic spline through `points`: each tangent is the
// slope times the span, divided by the span's value difference (how the curves scale them).
std::vector<CurveKey> spline_keys(std::span<const SplinePoint> points) {
  std::vector<SplinePoint> refined;
  if (points.empty()) return {};
  refined.push_back(points[0]);
  for (usize k = 1; k < points.size(); ++k) refine_span(refined.back(), points[k], 0, refined);
  // Tangent of a slope over the span from `a` to `b`; 0 where the span cannot carry one.
  const auto tangent = [](f32 slope, const SplinePoint& a, const SplinePoint& b) {
    const f32 d = std::fabs(b.value - a.value);
    const f32 t = slope * (b.time - a.time) / d;
    return d > 0.0f && std::isfinite(t) ? t : 0.0f;
  };
  std::vector<CurveKey> keys;
  keys.reserve(refined.size());
  for (usize i = 0; i < refined.size(); ++i) {
    const f32 left = i > 0 ? tangent(refined[i].in_slope, refined[i - 1], refined[i]) : 0.0f;
    const f32 right = i + 1 < refined.size() ? tangent(refined[i].out_slope, refined[i], refined[i + 1]) : 0.0f;
    keys.emplace_back(Uuid(), refined[i].time, refined[i].value, CurveKeyKind::cubic(left, right));
  }
  return keys;
}

// Fills the track's key lists from `times` and `values` (or, for cubic splines, the
// in-tangent, value, out-tangent triples), each value multiplied by `scale`. The keys get their
// ids once the key reduction has chosen them.
template <class T>
void fill_keys(ImportedTrack& track, std::span<const f32> times, std::span<const T> values,
               Interpolation interpolation, f32 scale) {
  const usize components = track.curves.size();
  if (interpolation == Interpolation::CubicSpline) {
    track.cubic = true;
    const std::vector<CubicItem<T>> items = cubic_items(times, values);
    std::vector<SplinePoint> points;
    points.reserve(items.size());
    for (usize c = 0; c < components; ++c) {
      points.clear();
      for (const CubicItem<T>& item : items) {
        points.push_back({item.time, component(item.value, c) * scale, component(item.in_tangent, c) * scale,
                          component(item.out_tangent, c) * scale});
      }
      track.curves[c] = spline_keys(points);
    }
    return;
  }
  const CurveKeyKind kind = key_kind_of(interpolation);
  const usize keys = std::min(times.size(), values.size());
  for (usize c = 0; c < components; ++c) track.curves[c].reserve(keys);
  for (usize k = 0; k < keys; ++k) {
    for (usize c = 0; c < components; ++c)
      track.curves[c].emplace_back(Uuid(), times[k], component(values[k], c) * scale, kind);
  }
}

template <class T>
ReadResult take_values(AccessorResult<std::vector<T>> values, usize accessor, std::vector<T>& out) {
  if (!values) return std::unexpected(values.error().to_string());
  if (auto finite = check_finite<T>(*values, accessor); !finite) return finite;
  out = std::move(*values);
  return {};
}

// The key lists of one translation, rotation or scale channel.
ReadResult read_transform_sampler(const Document& document, const AnimationSampler& sampler,
                                  std::span<const f32> times, BufferSpan buffers, ImportedTrack& track) {
  if (track.target.property == AnimationPath::Rotation) {
    std::vector<glm::quat> values;
    if (auto read = take_values(read_rotations(document, sampler.output, buffers), sampler.output, values);
        !read) {
      return read;
    }
    fill_keys<glm::quat>(track, times, values, sampler.interpolation, 1.0f);
    return {};
  }
  std::vector<glm::vec3> values;
  if (auto read = take_values(read_vec3_values(document, sampler.output, buffers), sampler.output, values);
      !read) {
    return read;
  }
  fill_keys<glm::vec3>(track, times, values, sampler.interpolation, 1.0f);
  return {};
}

// The tracks of one channel, appended in order; a weights channel on a node without morph
// targets adds none.
ReadResult import_channel(const Document& document, const Animation& animation, const Channel& channel,
                          std::span<const SceneHandle> node_handles, BufferSpan buffers,
                          std::vector<ImportedTrack>& tracks) {
  if (!channel.unsupported_path.empty()) {
    Log::warn(fmt::format("Animation channel target path \"{}\" is not supported; the channel is skipped.",
                          channel.unsupported_path));
    return {};
  }
  // A channel without a node names its target through an extension this importer does not
  // read; glTF has such channels ignored.
  if (!channel.node) return {};
  const usize node_index = *channel.node;
  if (node_index >= node_handles.size()) {
    return std::unexpected(fmt::format("channel targets node {} of {}", node_index, node_handles.size()));
  }
  const SceneHandle node = node_handles[node_index];
  const AnimationSampler& sampler = animation.samplers[channel.sampler];
  auto times = read_key_times(document, sampler.input, buffers);
  if (!times) return std::unexpected(times.error().to_string());

  if (channel.path != AnimationPath::Weights) {
    ImportedTrack track(ImportedTarget{node, channel.path, 0});
    if (auto read = read_transform_sampler(document, sampler, *times, buffers, track); !read) return read;
    tracks.push_back(std::move(track));
    return {};
  }

  if (node_index >= document.nodes.size()) return {};
  const std::optional<usize> mesh = document.nodes[node_index].mesh;
  if (!mesh || *mesh >= document.meshes.size()) return {};
  const std::vector<Primitive>& primitives = document.meshes[*mesh].primitives;
  if (primitives.empty() || primitives.front().targets.empty()) return {};
  const usize morph_count = primitives.front().targets.size();

  std::vector<f32> values;
  if (auto read = take_values(read_weight_values(document, sampler.output, buffers), sampler.output, values);
      !read) {
    return read;
  }
  for (usize i = 0; i < morph_count; ++i) {
    ImportedTrack track(ImportedTarget{node, AnimationPath::Weights, static_cast<u32>(i)});
    const std::vector<f32> selected = select_items<f32>(values, i, morph_count);
    fill_keys<f32>(track, *times, selected, sampler.interpolation, kMorphWeightScale);
    tracks.push_back(std::move(track));
  }
  return {};
}

// The largest first "max" entry of the channels' input accessors; 0 without channels.
f32 declared_length(const Document& document, const Animation& animation) {
  f32 length = 0.0f;
  for (const Channel& channel : animation.channels) {
    const Accessor& input = document.accessors[animation.samplers[channel.sampler].input];
    const f32 count = input.max && !input.max->empty() ? static_cast<f32>(input.max->front()) : 0.0f;
    length = std::max(length, count);
  }
  return length;
}

f32 last_key_time(const std::vector<ImportedTrack>& tracks) {
  f32 last = 0.0f;
  for (const ImportedTrack& track : tracks) {
    for (const std::vector<CurveKey>& keys : track.curves) {
      if (!keys.empty()) last = std::max(last, keys.back().location);
    }
  }
  return last;
}

std::expected<ImportedAnimation, std::string> import_one(const Document& document, const Animation& animation,
                                                         usize index,
                                                         std::span<const SceneHandle> node_handles,
                                                         BufferSpan buffers) {
  ImportedAnimation imported;
  imported.name = animation.name ? *animation.name : fmt::format("Animation {}", index);
  for (const Channel& channel : animation.channels) {
    if (auto read = import_channel(document, animation, channel, node_handles, buffers, imported.tracks);
        !read) {
      return std::unexpected(std::move(read).error());
    }
  }
  imported.length = declared_length(document, animation);
  // A "max" that is negative, or too large for f32, cannot end the played slice; the keys'
  // own end is what the file means.
  if (!std::isfinite(imported.length) || imported.length < 0.0f)
    imported.length = last_key_time(imported.tracks);

  for (ImportedTrack& track : imported.tracks) {
    const PropertyRule rule = rule_of(track.target.property);
    for (std::vector<CurveKey>& keys : track.curves) {
      if (!track.cubic) keys = simplify_keys(keys, rule.tolerance, rule.max_step);
      // Ids are drawn for the keys that remain only: most of a dense curve is dropped.
      for (CurveKey& key : keys) key.id = Uuid::new_v4();
    }
  }
  return imported;
}

// The node's value of the target's property, component by component, or none.
std::optional<std::vector<f32>> rest_value(const Graph& graph, const ImportedTarget& target) {
  auto found = graph.try_get_node(target.node);
  if (!found) return std::nullopt;
  const Transform& transform = (**found)->base().local_transform();
  switch (target.property) {
    case AnimationPath::Translation: {
      const glm::vec3 p = transform.position().get();
      return std::vector<f32>{p.x, p.y, p.z};
    }
    case AnimationPath::Rotation: {
      const glm::quat q = transform.rotation().get();
      return std::vector<f32>{q.x, q.y, q.z, q.w};
    }
    case AnimationPath::Scale: {
      const glm::vec3 s = transform.scale().get();
      return std::vector<f32>{s.x, s.y, s.z};
    }
    case AnimationPath::Weights: {
      const torvu::Mesh* mesh = graph.try_get_as<torvu::Mesh>(target.node);
      if (mesh == nullptr || mesh->blend_shapes.get().size() <= target.morph_index) return std::nullopt;
      return std::vector<f32>{mesh->blend_shapes.get()[target.morph_index].weight};
    }
  }
  return std::nullopt;
}

// Whether a track shows the target leaving `rest` (or there is nothing to compare with).
bool moves_away(const ImportedTrack& track, const std::optional<std::vector<f32>>& rest, f32 tolerance) {
  if (!rest || rest->size() != track.curves.size()) return true;
  for (usize c = 0; c < track.curves.size(); ++c) {
    const std::vector<CurveKey>& keys = track.curves[c];
    if (keys.size() != 1) return true;
    if (std::fabs(keys.front().value - (*rest)[c]) > tolerance) return true;
  }
  return false;
}

// Drops, from every animation, the tracks of targets that stay at their rest value wherever
// they are animated.
void strip_rest_pose(std::vector<ImportedAnimation>& animations, const Graph& graph) {
  // One pass over the tracks: files may hold very many of them (a morph target each).
  std::unordered_map<ImportedTarget, std::optional<std::vector<f32>>, ImportedTargetHash> rest_values;
  std::unordered_set<ImportedTarget, ImportedTargetHash> moving;
  for (const ImportedAnimation& animation : animations) {
    // Only the first track of a target in each animation counts.
    std::unordered_set<ImportedTarget, ImportedTargetHash> seen_here;
    for (const ImportedTrack& track : animation.tracks) {
      if (!seen_here.insert(track.target).second || moving.contains(track.target)) continue;
      auto rest = rest_values.find(track.target);
      if (rest == rest_values.end())
        rest = rest_values.emplace(track.target, rest_value(graph, track.target)).first;
      if (moves_away(track, rest->second, rule_of(track.target.property).tolerance))
        moving.insert(track.target);
    }
  }
  for (ImportedAnimation& animation : animations) {
    std::erase_if(animation.tracks,
                  [&](const ImportedTrack& track) { return !moving.contains(track.target); });
  }
}

ValueBinding binding_of(const ImportedTarget& target) {
  switch (target.property) {
    case AnimationPath::Translation:
      return ValueBinding::position();
    case AnimationPath::Rotation:
      return ValueBinding::rotation();
    case AnimationPath::Scale:
      return ValueBinding::scale();
    case AnimationPath::Weights:
      break;
  }
  return ValueBinding::property(fmt::format("blend_shapes[{}].weight", target.morph_index), ValueType::F32);
}

NodeAnimation build_animation(ImportedAnimation imported) {
  NodeAnimation animation;
  animation.set_name(imported.name);
  animation.set_time_slice({0.0f, imported.length});
  for (ImportedTrack& track : imported.tracks) {
    TrackDataContainer frames(rule_of(track.target.property).kind);
    for (usize c = 0; c < track.curves.size(); ++c) frames.set_curve(c, Curve(std::move(track.curves[c])));
    animation.add_track_with_binding(TrackBinding<SceneHandle>(track.target.node),
                                     Track(std::move(frames), binding_of(track.target)));
  }
  return animation;
}

}  // namespace gltf_animation

std::vector<NodeAnimation> import_animations(const Document& document,
                                             std::span<const Handle<torvu::Node>> node_handles,
                                             const Graph& graph, BufferSpan buffers) {
  using namespace gltf_animation;
  std::vector<ImportedAnimation> imported;
  for (usize index = 0; index < document.animations.size(); ++index) {
    const Animation& animation = document.animations[index];
    auto one = import_one(document, animation, index, node_handles, buffers);
    if (!one) {
      Log::err(fmt::format("Failed to import animation: {}", animation.name ? *animation.name : "[Unnamed]"));
      continue;
    }
    imported.push_back(std::move(*one));
  }
  strip_rest_pose(imported, graph);

  std::vector<NodeAnimation> animations;
  animations.reserve(imported.size());
  for (ImportedAnimation& animation : imported) animations.push_back(build_animation(std::move(animation)));
  return animations;
}

std::optional<Handle<torvu::Node>> import_animation_player(const Document& document,
                                                           std::span<const Handle<torvu::Node>> node_handles,
                                                           Graph& graph, BufferSpan buffers) {
  std::vector<NodeAnimation> animations = import_animations(document, node_handles, graph, buffers);
  if (animations.empty()) return std::nullopt;
  NodeAnimationContainer container;
  for (NodeAnimation& animation : animations) container.add(std::move(animation));
  return AnimationPlayerBuilder(BaseBuilder().with_name("AnimationPlayer"))
      .with_animations(std::move(container))
      .with_auto_apply(true)
      .build(graph);
}

}  // namespace torvu::gltf
