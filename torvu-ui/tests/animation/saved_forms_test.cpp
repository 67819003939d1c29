// The animation widgets as saved UI scenes hold them, as the widget registry makes them, and
// as their reflection describes them.
#include <gtest/gtest.h>

#include "ui_animation_test_support.hpp"

namespace torvu::ui_animation_test {
namespace {

using machine::Parameter;
using ui::EventKind;

// A UI with a player (one animation), a machine widget (one layer, two states, a transition)
// and a provider (an action of every payload kind).
struct Scene {
  UserInterface ui{glm::vec2(640.0f, 480.0f)};
  // These handles are used to look up widgets in the interface read back from text as well as in
  // this one, so a round trip must keep both the index and the generation of a node.
  H target, player, absm, provider;

  // The order follows the references: the animations bind to the target, the machine stores the
  // player's handle and the provider stores the machine's. Building a widget before the one it
  // names would save an empty handle.
  Scene() {
    BuildContext ctx(ui);
    target = CanvasBuilder(WidgetBuilder()).build(ctx);
    UiAnimationContainer animations;
    // Handles are taken while the container is still local. They stay good after the container
    // moves into the player, and the machine's pose nodes below refer to the animations by them.
    const auto rest = animations.add(holding("Rest", {{target, glm::vec2(1.0f, 2.0f)}}));
    const auto lift = animations.add(sliding("Lift", target, glm::vec2(0.0f), glm::vec2(4.0f), 0.5f));
    player = ui::AnimationPlayerBuilder(WidgetBuilder().with_name("Player"))
                 .with_animations(std::move(animations))
                 .build(ctx);
    UiMachine machine = ui::empty_machine();
    // The transition below finds this rule by name, so the two "Hover" strings must match. The
    // state that is also called "Hover" plays no part in that lookup.
    machine.parameters_mut().add("Hover", Parameter::rule(false));
    UiMachineLayer& layer = machine.layers_mut().emplace_back();
    // The inner add_node runs first and yields the handle the state keeps as its root pose. The
    // node and the state must belong to the same layer, since such a handle means something only
    // in the pool it came from.
    const auto idle = layer.add_state(UiState("Idle", layer.add_node(UiPoseNode::make_play_animation(rest))));
    const auto hover =
        layer.add_state(UiState("Hover", layer.add_node(UiPoseNode::make_play_animation(lift))));
    // A quarter of a second from idle to hover, started by the rule named in the last argument.
    layer.add_transition(UiTransition("Idle->Hover", idle, hover, 0.25f, "Hover"));
    absm = ui::AnimationBlendingStateMachineBuilder(WidgetBuilder().with_name("Machine"))
               .with_machine(std::move(machine))
               .with_animation_player(player)
               .build(ctx);
    // The five actions cover the payload shapes an event kind can have here: a mouse button, one
    // of them carrying a number of its own, a key, and nothing. The values cover weight, rule,
    // index and sampling point, so saving has to write a different variant for nearly every entry.
    provider = ui::AbsmEventProviderBuilder(WidgetBuilder().with_name("Provider"))
                   .with_actions({{EventKind::MouseDown{MouseButton::other(9)}, "A", Parameter::weight(0.5f)},
                                  {EventKind::MouseUp{MouseButton::right()}, "B", Parameter::rule(true)},
                                  {EventKind::KeyDown{KeyCode::KeyF}, "C", Parameter::index(2)},
                                  {EventKind::KeyUp{KeyCode::Delete}, "D",
                                   Parameter::sampling_point(glm::vec2(1.0f, 2.0f))},
                                  {EventKind::DoubleTap{}, "E", Parameter::rule(false)}})
                   .with_absm(absm)
                   .build(ctx);
  }
};

// A reader with the widget registry and a resource manager that knows the animations' track
// lists (as the engine's loaders register them).
Visitor reader_of_text(const std::string& text) {
  auto reader = Visitor::load_from_memory(text);
  EXPECT_TRUE(reader.has_value());
  std::shared_ptr<ResourceManager> manager = ui_test::make_manager();
  manager->add_constructor<AnimationTracksData>();
  // Both objects must be on the blackboard before the caller visits anything, because the visit
  // gets nothing but the reader to find them through.
  reader->blackboard().register_object(manager);
  reader->blackboard().register_object(
      std::make_shared<WidgetConstructorContainer>(new_widget_constructor_container()));
  return std::move(*reader);
}

// Saves the scene, reads it into a second interface and compares the two by handle and by value.
// Writing the copy once more then covers what no comparison here reaches.
TEST(UiAnimationSavedForms, AUiSceneReadsBackWithItsAnimationWidgets) {
  Scene source;
  const std::string text = source.ui.save_to_string();
  ASSERT_FALSE(text.empty());
  // The ids are spelled out and not taken from kTypeUuid. A changed id would still let writing and
  // reading agree with each other, but it would fail here.
  for (const std::string_view uuid :
       {"44d1c94e-354f-4f9a-b918-9d31c28aa16a", "4b08c753-2a10-41e3-8fb2-4fd0517e86bc",
        "15f306b8-3bb8-4b35-87bd-6e9e5d748455"})
    EXPECT_NE(text.find(uuid), std::string::npos) << uuid;

  // Starts at another size than the source's 640 by 480, so a size held in the text has to come
  // from the read and not from the constructor.
  UserInterface read(glm::vec2(10.0f));
  Visitor reader = reader_of_text(text);
  // The region name has to be the one save_to_string writes at the top of the text.
  const auto result = read.visit("Ui", reader);
  ASSERT_TRUE(result) << result.error().to_string();
  // The source's handles are used on the copy without any mapping. This works only because the
  // pool comes back with the same indices and generations.
  const auto* player = read.try_get_of<ui::AnimationPlayer>(source.player);
  const auto* absm = read.try_get_of<ui::AnimationBlendingStateMachine>(source.absm);
  const auto* provider = read.try_get_of<ui::AbsmEventProvider>(source.provider);
  ASSERT_TRUE(player && absm && provider);
  // Animations compare their track lists by identity: the text written again tells the rest.
  EXPECT_EQ(player->animations.get().len(), 2u);
  EXPECT_TRUE(player->auto_apply);
  // A player made by the registry's plain constructor has this flag off, as
  // RegistryDefaultsAndVariants checks, so finding it on cannot come from construction by default.
  EXPECT_TRUE(player->widget.need_update);
  // The machine compares by value, with its parameters, layers, states and transition, so the copy
  // can be held against the source directly.
  EXPECT_EQ(absm->machine.get(),
            source.ui.try_get_of<ui::AnimationBlendingStateMachine>(source.absm)->machine.get());
  EXPECT_EQ(absm->animation_player.get(), source.player);
  EXPECT_EQ(provider->actions.get(),
            source.ui.try_get_of<ui::AbsmEventProvider>(source.provider)->actions.get());
  EXPECT_EQ(provider->absm.get(), source.absm);
  // Text equality also covers the tracks and curves of both animations, which the length check
  // above says nothing about.
  EXPECT_EQ(read.save_to_string(), text);
}

// The text form of a widget, without the base's region (the base's own business).
template <class W>
std::string saved_without_base(W widget) {
  // The widget comes in by value since visit needs one it may modify, and the callers pass
  // temporaries.
  Visitor writer;
  EXPECT_TRUE(widget.visit("W", writer));
  std::string text = writer.save_ascii_to_string();
  // Two tabs put the match directly under the W region. A deeper region of the same name would
  // have more tabs before it, though the search itself would settle for the first match.
  const usize at = text.find("\t\tWidget[");
  // The closing brace is looked for at the same indentation. Braces of nested regions have a third
  // tab after the line feed and so do not match. If the start was not found, a search from npos
  // finds nothing either.
  const usize end = text.find("\n\t\t}\n", at);
  // Without a base region the text is returned whole, so a failing comparison shows what was
  // really written.
  if (at == std::string::npos || end == std::string::npos) return text;
  // The end mark is five characters long: a line feed, two tabs, the brace and a line feed. Adding
  // 5 removes the closing line completely and leaves the next entry at the start of its own line.
  return text.erase(at, end + 5 - at);
}

// Pins the names, types and order of the saved entries. Plain fields stand in the brackets of
// their region, while an inheritable variable becomes a region with its flags and a nested Value.
TEST(UiAnimationSavedForms, DefaultWidgetsSaveTheirEntries) {
  EXPECT_EQ(saved_without_base(ui::AnimationPlayer()), R"(QXTN:0;
__ROOT__[]
{
	W[AutoApply<bool:true>]
	{
		Animations[Flags<u8:1>]
		{
			Value[]
			{
				Pool[]
				{
					Records[Length<u32:0>]{}
					FreeStack[Length<u32:0>]{}
				}
			}
		}
	}
}
)");
  // A handle that refers to nothing is still written, as index 0 and generation 0, and an empty
  // machine still writes both of its lists with length 0.
  EXPECT_EQ(saved_without_base(ui::AnimationBlendingStateMachine()), R"(QXTN:0;
__ROOT__[]
{
	W[]
	{
		Machine[Flags<u8:1>]
		{
			Value[]
			{
				Parameters[]
				{
					Parameters[Length<u32:0>]{}
				}
				Layers[Length<u32:0>]{}
			}
		}
		AnimationPlayer[Flags<u8:1>]
		{
			Value[Index<u32:0>Generation<u32:0>]{}
		}
	}
}
)");
  ui::AbsmEventProvider provider;
  // Edited through the silent accessor, the variable is saved with the same flags value, 1, as the
  // untouched defaults above.
  provider.actions.get_value_mut_silent().push_back(
      {EventKind::KeyDown{KeyCode::KeyF}, "Hover", Parameter::rule(true)});
  // No interface exists here. The handle is saved as its two numbers, index 3 and generation 2,
  // whether or not a node lives there.
  provider.absm.get_value_mut_silent() = H(3, 2);
  // A variant is saved as an Id and, if it has a payload, an entry named 0. Here kind 6 is KeyDown
  // and its payload holds key id 25 for KeyF, while parameter id 1 is a rule with the value true.
  EXPECT_EQ(saved_without_base(provider), R"(QXTN:0;
__ROOT__[]
{
	W[]
	{
		Actions[Flags<u8:1>]
		{
			Value[Length<u32:1>]
			{
				Item0[ParameterName<str:"Hover">]
				{
					Kind[Id<u32:6>]
					{
						0[Id<u32:25>]{}
					}
					ParameterValue[Id<u32:1>0<bool:true>]{}
				}
			}
		}
		Absm[Flags<u8:1>]
		{
			Value[Index<u32:3>Generation<u32:2>]{}
		}
	}
}
)");
}

// Covers two ways the registry makes a widget: by type id, which gives a loose node with default
// values, and through a named variant, which builds the widget inside an interface.
TEST(UiAnimationSavedForms, RegistryDefaultsAndVariants) {
  WidgetConstructorContainer registry = new_widget_constructor_container();
  const auto made = [&](Uuid uuid) { return registry.try_create(uuid); };
  {
    std::optional<UiNode> node = made(ui::AnimationPlayer::kTypeUuid);
    ASSERT_TRUE(node);
    const auto* player = node->cast<ui::AnimationPlayer>();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->animations.get().is_empty());
    EXPECT_EQ(player->animations.flags(), VariableFlags::MODIFIED);
    EXPECT_TRUE(player->auto_apply);
    // Off here but on for the player variant in the table below, so the two ways of making a
    // player differ in this flag.
    EXPECT_FALSE(player->widget.need_update);
  }
  {
    std::optional<UiNode> node = made(ui::AnimationBlendingStateMachine::kTypeUuid);
    ASSERT_TRUE(node);
    const auto* absm = node->cast<ui::AnimationBlendingStateMachine>();
    ASSERT_NE(absm, nullptr);
    EXPECT_TRUE(absm->machine.get().layers().empty());
    EXPECT_TRUE(absm->machine.get().parameters().definitions().empty());
    EXPECT_EQ(absm->machine.flags(), VariableFlags::MODIFIED);
    EXPECT_TRUE(absm->animation_player.get().is_none());
    EXPECT_EQ(absm->animation_player.flags(), VariableFlags::MODIFIED);
  }
  {
    std::optional<UiNode> node = made(ui::AbsmEventProvider::kTypeUuid);
    ASSERT_TRUE(node);
    const auto* provider = node->cast<ui::AbsmEventProvider>();
    ASSERT_NE(provider, nullptr);
    EXPECT_TRUE(provider->actions.get().empty());
    EXPECT_EQ(provider->actions.flags(), VariableFlags::MODIFIED);
    EXPECT_TRUE(provider->absm.get().is_none());
    EXPECT_EQ(provider->absm.flags(), VariableFlags::MODIFIED);
  }

