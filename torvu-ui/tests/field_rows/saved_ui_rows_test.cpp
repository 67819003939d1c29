// End to end: an interface holding one widget of every registered type, each made by its
// builder, and an animation player whose track drives a numeric field's "value" by path, saved
// in a temporary folder and loaded back by the resource manager. Every loaded node answers the
// field table of the node that was saved, through the whole field-row harness, and the loaded
// player moves the loaded field's value.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "animation/ui_animation_test_support.hpp"
#include "torvu-test/field_rows.hpp"
#include "torvu-texture/texture.hpp"
#include "torvu-ui/animation/player.hpp"
#include "torvu-ui/constructor.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/widget_identity.hpp"
#include "ui_scratch_folder.hpp"

namespace torvu::ui_saved_field_rows_test {
namespace {
using namespace field_rows;

// The loaded node the rows' factory copies (a factory takes no captures).
const UiNode* g_loaded = nullptr;
ReflectBox copy_of_loaded() {
  std::optional<ReflectBox> copy = g_loaded->object().reflect().try_clone_box();
  EXPECT_TRUE(copy.has_value());
  return copy ? std::move(*copy) : make_reflect_box(0);
}

// Fields that are written through a setter instead of an inheritable variable's own set.
struct SetterField {
  std::string_view type;
  std::string_view field;
};
constexpr SetterField kSetterFields[] = {{"torvu_ui::nine_patch::NinePatch", "texture"}};

// The row of `saved`: its field names in order, each field's type text and descriptor flags,
// inheritable where the saved node's field is an inheritable variable. Texts live in `texts`.
TypeRow row_of(const UiNode& saved, std::deque<std::string>& texts) {
  const ReflectRef value = saved.object().reflect();
  TypeRow row{texts.emplace_back(value.type_name()), &copy_of_loaded, {}};
  row.pin_display_names = false;
  row.pin_limits = false;
  value.fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& f : fields) {
      FieldRow field{texts.emplace_back(f.name())};
      field.read_only = f.descriptor->read_only;
      field.fixed_collection = f.descriptor->fixed_collection;
      row.fields.push_back(field);
    }
  });
  for (FieldRow& field : row.fields) {
    value.field(field.name, [&](std::optional<ReflectRef> f) {
      if (f) field.type = texts.emplace_back(f->type_name());
    });
    if (flags_of(value, field.name)) field.kind = kInheritable;
    for (const SetterField& setter : kSetterFields) {
      if (setter.type == row.type && setter.field == field.name) field = handing_back_unit({field.name, kSetter});
    }
  }
  return row;
}

// Whether every node of `ui` is of a type the registry holds, so that it can be read back.
bool all_registered(const UserInterface& ui) {
  for (u32 index = 0; index < ui.nodes().record_count(); ++index) {
    const Handle<UiNode> node = ui.nodes().handle_from_index(index);
    if (node.is_some() && !find_widget_identity(ui.node(node).object().reflect().type_name())->registered) return false;
  }
  return true;
}

// One widget of each registered type from its builder; the numeric f32 field's handle. A widget
// whose builder makes a part of a type the registry does not hold could not be read back: it is
// left out and its type listed in `unreadable`.
Handle<UiNode> build_every_registered_widget(UserInterface& ui, std::vector<std::string>& unreadable) {
  Handle<UiNode> number;
  WidgetConstructorContainer constructors = new_widget_constructor_container();
  const auto view = constructors.map();
  for (auto& [uuid, entry] : *view) {
    if (entry.variants.empty()) continue;
    const auto make = [&](UserInterface& into) {
      VariantResult<UiNode> made = entry.variants.front().constructor(into);
      return made.is_handle() ? *made.as_handle() : into.add_node(std::move(made).into_owned());
    };
    UserInterface alone(ui.screen_size);
    const Handle<UiNode> probe = make(alone);
    if (!all_registered(alone)) {
      unreadable.emplace_back(alone.node(probe).object().reflect().type_name());
      continue;
    }
    const Handle<UiNode> handle = make(ui);
    if (uuid == Uuid(NumericUpDown<f32>::kTypeUuid)) number = handle;
  }
  std::sort(unreadable.begin(), unreadable.end());
  return number;
}

