#pragma once

// The layered animation blending state machine: named parameters set by the game, and layers of
// state graphs whose poses are blended, in order and by weight, into one final pose per update.
// It names animations by handle and is evaluated against an animation player's container.
#include <bit>
#include <vector>

#include "torvu-animation/machine/layer.hpp"

namespace torvu::machine {

template <class H>
class Machine {
 public:
  // Empty parameters and one layer made by MachineLayer(), named "Base Layer".
  Machine() { layers_.emplace_back().set_name("Base Layer"); }

  const ParameterContainer& parameters() const { return parameters_; }
  ParameterContainer& parameters_mut() { return parameters_; }
  const std::vector<MachineLayer<H>>& layers() const { return layers_; }
  std::vector<MachineLayer<H>>& layers_mut() { return layers_; }
  const AnimationPose<H>& final_pose() const { return final_pose_; }
  const AnimationSet<H>& animations_cache() const { return animations_cache_; }

  // Ticks every enabled animation the active states and running transitions use (each once),
  // evaluates the layers and blends their poses into the final pose, which it returns. The
  // animations are collected again only once a layer's active state, running transition or
  // graph (see `MachineLayer::stamp`) changed. When every layer gives the very poses, weights and
  // masks the last blend had, the final pose keeps its values: only the root motions are blended.
  const AnimationPose<H>& evaluate_pose(AnimationContainer<H>& animations, f32 dt) {
    if (!collected_as_now()) {
      animations_cache_.clear();
      collected_for_.clear();
      for (const MachineLayer<H>& layer : layers_) {
        collect_layer_animations(layer);
        collected_for_.push_back({layer.stamp(), layer.active_state(), layer.active_transition()});
      }
    }
    for (const Handle<Animation<H>> handle : animations_cache_) {
      if (Animation<H>* animation = animations.pool.live_mut(handle);
          animation != nullptr && animation->enabled)
        animation->tick(dt);
    }
    // A layer's evaluation reads nothing of the final pose or of the other layers' poses.
    for (MachineLayer<H>& layer : layers_) layer.evaluate_pose(parameters_, animations, dt);
    if (blended_as_before()) {
      for (const MachineLayer<H>& layer : layers_) layer.blend_root_motion_into(final_pose_);
      return final_pose_;
    }
    final_pose_.clear();
    for (const MachineLayer<H>& layer : layers_) layer.blend_into(final_pose_);
    note_blend();
    return final_pose_;
  }

  // Parameters and layers.
  friend bool operator==(const Machine& a, const Machine& b) {
    return a.parameters_ == b.parameters_ && a.layers_ == b.layers_;
  }

  // Region `name` with "Parameters" and the layer list "Layers"; reading replaces the layers.
  VisitResult visit(std::string_view name, Visitor& visitor) {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    TORVU_VISIT_TRY(parameters_.visit("Parameters", visitor));
    auto list = visitor.enter_region("Layers");
    if (!list) return std::unexpected(std::move(list).error());
    u32 length = static_cast<u32>(layers_.size());
    TORVU_VISIT_TRY(torvu::visit("Length", length, visitor));
    if (visitor.is_reading()) {
      layers_.clear();
      for (u32 i = 0; i < length; ++i) {
        MachineLayer<H> layer = MachineLayer<H>::for_reading();
        TORVU_VISIT_TRY(layer.visit(fmt::format("Item{}", i), visitor));
        layers_.push_back(std::move(layer));
      }
      return {};
    }
    for (u32 i = 0; i < length; ++i) TORVU_VISIT_TRY(layers_[i].visit(fmt::format("Item{}", i), visitor));
    return {};
  }

  TORVU_REFLECT(Machine, (generic_type_name_v<"torvu_animation::machine::Machine", H>), "torvu-animation",
                reflect_doc(" An animation blending state machine: parameters shared by layers of state graphs, "
                            "whose poses are blended in order by their weights into one final pose per update."),
                TORVU_FIELD_NAMED("parameters", parameters_), TORVU_FIELD_NAMED("layers", layers_))

 private:
  // What the animation set was collected for, layer by layer.
  struct CollectedLayer {
    u64 stamp = 0;
    Handle<State<H>> active_state;
    Handle<Transition<H>> active_transition;
  };

  // What the final pose's values were blended from: per layer, the pose it gave (by address and
  // stamp), its weight's bits and, when blended without them, the masked objects.
  struct BlendedLayer {
    const AnimationPose<H>* pose = nullptr;
    u64 stamp = 0;
    u32 weight = 0;
    bool masked = false;
    std::vector<H> mask;
  };