  const struct {
    Uuid uuid;
    std::string_view name;
    // On for the player and the machine, off for the provider.
    bool need_update;
  } variants[] = {{ui::AnimationPlayer::kTypeUuid, "Animation Player", true},
                  {ui::AnimationBlendingStateMachine::kTypeUuid, "Animation Blending State Machine", true},
                  {ui::AbsmEventProvider::kTypeUuid, "Absm Event Provider", false}};
  for (const auto& v : variants) {
    // The variant's constructor adds its node to the interface it is given, so a new one for each
    // pass keeps the widgets apart.
    UserInterface ui(glm::vec2(100.0f));
    auto view = registry.map();
    const WidgetConstructor& entry = (*view)[v.uuid];
    EXPECT_EQ(entry.group, "Animation");
    ASSERT_EQ(entry.variants.size(), 1u);
    EXPECT_EQ(entry.variants[0].name, v.name);
    VariantResult<UiNode> result = entry.variants[0].constructor(ui);
    // The result must be a handle to a node already in the interface, not a loose node. The
    // assertion also guards the dereference on the next line.
    ASSERT_TRUE(result.is_handle());
    const UiNode& node = ui.node(*result.as_handle());
    EXPECT_EQ(node.name(), v.name);
    EXPECT_EQ(node.widget().need_update, v.need_update) << v.name;
    EXPECT_EQ(node->id(), v.uuid);
  }
}

// Checks the exact text of one action, a round trip for the kinds by id, the debug form, and the
// refusal of an unknown id.
TEST(UiAnimationSavedForms, EventKindsAndActions) {
  Visitor writer;
  // A payload inside a payload: kind 3 is MouseDown, its button has id 5, and that button carries
  // the number 9 as a u16. The weight has parameter id 0.
  ui::EventAction action{EventKind::MouseDown{MouseButton::other(9)}, "A", Parameter::weight(0.5f)};
  ASSERT_TRUE(action.visit("Action", writer));
  EXPECT_EQ(writer.save_ascii_to_string(), R"(QXTN:0;
__ROOT__[]
{
	Action[ParameterName<str:"A">]
	{
		Kind[Id<u32:3>]
		{
			0[Id<u32:5>0<u16:9>]{}
		}
		ParameterValue[Id<u32:0>0<f32:0.5>]{}
	}
}
)");

  for (u32 id = 0; id < EventKind::kCount; ++id) {
    EventKind kind = *EventKind::from_id(id);
    Visitor out;
    ASSERT_TRUE(kind.visit("Kind", out));
    auto in = Visitor::load_from_memory(out.save_ascii_to_string());
    // Starts as a fixed kind, so for the other kinds a visit that left the value untouched would
    // fail the comparison.
    EventKind read = EventKind::MouseEnter{};
    ASSERT_TRUE(read.visit("Kind", *in));
    EXPECT_EQ(read, kind) << kind.debug();
  }
  EXPECT_EQ(EventKind(EventKind::KeyUp{KeyCode::KeyF}).debug(), "KeyUp(KeyF)");
  EXPECT_EQ(EventKind(EventKind::MouseDown{MouseButton::other(9)}).debug(), "MouseDown(Other(9))");
  EXPECT_FALSE(EventKind::from_id(15));

  Visitor bad;
  {
    // The id is written by hand, as from_id gives no kind for 15. The block closes the region
    // before the writer is turned into text.
    auto region = bad.enter_region("Kind");
    u32 id = 15;
    ASSERT_TRUE(torvu::visit("Id", id, bad));
  }
  auto in = Visitor::load_from_memory(bad.save_ascii_to_string());
  EventKind read;
  const auto result = read.visit("Kind", *in);
  ASSERT_FALSE(result);
  // An unknown id is an error that names the type and the number, and does not fall back to some
  // default kind.
  EXPECT_EQ(result.error().to_string(), "user defined error: Unknown ID for type `EventKind`: `15`");
}

TEST(UiAnimationSavedForms, ReflectedFieldsAndComponents) {
  // Lists the fields as "name/display name". The strings are copied inside the callback, since the
  // span of fields is handed over just for that call.
  const auto names = [](const auto& value) {
    std::vector<std::string> out;
    ReflectRef::of(value).fields_ref([&](std::span<const FieldRef> fields) {
      for (const FieldRef& f : fields)
        out.push_back(std::string(f.name()) + "/" + std::string(f.descriptor->display_name));
    });
    return out;
  };
  EXPECT_EQ(names(ui::AnimationPlayer()),
            (std::vector<std::string>{"widget/Widget", "animations/Animations", "auto_apply/Auto Apply"}));
  EXPECT_EQ(
      names(ui::AnimationBlendingStateMachine()),
      (std::vector<std::string>{"widget/Widget", "machine/Machine", "animation_player/Animation Player"}));
  EXPECT_EQ(names(ui::AbsmEventProvider()),
            (std::vector<std::string>{"widget/Widget", "actions/Actions", "absm/Absm"}));
  EXPECT_EQ(names(ui::EventAction()), (std::vector<std::string>{"kind/Kind", "parameter_name/Parameter Name",
                                                                "parameter_value/Parameter Value"}));

  // A kind with a payload shows it as one field, named after its case.
  EXPECT_EQ(names(EventKind(EventKind::KeyDown{KeyCode::KeyF})), std::vector<std::string>{"KeyDown@0/0"});
  // Even a default-made payload counts as a field. Its display name is the bare position 0, while
  // Focus below, which has no payload, shows nothing.
  EXPECT_EQ(names(EventKind(EventKind::MouseUp{})), std::vector<std::string>{"MouseUp@0/0"});
  EXPECT_TRUE(names(EventKind(EventKind::Focus{})).empty());

  ui::AnimationPlayer player;
  UiNode node(player);
  EXPECT_NE(node.query_component<ui::AnimationPlayer>(), nullptr);
  // A component is asked for by its full type, so the animations are found as the inheritable
  // variable and not as the container inside it. The bool below is auto_apply, a plain field.
  EXPECT_NE(node.query_component<InheritableVariable<UiAnimationContainer>>(), nullptr);
  EXPECT_NE(node.query_component<bool>(), nullptr);
  // The base is listed among the reflected fields above but is not offered as a component.
  EXPECT_EQ(node.query_component<Widget>(), nullptr);
  UiNode absm{ui::AnimationBlendingStateMachine()};
  EXPECT_NE(absm.query_component<InheritableVariable<H>>(), nullptr);
  EXPECT_NE(absm.query_component<InheritableVariable<UiMachine>>(), nullptr);
  // The machine refers to a player by handle and does not contain one, so the query finds nothing.
  EXPECT_EQ(absm.query_component<ui::AnimationPlayer>(), nullptr);
  UiNode provider{ui::AbsmEventProvider()};
  EXPECT_NE(provider.query_component<ui::AbsmEventProvider>(), nullptr);
  // Unlike the machine, the provider does not offer its handle variable, although it has one in
  // absm.
  EXPECT_EQ(provider.query_component<InheritableVariable<H>>(), nullptr);
}

}  // namespace
}  // namespace torvu::ui_animation_test