// Drives the field's "value" from 0 at 0 s to 10 at 1 s.
Handle<UiNode> add_player(UserInterface& ui, Handle<UiNode> number) {
  UiAnimation animation = ui_animation_test::animation_named("Count");
  animation.looped = false;
  animation.add_track_with_binding(
      TrackBinding<Handle<UiNode>>(number),
      ui_animation_test::track_of(TrackValueKind::Real, ValueBinding::property("value", ValueType::F32),
                                  {{{0.0f, 0.0f}, {1.0f, 10.0f}}}));
  UiAnimationContainer animations;
  animations.add(std::move(animation));
  return ui::AnimationPlayerBuilder(WidgetBuilder().with_name("Player"))
      .with_animations(std::move(animations))
      .with_auto_apply(true)
      .build(BuildContext(ui));
}

class SavedUiFieldRows : public ui_test::UiScratchFolder {};

TEST_F(SavedUiFieldRows, EveryLoadedNodeAnswersItsSavedTableAndTheLoadedPlayerMovesAValue) {
  UserInterface built(glm::vec2(800.0f, 600.0f));
  std::vector<std::string> unreadable;
  const Handle<UiNode> number = build_every_registered_widget(built, unreadable);
  // Every part a builder makes is registered, so every widget reads back: a window with its
  // navigation layer, the file browser with its item menu, the gradient editor with its canvas.
  EXPECT_EQ(unreadable, std::vector<std::string>{});
  ASSERT_TRUE(built.try_get_of<NumericUpDown<f32>>(number));
  const Handle<UiNode> player = add_player(built, number);
  ASSERT_TRUE(built.save_to_file("data/every_widget.ui"));

  // What the engine registers at start-up: embedded icons, the animations' shared tracks.
  manager().add_constructor<Texture>();
  manager().add_constructor<AnimationTracksData>();
  const auto loaded = wait_bounded(manager().request<UserInterface>("data/every_widget.ui"));
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  UserInterface& read = loaded->data_ref().get_mut();

  // Node for node, the pool as saved.
  ASSERT_EQ(read.nodes().record_count(), built.nodes().record_count());
  std::deque<std::string> texts;
  std::unordered_map<std::string, usize> checked;
  const bool failed_before = HasFailure();
  for (u32 index = 0; index < built.nodes().record_count(); ++index) {
    const Handle<UiNode> node = built.nodes().handle_from_index(index);
    if (node.is_none()) continue;
    ASSERT_EQ(read.nodes().handle_from_index(index), node);
    const TypeRow row = row_of(built.node(node), texts);
    ASSERT_EQ(read.node(node).object().reflect().type_name(), row.type);
    g_loaded = &read.node(node);
    check_row(row);
    ++checked[std::string(row.type)];
    if (!failed_before && HasFailure()) break;  // one node's report is enough to read
  }
  g_loaded = nullptr;
  EXPECT_GT(checked.size(), 110u);

  // The loaded player drives the loaded field by path.
  ASSERT_TRUE(read.try_get_of<ui::AnimationPlayer>(player));
  const NumericUpDown<f32>& field = *read.try_get_of<NumericUpDown<f32>>(number);
  // Each frame applies the pose sampled where the animation stood when the frame began.
  const auto frame = [&](f32 dt) {
    read.update(read.screen_size, dt);
    ui_test::drain(read);
    return field.value.get();
  };
  EXPECT_EQ(frame(0.5f), 0.0f);
  EXPECT_FLOAT_EQ(frame(0.25f), 5.0f);
  EXPECT_FLOAT_EQ(frame(0.0f), 7.5f);
}

}  // namespace
}  // namespace torvu::ui_saved_field_rows_test