  bool blended_as_before() const {
    if (final_stamp_ == 0 || final_pose_.stamp() != final_stamp_ || blended_.size() != layers_.size())
      return false;
    for (usize i = 0; i < layers_.size(); ++i) {
      const BlendedLayer& was = blended_[i];
      const MachineLayer<H>& layer = layers_[i];
      bool masked = false;
      const AnimationPose<H>& pose = layer.blend_source(masked);
      if (&pose != was.pose || pose.stamp() != was.stamp ||
          std::bit_cast<u32>(layer.weight()) != was.weight || masked != was.masked)
        return false;
      if (masked && !node_detail::same_handles(std::span<const H>(layer.mask().excluded_bones),
                                               std::span<const H>(was.mask)))
        return false;
    }
    return true;
  }

  void note_blend() {
    blended_.resize(layers_.size());
    for (usize i = 0; i < layers_.size(); ++i) {
      BlendedLayer& noted = blended_[i];
      const MachineLayer<H>& layer = layers_[i];
      const AnimationPose<H>& pose = layer.blend_source(noted.masked);
      noted.pose = &pose;
      noted.stamp = pose.stamp();
      noted.weight = std::bit_cast<u32>(layer.weight());
      if (noted.masked) {
        noted.mask = layer.mask().excluded_bones;
      } else {
        noted.mask.clear();
      }
    }
    final_stamp_ = final_pose_.stamp();
  }

  bool collected_as_now() const {
    if (collected_for_.size() != layers_.size() || layers_.empty()) return false;
    for (usize i = 0; i < layers_.size(); ++i) {
      const CollectedLayer& was = collected_for_[i];
      const MachineLayer<H>& layer = layers_[i];
      if (was.stamp != layer.stamp() || was.active_state != layer.active_state() ||
          was.active_transition != layer.active_transition())
        return false;
    }
    return true;
  }

  void collect_layer_animations(const MachineLayer<H>& layer) {
    const auto collect = [&](Handle<State<H>> handle) {
      auto state = layer.states().try_borrow(handle);
      if (!state) return;
      if (auto root = layer.nodes().try_borrow((*state)->root))
        (*root)->collect_animations(layer.nodes(), animations_cache_);
    };
    collect(layer.active_state());
    if (auto transition = layer.transitions().try_borrow(layer.active_transition())) {
      collect((*transition)->source);
      collect((*transition)->dest);
    }
  }

  ParameterContainer parameters_;
  std::vector<MachineLayer<H>> layers_;
  AnimationPose<H> final_pose_;
  AnimationSet<H> animations_cache_;
  std::vector<CollectedLayer> collected_for_;
  std::vector<BlendedLayer> blended_;
  // The final pose's stamp after the last blend, 0 before one.
  u64 final_stamp_ = 0;
};

}  // namespace torvu::machine

// The state machine types over one handle type, made once like the animations
// (TORVU_EXTERN_ANIMATIONS): TORVU_EXTERN_MACHINES(H) in a header, TORVU_MAKE_MACHINES(H) in one
// source.
#define TORVU_EXTERN_MACHINES(...)                                     \
  extern template class machine::Machine<__VA_ARGS__>;                 \
  extern template class machine::MachineLayer<__VA_ARGS__>;            \
  extern template class machine::State<__VA_ARGS__>;                   \
  extern template class machine::Transition<__VA_ARGS__>;              \
  extern template class machine::PoseNode<__VA_ARGS__>;                \
  extern template class machine::LogicNode<__VA_ARGS__>;               \
  TORVU_REFLECT_TABLE_ELSEWHERE(machine::LayerMask<__VA_ARGS__>)       \
  TORVU_REFLECT_TABLE_ELSEWHERE(machine::MachineLayer<__VA_ARGS__>)    \
  TORVU_REFLECT_TABLE_ELSEWHERE(machine::Machine<__VA_ARGS__>)
#define TORVU_MAKE_MACHINES(...)                                \
  template class machine::Machine<__VA_ARGS__>;                 \
  template class machine::MachineLayer<__VA_ARGS__>;            \
  template class machine::State<__VA_ARGS__>;                   \
  template class machine::Transition<__VA_ARGS__>;              \
  template class machine::PoseNode<__VA_ARGS__>;                \
  template class machine::LogicNode<__VA_ARGS__>;               \
  TORVU_REFLECT_TABLE_HOME(machine::LayerMask<__VA_ARGS__>)       \
  TORVU_REFLECT_TABLE_HOME(machine::MachineLayer<__VA_ARGS__>)    \
  TORVU_REFLECT_TABLE_HOME(machine::Machine<__VA_ARGS__>)
