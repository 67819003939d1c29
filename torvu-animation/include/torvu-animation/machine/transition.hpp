#pragma once

// A directed, timed edge of a layer's state graph, guarded by a condition.
#include <cmath>
#include <limits>
#include <string>

#include "torvu-animation/machine/condition.hpp"

namespace torvu::machine {

template <class H>
class State;

template <class H>
class Transition {
 public:
  std::string name;
  // Seconds of the blend from source to destination.
  f32 transition_time = 0.0f;
  // Seconds spent in the running transition; not saved.
  f32 elapsed_time = 0.0f;
  Handle<State<H>> source;
  Handle<State<H>> dest;
  LogicNode<H> condition;
  // The destination's share of the running blend.
  f32 blend_factor = 0.0f;

  Transition() = default;
  // Guarded by the Rule parameter named `rule`.
  Transition(std::string name, Handle<State<H>> source, Handle<State<H>> dest, f32 transition_time,
             std::string rule)
      : name(std::move(name)),
        transition_time(transition_time),
        source(source),
        dest(dest),
        condition(LogicNode<H>::parameter(std::move(rule))) {}

  // Whether the transition may start from `active`: it leaves that state for another one and
  // its condition holds.
  bool can_start_from(Handle<State<H>> active, const ParameterContainer& parameters,
                      const AnimationContainer<H>& animations) const {
    return source == active && dest != active && condition.calculate_value(parameters, animations);
  }

  // One step of the running transition; true when it has finished (its timer and factor then
  // read 0). A time of 0 or less, or NaN (a broken file), counts as 0 and finishes in the first
  // step: a NaN time would never finish and blend by NaN every step.
  bool advance(f32 dt) {
    const f32 time = transition_time > 0.0f ? transition_time : 0.0f;
    elapsed_time += dt;
    if (!(elapsed_time <= time)) elapsed_time = time;
    blend_factor = elapsed_time / time;
    if (std::fabs(time - elapsed_time) <= std::numeric_limits<f32>::epsilon()) {
      elapsed_time = 0.0f;
      blend_factor = 0.0f;
      return true;
    }
    return false;
  }

  friend bool operator==(const Transition& a, const Transition& b) {
    return a.name == b.name && a.transition_time == b.transition_time && a.source == b.source &&
           a.dest == b.dest && a.condition == b.condition && a.blend_factor == b.blend_factor;
  }

  // Region `name` with "Name", "TransitionTime", "Source", "Dest", "BlendFactor" and
  // "Condition"; an older file without a readable "Condition" gives "Invert" and "Rule".
  VisitResult visit(std::string_view region_name, Visitor& visitor) {
    auto region = visitor.enter_region(region_name);
    if (!region) return std::unexpected(std::move(region).error());
    TORVU_VISIT_TRY(torvu::visit("Name", name, visitor));
    TORVU_VISIT_TRY(torvu::visit("TransitionTime", transition_time, visitor));
    TORVU_VISIT_TRY(torvu::visit("Source", source, visitor));
    TORVU_VISIT_TRY(torvu::visit("Dest", dest, visitor));
    TORVU_VISIT_TRY(torvu::visit("BlendFactor", blend_factor, visitor));
    if (!visitor.is_reading()) return condition.visit("Condition", visitor);
    if (condition.visit("Condition", visitor)) return {};
    bool invert = false;
    std::string rule;
    TORVU_VISIT_TRY(torvu::visit("Invert", invert, visitor));
    TORVU_VISIT_TRY(torvu::visit("Rule", rule, visitor));
    condition = invert ? LogicNode<H>::not_(LogicNode<H>::parameter(std::move(rule)))
                       : LogicNode<H>::parameter(std::move(rule));
    return {};
  }

};

}  // namespace torvu::machine
