#pragma once

// The animation player widget: keyframe animations whose tracks are bound to widgets, played
// once per UI update and written into the widgets they name, and the writing of a pose into the
// widgets of a user interface that the state machine widget shares. It draws nothing.
//
//   UiAnimation slide;
//   slide.set_time_slice({0.0f, 1.0f});
//   slide.add_track_with_binding(TrackBinding<Handle<UiNode>>(button), position_track);
//   UiAnimationContainer animations;
//   animations.add(std::move(slide));
//   ui::AnimationPlayerBuilder(WidgetBuilder()).with_animations(std::move(animations)).build(ctx);
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>

#include "torvu-animation/animation.hpp"
#include "torvu-core/log.hpp"
#include "torvu-ui/control.hpp"

namespace torvu {

using UiAnimation = Animation<Handle<UiNode>>;
using UiAnimationContainer = AnimationContainer<Handle<UiNode>>;
using UiAnimationPose = AnimationPose<Handle<UiNode>>;

// Made once, with their tables, in the library (animation/instances.cpp).
TORVU_EXTERN_ANIMATIONS(Handle<UiNode>)

namespace ui {

// The failures of a widget that applies a pose every frame: each distinct line (its text, the
// node and the binding it is about) is written to the log once, so that one broken track of a
// saved scene does not log sixty lines a second for ever.
class PoseLog {
 public:
  // Logs `text` unless this log has written it for the same node and binding already.
  void write(LogLevel level, std::string_view text, Handle<UiNode> node, const ValueBinding* binding);
  usize len() const { return seen_.size(); }

 private:
  std::unordered_set<std::string> seen_;
};

// Writes `pose` into the widgets of `ui`: every live node named has its layout invalidated and
// gets its values (a `Vector2` position into `desired_local_position`, a property through the
// widget's whole reflection). The empty handle is an error; a handle of no live node (the
// updating widget's own among them) is skipped in silence; scale and rotation are not applied to
// widgets. Failures go to `log`, or straight to the log when it is null.
void apply_animation_pose(const UiAnimationPose& pose, UserInterface& ui, PoseLog* log = nullptr);

// The player's requests, naming an animation by its name (the first in pool order that has it).
struct AnimationPlayerMessage {
  struct SetEnabled {
    std::string animation;
    bool enabled = false;
    friend bool operator==(const SetEnabled&, const SetEnabled&) = default;
  };
  struct Rewind {
    std::string animation;
    friend bool operator==(const Rewind&, const Rewind&) = default;
  };
  struct SetTimePosition {
    std::string animation;
    f32 time = 0.0f;
    friend bool operator==(const SetTimePosition&, const SetTimePosition&) = default;
  };
  std::variant<SetEnabled, Rewind, SetTimePosition> value;

  template <class C>
  requires(!std::is_same_v<std::remove_cvref_t<C>, AnimationPlayerMessage>) AnimationPlayerMessage(C c)
      : value(std::move(c)) {}  // NOLINT: each case is a message

  friend bool operator==(const AnimationPlayerMessage&, const AnimationPlayerMessage&) = default;
  // "SetTimePosition { animation: \"Walk\", time: 0.5 }".
  std::string debug() const;
};

class AnimationPlayer final : public ControlOf<AnimationPlayer> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::animation::AnimationPlayer");

  Widget widget;
  InheritableVariable<UiAnimationContainer> animations;
  // Off: nothing plays by itself (a state machine drives the animations).
  bool auto_apply = true;

  AnimationPlayer() = default;
  explicit AnimationPlayer(Widget base) : widget(std::move(base)) {}

  // With `auto_apply`: each enabled animation in pool order is ticked and its pose applied before
  // the next one, so the later one wins a property both drive.
  void update(f32 dt, UserInterface& ui) override;
  // Acts on every player message routed through it, whatever its destination and direction.
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  // Itself, the inheritable container and `auto_apply`.
  std::optional<AnyRef> query_component_ref(TypeId type) const override;
  std::optional<AnyMut> query_component_mut(TypeId type) override;
  // "Widget", "Animations" (inheritable) and "AutoApply".
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  // Group "Animation", variant "Animation Player".
  static WidgetConstructor constructor();

  const PoseLog& pose_log() const { return pose_log_; }

  TORVU_REFLECT(
      AnimationPlayer, "torvu_ui::animation::AnimationPlayer", "torvu-ui",
      reflect_doc(" Animation player is a node that contains multiple animations. It updates and plays all "
                  "the animations. The node could be a source of animations for animation blending state "
                  "machines. To learn more about animations, see [`Animation`] docs."),
      TORVU_FIELD(widget).display_name("Widget"), TORVU_FIELD(animations).display_name("Animations"),
      TORVU_FIELD(auto_apply).display_name("Auto Apply"))

 private:
  PoseLog pose_log_;
};

// Builds a player that updates every frame: no animations, `auto_apply` on.
class AnimationPlayerBuilder {
 public:
  explicit AnimationPlayerBuilder(WidgetBuilder widget_builder)
      : widget_builder_(std::move(widget_builder)) {}
  AnimationPlayerBuilder&& with_animations(UiAnimationContainer animations) && {
    animations_ = std::move(animations);
    return std::move(*this);
  }
  AnimationPlayerBuilder&& with_auto_apply(bool auto_apply) && {
    auto_apply_ = auto_apply;
    return std::move(*this);
  }
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  UiAnimationContainer animations_;
  bool auto_apply_ = true;
};

}  // namespace ui

TORVU_EXTERN_WIDGET(ui::AnimationPlayer)

}  // namespace torvu
