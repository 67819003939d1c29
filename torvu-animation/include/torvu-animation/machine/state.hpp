#pragma once

// States of a layer's state graph: a named pose source (the root of a pose-node tree) with the
// actions run on animations when a transition leaves or enters it.
#include <string>
#include <variant>
#include <vector>

#include "torvu-animation/machine/node.hpp"

namespace torvu::machine {

namespace state_detail {
// A uniform draw from 0 to count - 1 with the calling thread's generator; count > 0.
usize random_index(usize count);
}  // namespace state_detail

template <class H>
class StateAction {
 public:
  struct None {
    friend bool operator==(const None&, const None&) = default;
  };
  struct RewindAnimation {
    Handle<Animation<H>> animation;
    friend bool operator==(const RewindAnimation&, const RewindAnimation&) = default;
  };
  struct EnableAnimation {
    Handle<Animation<H>> animation;
    friend bool operator==(const EnableAnimation&, const EnableAnimation&) = default;
  };
  struct DisableAnimation {
    Handle<Animation<H>> animation;
    friend bool operator==(const DisableAnimation&, const DisableAnimation&) = default;
  };
  struct EnableRandomAnimation {
    std::vector<Handle<Animation<H>>> animations;
    friend bool operator==(const EnableRandomAnimation&, const EnableRandomAnimation&) = default;
  };
  using Cases = std::variant<None, RewindAnimation, EnableAnimation, DisableAnimation, EnableRandomAnimation>;

  StateAction() = default;
  StateAction(Cases cases) : cases_(std::move(cases)) {}  // NOLINT(google-explicit-constructor)

  u32 id() const { return static_cast<u32>(cases_.index()); }
  const Cases& cases() const { return cases_; }

  // Performs the action; animations that are gone are skipped.
  void apply(AnimationContainer<H>& animations) const {
    std::visit(
        [&](const auto& c) {
          using C = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<C, RewindAnimation>) {
            if (Animation<H>* a = animations.get_mut(c.animation)) a->set_time_position(a->time_slice.start);
          } else if constexpr (std::is_same_v<C, EnableAnimation>) {
            if (Animation<H>* a = animations.get_mut(c.animation)) a->set_enabled(true);
          } else if constexpr (std::is_same_v<C, DisableAnimation>) {
            if (Animation<H>* a = animations.get_mut(c.animation)) a->set_enabled(false);
          } else if constexpr (std::is_same_v<C, EnableRandomAnimation>) {
            if (c.animations.empty()) return;
            const usize at = state_detail::random_index(c.animations.size());
            if (Animation<H>* a = animations.get_mut(c.animations[at])) a->set_enabled(true);
          }
        },
        cases_);
  }

  friend bool operator==(const StateAction&, const StateAction&) = default;

  // The action's region: "Id", then the handle or the handle list as "0"; an "Id" above 4 fails
  // with "Unknown ID for type `StateAction`: `{}`".
  VisitResult visit(std::string_view name, Visitor& visitor) {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    u32 id_value = id();
    TORVU_VISIT_TRY(torvu::visit("Id", id_value, visitor));
    if (visitor.is_reading()) {
      switch (id_value) {
        case 0:
          cases_ = None{};
          break;
        case 1:
          cases_ = RewindAnimation{};
          break;
        case 2:
          cases_ = EnableAnimation{};
          break;
        case 3:
          cases_ = DisableAnimation{};
          break;
        case 4:
          cases_ = EnableRandomAnimation{};
          break;
        default:
          return std::unexpected(VisitError::user(fmt::format("Unknown ID for type `StateAction`: `{}`", id_value)));
      }
    }
    return std::visit(
        [&](auto& c) -> VisitResult {
          using C = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<C, None>) {
            return {};
          } else if constexpr (std::is_same_v<C, EnableRandomAnimation>) {
            return torvu::visit("0", c.animations, visitor);
          } else {
            return torvu::visit("0", c.animation, visitor);
          }
        },
        cases_);
  }

 private:
  Cases cases_;
};

// The list element of a state's actions; saved as region "0" around the action.
template <class H>
struct StateActionWrapper {
  StateAction<H> action;

  friend bool operator==(const StateActionWrapper&, const StateActionWrapper&) = default;
  void apply(AnimationContainer<H>& animations) const { action.apply(animations); }
  VisitResult visit(std::string_view name, Visitor& visitor) {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    return action.visit("0", visitor);
  }
};

template <class H>
class State {
 public:
  glm::vec2 position{0.0f};
  std::string name;
  std::vector<StateActionWrapper<H>> on_enter_actions;
  std::vector<StateActionWrapper<H>> on_leave_actions;
  Handle<PoseNode<H>> root;

  State() = default;
  State(std::string name, Handle<PoseNode<H>> root) : name(std::move(name)), root(root) {}

  // The output of the root node as its last evaluation left it; null when the root names no
  // live node of `nodes`.
  const AnimationPose<H>* pose(const Pool<PoseNode<H>>& nodes) const {
    auto node = nodes.try_borrow(root);
    return node ? &(*node)->pose() : nullptr;
  }

  friend bool operator==(const State&, const State&) = default;

  // Region `name` with "Position", "Name", "OnEnterActions", "OnLeaveActions" and "Root". The
  // action lists may be missing or end early in a stored state: what was read of them stays.
  VisitResult visit(std::string_view region_name, Visitor& visitor) {
    auto region = visitor.enter_region(region_name);
    if (!region) return std::unexpected(std::move(region).error());
    TORVU_VISIT_TRY(torvu::visit("Position", position, visitor));
    TORVU_VISIT_TRY(torvu::visit("Name", name, visitor));
    if (visitor.is_reading()) {
      read_actions("OnEnterActions", on_enter_actions, visitor);
      read_actions("OnLeaveActions", on_leave_actions, visitor);
    } else {
      TORVU_VISIT_TRY(torvu::visit("OnEnterActions", on_enter_actions, visitor));
      TORVU_VISIT_TRY(torvu::visit("OnLeaveActions", on_leave_actions, visitor));
    }
    return torvu::visit("Root", root, visitor);
  }

 private:
  // Item by item, so that a broken item ends the list with the items before it.
  static void read_actions(std::string_view name, std::vector<StateActionWrapper<H>>& actions, Visitor& visitor) {
    auto region = visitor.enter_region(name);
    if (!region) return;
    u32 length = 0;
    if (!torvu::visit("Length", length, visitor)) return;
    actions.clear();
    for (u32 i = 0; i < length; ++i) {
      StateActionWrapper<H> item;
      if (!item.visit(fmt::format("Item{}", i), visitor)) return;
      actions.push_back(std::move(item));
    }
  }
};

}  // namespace torvu::machine
