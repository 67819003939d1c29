// A saved UI scene that slides a button while the pointer is over it: an event provider above
// the button sets the state machine's "Hover" rule, the machine cross-fades the player's two
// poses, and the button's frames are drawn through the renderer's UI pass.
#include <gtest/gtest.h>

#include "client/ui/ui_draw_list.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/ui_renderer.hpp"
#include "torvu-material/material.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-ui/absm/event_provider.hpp"
#include "torvu-ui/absm/state_machine.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/canvas.hpp"
#include "torvu-ui/constructor.hpp"
#include "torvu-ui/loader.hpp"
#include "torvu-ui/user_interface.hpp"
#include "ui/ui_render_support.hpp"

namespace varlen::client::ui_animation_test {
namespace {

using namespace torvu;
using H = Handle<UiNode>;

constexpr u32 kWidth = 320;
constexpr u32 kHeight = 160;
constexpr glm::vec2 kIdle{40.0f, 40.0f};
constexpr glm::vec2 kHover{80.0f, 40.0f};
constexpr f32 kStep = 0.05f;  // five steps make one transition

UiAnimation holding(std::string_view name, H node, glm::vec2 at) {
  UiAnimation animation;
  animation.set_name(name);
  animation.set_time_slice({0.0f, 1.0f});
  TrackDataContainer frames(TrackValueKind::Vector2);
  frames.set_curve(0, Curve({CurveKey(0.0f, at.x, CurveKeyKind::constant())}));
  frames.set_curve(1, Curve({CurveKey(0.0f, at.y, CurveKeyKind::constant())}));
  animation.add_track_with_binding(TrackBinding<H>(node), Track(std::move(frames), ValueBinding::position()));
  return animation;
}

struct Built {
  H button, provider, player, absm;
};

// Button (under a canvas, under the provider), player and machine; the provider's rules set
// "Hover" as the pointer comes and goes.
Built build_scene(UserInterface& ui) {
  BuildContext ctx(ui);
  Built b;
  b.button =
      ButtonBuilder(WidgetBuilder().with_width(160.0f).with_height(48.0f).with_desired_local_position(kIdle))
          .with_text("Play")
          .build(ctx);
  const H canvas = CanvasBuilder(WidgetBuilder().with_child(b.button)).build(ctx);

  UiAnimationContainer animations;
  const auto idle_pose = animations.add(holding("Idle", b.button, kIdle));
  const auto hover_pose = animations.add(holding("Hover", b.button, kHover));
  b.player = ui::AnimationPlayerBuilder(WidgetBuilder().with_name("Player"))
                 .with_animations(std::move(animations))
                 .build(ctx);

  UiMachine machine = ui::empty_machine();
  machine.parameters_mut().add("Hover", machine::Parameter::rule(false));
  UiMachineLayer& layer = machine.layers_mut().emplace_back();
  const auto idle =
      layer.add_state(UiState("Idle", layer.add_node(UiPoseNode::make_play_animation(idle_pose))));
  const auto hover =
      layer.add_state(UiState("Hover", layer.add_node(UiPoseNode::make_play_animation(hover_pose))));
  layer.add_transition(UiTransition("Idle->Hover", idle, hover, 0.25f, "Hover"));
  UiTransition back("Hover->Idle", hover, idle, 0.25f, "Hover");
  back.condition = machine::LogicNode<H>::not_(machine::LogicNode<H>::parameter("Hover"));
  layer.add_transition(std::move(back));
  b.absm = ui::AnimationBlendingStateMachineBuilder(WidgetBuilder().with_name("Machine"))
               .with_machine(std::move(machine))
               .with_animation_player(b.player)
               .build(ctx);

  b.provider =
      ui::AbsmEventProviderBuilder(WidgetBuilder().with_width(kWidth).with_height(kHeight).with_child(canvas))
          .with_actions({{ui::EventKind::MouseEnter{}, "Hover", machine::Parameter::rule(true)},
                         {ui::EventKind::MouseLeave{}, "Hover", machine::Parameter::rule(false)}})
          .with_absm(b.absm)
          .build(ctx);
  return b;
}

void step(UserInterface& ui, f32 dt) {
  ui.update(ui.screen_size, dt);
  while (ui.poll_message()) {
  }
}

class UiAnimationScene : public torvu::test::GlTest {
 protected:
  // The frame as the renderer draws it, also written to `<name>.png`.
  std::vector<u8> picture(UserInterface& ui, const std::string& name) {
    step(ui, 0.0f);  // lays out what the last step wrote
    UiDrawList list;
    fill_ui_draw_list(ui.render_data(), list);
    std::vector<u8> rgba = test::render_ui_frame(server, list, kWidth, kHeight);
    EXPECT_FALSE(rgba.empty());
    if (!rgba.empty()) {
      EXPECT_TRUE(test::write_frame_png(rgba, kWidth, kHeight, name));
    }
    return rgba;
  }
};

bool lit(const std::vector<u8>& rgba, u32 x, u32 y) {
  const u8* p = &rgba[(usize{y} * kWidth + x) * 4];
  return p[0] > 16 || p[1] > 16 || p[2] > 16;
}

TEST_F(UiAnimationScene, HoveringSlidesTheButtonAlongTheBlendAndLeavingBringsItBack) {
  UserInterface saved(glm::vec2(kWidth, kHeight));
  const Built b = build_scene(saved);
  const std::string text = saved.save_to_string();
  ASSERT_FALSE(text.empty());

  UserInterface ui(glm::vec2(kWidth, kHeight));
  auto reader = Visitor::load_from_memory(text);
  ASSERT_TRUE(reader.has_value());
  // What the engine's loaders register: the UI's resources and the animations' track lists.
  auto manager =
      std::make_shared<ResourceManager>(std::make_shared<FsResourceIo>(), std::make_shared<TaskPool>(1));
  auto constructors = std::make_shared<WidgetConstructorContainer>(new_widget_constructor_container());
  manager->add_constructor<Material>();
  manager->add_constructor<AnimationTracksData>();
  register_ui_resources(*manager, constructors, std::make_shared<DynTypeConstructorContainer>());
  reader->blackboard().register_object(manager);
  reader->blackboard().register_object(constructors);
  const auto read = ui.visit("Ui", *reader);
  ASSERT_TRUE(read) << read.error().to_string();
  ui.resolve();  // as the loader does: widgets read from a file join the layout channel
  ASSERT_NE(ui.try_get_of<ui::AbsmEventProvider>(b.provider), nullptr);
  const auto x = [&] { return ui.node(b.button).widget().desired_local_position.get().x; };

  for (int i = 0; i < 3; ++i) step(ui, kStep);
  EXPECT_EQ(x(), kIdle.x);
  const std::vector<u8> idle = picture(ui, "ui_animation_idle");

  // Onto the button: each step blends by the factor the one before reached.
  ui.process_os_event(UiInputEvent::CursorMoved{{150.0f, 64.0f}});
  while (ui.poll_message()) {
  }
  std::vector<f32> xs;
  for (int i = 0; i < 7; ++i) {
    step(ui, kStep);
    xs.push_back(x());
  }
  for (usize i = 0; i < 5; ++i)
    EXPECT_NEAR(xs[i], kIdle.x + (kHover.x - kIdle.x) * 0.2f * static_cast<f32>(i), 1e-3) << i;
  EXPECT_EQ(xs[5], kHover.x);
  EXPECT_EQ(xs[6], kHover.x);
  const std::vector<u8> hover = picture(ui, "ui_animation_hover");

  // The button's left edge moved from 40 to 80: the strip between lit only in the first frame,
  // the strip past its old right edge only in the last.
  if (!idle.empty() && !hover.empty()) {
    EXPECT_TRUE(lit(idle, 60, 64));
    EXPECT_FALSE(lit(hover, 60, 64));
    EXPECT_FALSE(lit(idle, 220, 64));
    EXPECT_TRUE(lit(hover, 220, 64));
  }

  // Off it again: back along the same blend.
  ui.process_os_event(UiInputEvent::CursorMoved{{300.0f, 150.0f}});
  while (ui.poll_message()) {
  }
  for (int i = 0; i < 7; ++i) step(ui, kStep);
  EXPECT_EQ(x(), kIdle.x);
}

}  // namespace
}  // namespace varlen::client::ui_animation_test
