/*
 * Exercises the scene node base by itself: defaults and builder options, tracked access that
 * queues node messages, script slots, access by field name, the marking walks over inheritable
 * variables, and the saved form. Message tests build a Connected, whose constructor already queues
 * three messages, and drain the queue between steps so that an expected list covers only what
 * happened since the last drain. Saved-form tests visit a base with a writing Visitor, reload its
 * output into a second one and visit a fresh base with that; reading script slots needs a
 * serialization context on the reader's blackboard first. Scripts left on detached bases are
 * mostly removed inside logged_during, because that removal logs a warning.
 */
#include "torvu-impl/scene/base.hpp"

#include <gtest/gtest.h>

#include "scene/scene_test_support.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-core/visitor/visitor_node.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-test/expect_panic.hpp"

namespace torvu::base_test {
namespace {

using namespace scene_testing;

// Walks the read-only listing, which queues no node message, so it can be called between message
// checks. The named field must be an inheritable variable, because the optional is dereferenced
// directly. An unknown name also yields NONE, so the result alone does not prove that the field
// exists.
VariableFlags flags_of(ReflectRef base, std::string_view name) {
  VariableFlags flags = VariableFlags::NONE;
  base.fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& field : fields) {
      if (field.name() != name) continue;
      field.value.field_value_as_reflect().as_inheritable_variable(
          [&](std::optional<ReflectInheritableVariableRef> v) { flags = v->flags(); });
    }
  });
  return flags;
}

// A base attached to channels that live beside it. Members are destroyed in reverse order, so the
// base goes last, after both receivers. A test that wants to see what a dying base sends needs
// channels that outlive it, as in DestroyingAConnectedBaseHandsOverEveryScriptInSlotOrder.
struct Connected {
  Base base;
  std::pair<NodeMessageSender, Receiver<NodeMessage>> messages = make_channel<NodeMessage>();
  std::pair<NodeScriptMessageSender, Receiver<NodeScriptMessage>> scripts = make_channel<NodeScriptMessage>();
  Handle<Node> handle{4, 2};

  // The channels come from default member initialisers, which run before this body, so both
  // senders exist when the base is connected.
  explicit Connected(Base b = Base()) : base(std::move(b)) {
    base.on_connected_to_graph(handle, messages.first, scripts.first);
  }
  // Takes everything queued so far, so a second call without activity in between returns an empty
  // list.
  std::vector<NodeMessage> sent() { return drain_messages(messages.second); }
};

TEST(Base, DefaultsAreTheBuildersAndEveryPropertyIsModified) {
  const Base base;
  // A second default base is needed only to show that instance ids differ from object to object.
  const Base other;
  EXPECT_EQ(base.name_str(), "");
  EXPECT_EQ(base.local_transform().matrix(), glm::mat4(1.0f));
  EXPECT_TRUE(base.visibility());
  EXPECT_TRUE(base.is_enabled());
  EXPECT_EQ(base.render_mask(), BitMask::all());
  EXPECT_FALSE(base.lifetime().get());
  EXPECT_FALSE(base.lod_group());
  EXPECT_EQ(base.tag(), "");
  EXPECT_TRUE(base.cast_shadows());
  EXPECT_TRUE(base.frustum_culling());
  EXPECT_FALSE(base.is_resource_instance_root());
  EXPECT_TRUE(base.parent().is_none());
  EXPECT_TRUE(base.children().empty());
  EXPECT_TRUE(base.scripts().empty());
  EXPECT_FALSE(base.instance_id().value.is_nil());
  EXPECT_NE(base.instance_id(), other.instance_id());
  EXPECT_TRUE(base.global_visibility() && base.is_globally_enabled());
  // A new base counts its values as its own rather than inherited. That is why a default node
  // saves these properties with Flags 1 in kDefaultBaseText.
  EXPECT_TRUE(base.visibility_variable().is_modified());
  EXPECT_TRUE(base.enabled_variable().is_modified());
  EXPECT_TRUE(base.lifetime().is_modified());
  EXPECT_TRUE(base.local_transform().position().is_modified());
}

// The simple options get values that differ from the defaults checked above, for example false
// where the default is true, so an option that the builder dropped would show up here.
TEST(Base, BuilderOptionsReachTheBase) {
  // A diagonal of twos, which cannot be mistaken for the identity matrix.
  const glm::mat4 bind_pose = glm::mat4(2.0f);
  const Base base = BaseBuilder()
                        .with_name("Crate")
                        .with_visibility(false)
                        .with_enabled(false)
                        .with_lifetime(3.5f)
                        .with_tag("loot")
                        .with_cast_shadows(false)
                        .with_frustum_culling(false)
                        .with_inv_bind_pose_transform(bind_pose)
                        .with_children({Handle<Node>(1, 1)})
                        .with_script(counter_script())
                        .with_local_transform(TransformBuilder().with_local_position({1, 2, 3}).build())
                        .build_base();
  EXPECT_EQ(base.name_str(), "Crate");
  EXPECT_FALSE(base.visibility());
  EXPECT_FALSE(base.is_enabled());
  EXPECT_EQ(base.lifetime().get(), 3.5f);
  EXPECT_EQ(base.tag(), "loot");
  EXPECT_FALSE(base.cast_shadows());
  EXPECT_FALSE(base.frustum_culling());
  EXPECT_EQ(base.inv_bind_pose_transform(), bind_pose);
  EXPECT_EQ(base.children().size(), 1u);
  EXPECT_EQ(base.scripts().size(), 1u);
  EXPECT_EQ(base.local_transform().position().get(), glm::vec3(1, 2, 3));
}

TEST(Base, TrackedAccessReportsOnlyOnceConnected) {
  Base detached;
  // With no sender attached, mutable access and setters must still work; there is simply nobody to
  // tell.
  detached.local_transform_mut();
  detached.set_visibility(false);

  Connected node;
  // Connecting reports all three tracked properties even though none was touched, and the vector
  // comparison fixes their order as well.
  EXPECT_EQ(node.sent(), (std::vector<NodeMessage>{{node.handle, NodeMessageKind::TransformChanged},
                                                   {node.handle, NodeMessageKind::VisibilityChanged},
                                                   {node.handle, NodeMessageKind::EnabledFlagChanged}}));
  // Asking for the mutable reference is what reports. Whether the caller then writes through it
  // makes no difference.
  node.base.local_transform_mut();
  node.base.set_enabled(true);  // reported although nothing changes
  (void)node.base.local_transform();
  // Two entries for three calls: the const read of the transform adds none.
  EXPECT_EQ(node.sent(), (std::vector<NodeMessage>{{node.handle, NodeMessageKind::TransformChanged},
                                                   {node.handle, NodeMessageKind::EnabledFlagChanged}}));
  EXPECT_EQ(node.base.self_handle(), node.handle);
}

TEST(Base, ACopyStartsItsScriptsAfreshAndKeepsItsIdentity) {
  Base source = BaseBuilder().with_name("A").with_script(counter_script(5)).build_base();
  // Both flags are raised on the source so that the reset in the copy can be told apart from their
  // initial state.
  source.scripts_mut()[0].script->initialized = true;
  source.scripts_mut()[0].script->started = true;
  const Base copy = source;
  ASSERT_TRUE(copy.scripts()[0].script);
  EXPECT_FALSE(copy.scripts()[0].script->initialized);
  EXPECT_FALSE(copy.scripts()[0].script->started);
  // The script's own data is carried over; only the run state starts again.
  EXPECT_EQ(copy.scripts()[0].script->debug(), "CounterScript(5)");
  // Still true after the copy was reset, so the two bases hold separate script objects.
  EXPECT_TRUE(source.scripts()[0].script->initialized);
  // A copy shares the id of its source, unlike two bases that are constructed separately.
  EXPECT_EQ(copy.instance_id(), source.instance_id());
  EXPECT_EQ(copy.name(), source.name());
  (void)logged_during([&] { source.remove_script(0); });
}

TEST(Base, RemovingAScript) {
  // Out of range: nothing changes.
  Connected node(BaseBuilder().with_name("Robot").with_script(counter_script()).with_script(counter_script()).build_base());
  // Only slots 0 and 1 exist, so index 5 must be ignored without touching either.
  node.base.remove_script(5);
  EXPECT_TRUE(node.base.scripts()[0].script && node.base.scripts()[1].script);

  // Connected: the script travels to the script processing.
  node.base.remove_script(1);
  // The slot stays in the list, emptied and flagged, instead of being erased. The index in the
  // message below therefore still names the same slot, and other scripts do not shift.
  EXPECT_TRUE(node.base.scripts()[1].should_be_deleted);
  EXPECT_FALSE(node.base.scripts()[1].script);
  auto message = node.scripts.second.try_recv();
  ASSERT_TRUE(message);
  // The message value is a variant; get_if gives null for any other alternative, so the next check
  // also proves the message kind.
  const auto* destroy = std::get_if<NodeScriptMessage::DeinitScript>(&message->value);
  ASSERT_NE(destroy, nullptr);
  EXPECT_EQ(destroy->node, node.handle);
  EXPECT_EQ(destroy->index, 1u);

  // Detached: destroyed at once, with a warning naming the node.
  Base detached = BaseBuilder().with_name("Loner").with_script(counter_script()).build_base();
  const auto logged = logged_during([&] { detached.remove_script(0); });
  EXPECT_EQ(texts_at(logged, LogLevel::Warning),
            (std::vector<std::string>{"There is a script instance on a node Loner, but no message sender. The script "
                                      "won't be correctly destroyed!"}));
  // The slot ends in the same state as in the connected case; only the fate of the script differs.
  EXPECT_TRUE(detached.scripts()[0].should_be_deleted);
  EXPECT_FALSE(detached.scripts()[0].script);
}

TEST(Base, DestroyingAConnectedBaseHandsOverEveryScriptInSlotOrder) {
  // Both channels are declared outside the inner block so that the receiver is still there after
  // the base has been destroyed.
  auto scripts = make_channel<NodeScriptMessage>();
  auto messages = make_channel<NodeMessage>();
  {
    Base base = BaseBuilder().with_script(counter_script(1)).with_script(counter_script(2)).build_base();
    // Without this connection the destructor would have no channel to send the scripts through.
    base.on_connected_to_graph(Handle<Node>(1, 1), messages.first, scripts.first);
  }
  std::vector<usize> slots;
  while (auto message = scripts.second.try_recv()) {
    // std::get throws on any other alternative, so the loop also demands that teardown sends
    // nothing but DeinitScript here.
    slots.push_back(std::get<NodeScriptMessage::DeinitScript>(message->value).index);
  }
  EXPECT_EQ(slots, (std::vector<usize>{0, 1}));
}

TEST(Base, NamesAreInterned) {
  Base a;
  Base b;
  a.set_name("Barrel");
  // Joined at run time, so the characters start out in a different buffer from the literal above.
  b.set_name(std::string("Bar") + "rel");
  EXPECT_EQ(a.name(), b.name());
  // Equal pointers show that both names share one stored string, which equal contents alone would
  // not prove.
  EXPECT_EQ(a.name_str().data(), b.name_str().data());
}

// ---- Reflection ---------------------------------------------------------------------------------

TEST(BaseReflection, ListsEighteenFieldsWithTheirAttributes) {
  const Base base;
  std::vector<std::string> names;
  std::vector<std::string> read_only;
  ReflectRef::of(base).fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& field : fields) {
      names.emplace_back(field.name());
      if (field.descriptor->read_only) read_only.emplace_back(field.name());
    }
    // The indices are zero-based positions in the name list checked below: 6 is lod_group and 11
    // is is_resource_instance_root. Inserting or moving a field shifts them.
    EXPECT_EQ(fields[6].descriptor->display_name, "Lod Group");
    EXPECT_EQ(fields[11].descriptor->display_name, "Is Resource Instance Root");
    // Tracked properties are reflected as the value they wrap.
    EXPECT_EQ(fields[1].value.type_id(), TypeId::of<Transform>());
    // Visibility is tracked too, but what it wraps is an inheritable variable, so the listing
    // shows that variable and not a bare bool.
    EXPECT_EQ(fields[2].value.type_id(), TypeId::of<InheritableVariable<bool>>());
  });
  // The order counts as well as the names, since the index checks above depend on it.
  EXPECT_EQ(names, (std::vector<std::string>{"name", "local_transform", "visibility", "enabled", "render_mask",
                                             "lifetime", "lod_group", "tag", "cast_shadows", "properties",
                                             "frustum_culling", "is_resource_instance_root", "global_visibility",
                                             "global_transform", "resource", "instance_id", "scripts",
                                             "global_enabled"}));
  EXPECT_EQ(read_only, (std::vector<std::string>{"is_resource_instance_root", "global_visibility",
                                                 "global_transform", "resource", "global_enabled"}));
  EXPECT_EQ(ReflectRef::of(base).type_name(), "torvu_impl::scene::base::Base");
  EXPECT_EQ(ReflectRef::of(base).assembly_name(), "torvu-impl");
}

TEST(BaseReflection, FieldSetterOfPlainPropertiesSendsNoMessage) {
  Connected node;
  (void)node.sent();
  // Starts false so that a callback which never runs fails the test too.
  bool ok = false;
  // The box holds the plain string and not the inheritable variable around it; the setter takes
  // the inner value.
  ReflectMut::of(node.base).set_field("tag", make_reflect_box<std::string>("door"),
                                      [&](SetFieldResult r) { ok = r.has_value(); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(node.base.tag(), "door");
  EXPECT_TRUE(node.sent().empty());

  // Wrong type: handed back, nothing changes.
  ReflectMut::of(node.base).set_field("cast_shadows", make_reflect_box<f32>(1.0f), [&](SetFieldResult r) {
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().is_wrong_value_type());
    // The rejected box comes back inside the error, so the caller keeps the f32 it tried to store.
    EXPECT_EQ(r.error().value().type_id(), TypeId::of<f32>());
  });
  EXPECT_TRUE(node.base.cast_shadows());
  // The refusal takes the field's type name from the writable listing, which reports.
  EXPECT_EQ(node.sent().size(), 3u);

  // Any other name goes through the field list, which reports the tracked properties first.
  ReflectMut::of(node.base).set_field("visibility", make_reflect_box<bool>(false),
                                      [&](SetFieldResult r) { ok = r.has_value(); });
  EXPECT_TRUE(ok);
  EXPECT_FALSE(node.base.visibility());
  // Only visibility was written, yet transform, visibility and enabled are each reported, because
  // the listing opens all three for writing.
  EXPECT_EQ(node.sent().size(), 3u);

  ReflectMut::of(node.base).set_field("no_such_field", make_reflect_box<bool>(false),
                                      [&](SetFieldResult r) { EXPECT_TRUE(!r && r.error().is_missing_field()); });
}

// Writable access by name reports the three tracked properties whatever the name; reading and
// the setters report nothing, and a refused setter value changes and marks nothing.
TEST(BaseReflection, ByNameWritesReportTheTrackedPropertiesUnlessASetterStores) {
  Connected node;
  (void)node.sent();
  // The names cover a plain property, a tracked one and ones that match no field, since the count
  // must not depend on the lookup succeeding.
  for (std::string_view name : {"name", "local_transform", "tag", "no_such_field", ""}) {
    ReflectMut::of(node.base).field_mut(name, [](std::optional<ReflectMut>) {});
    EXPECT_EQ(node.sent().size(), 3u) << '"' << name << '"';
    ReflectRef::of(node.base).field(name, [](std::optional<ReflectRef>) {});
    EXPECT_TRUE(node.sent().empty()) << '"' << name << '"';
  }

  ReflectMut::of(node.base).set_field("name", make_reflect_box<ImmutableString>(ImmutableString("Door")),
                                      [](SetFieldResult r) { ASSERT_TRUE(r.has_value()); });
  EXPECT_EQ(node.base.name_str(), "Door");
  // This name has a setter of its own, so the write never goes through the writable listing.
  EXPECT_TRUE(node.sent().empty());

  // The flags are cleared first because a new base has them set; otherwise a refused write that
  // wrongly marked the property would go unnoticed.
  ReflectMut::of(node.base).field_mut("cast_shadows", [](std::optional<ReflectMut> field) {
    field->as_inheritable_variable_mut(
        [](std::optional<ReflectInheritableVariableMut> v) { v->set_flags(VariableFlags::NONE); });
  });
  (void)node.sent();
  ReflectMut::of(node.base).set_field("cast_shadows", make_reflect_box<f32>(1.0f), [](SetFieldResult r) {
    ASSERT_FALSE(r);
    // The expected type is given as the inner value's type, not as the variable that wraps it.
    EXPECT_EQ(std::get<FieldSetError::WrongValueType>(r.error().error).type_name, "bool");
  });
  // Reading the flags through flags_of adds no messages, so the count of three below belongs to
  // the refused write alone.
  EXPECT_EQ(flags_of(ReflectRef::of(node.base), "cast_shadows"), VariableFlags::NONE);
  EXPECT_TRUE(node.base.cast_shadows());
  // The refusal names the field's type from the writable listing, which reports as always.
  EXPECT_EQ(node.sent().size(), 3u);
}

using ListedField = std::pair<std::string, const void*>;

// The fields of the writable listing that may hold a variable: what a marking walk enters.
std::vector<ListedField> writable_fields_that_may_hold(ReflectMut object) {
  // Holds name and address pairs, so comparing two such lists also proves that both listings point
  // at the same objects.
  std::vector<ListedField> out;
  object.fields_mut([&](std::span<FieldMut> fields) {
    for (const FieldMut& field : fields) {
      if (field.value.field_value_as_reflect_mut().vtable()->holds_no_variables()) continue;
      out.emplace_back(field.name(), field.value.field_value_as_reflect_mut().data());
    }
  });
  return out;
}

// Records the walk's listing as it comes, with no filter. The function above derives the same list
// separately from the full listing, and the test compares the two.
std::vector<ListedField> walk_listing(ReflectMut object) {
  std::vector<ListedField> out;
  object.variable_fields_mut([&](std::span<FieldMut> fields) {
    for (const FieldMut& field : fields) out.emplace_back(field.name(), field.value.field_value_as_reflect_mut().data());
  });
  return out;
}

// The marking walks list only the fields that may hold a variable, in the writable listing's
// order and at its addresses, for the base, the node kinds built on it (through their holder)
// and the transform, whose writable listing also makes its cache stale.
TEST(BaseReflection, TheMarkingWalksListTheFieldsThatMayHoldAVariable) {
  Base base;
  Node pivot(Pivot(BaseBuilder().with_name("P").build_base()));
  Node mesh = MeshBuilder(BaseBuilder().with_name("M")).build_node();
  Node camera = CameraBuilder(BaseBuilder().with_name("C")).build_node();
  Transform transform = TransformBuilder().build();
  const struct {
    const char* kind;
    ReflectMut object;
  } rows[] = {
      {"base", ReflectMut::of(base)},     {"pivot node", ReflectMut::of(pivot)},
      {"mesh node", ReflectMut::of(mesh)}, {"camera node", ReflectMut::of(camera)},
      {"transform", ReflectMut::of(transform)},
  };
  for (const auto& row : rows) {
    // Both listings must come from the same live object, because the addresses are compared too.
    const std::vector<ListedField> expected = writable_fields_that_may_hold(row.object);
    // Two empty lists would compare equal, so this keeps the next check from passing for nothing.
    EXPECT_FALSE(expected.empty()) << row.kind;
    EXPECT_EQ(walk_listing(row.object), expected) << row.kind;
  }

  (void)transform.matrix();
  // Querying the matrix has just cleared the dirty state. The check after the marking means
  // something only if the transform starts clean.
  ASSERT_FALSE(transform.is_dirty());
  mark_inheritable_properties_non_modified(ReflectMut::of(transform), {});
  EXPECT_FALSE(transform.is_dirty()) << "no value changed";
  EXPECT_FALSE(transform.position().is_modified());
}

// Marking changes flags only: no node message, whatever the walk marks.
TEST(BaseReflection, TheMarkingWalksReportNothingAndReachEveryProperty) {
  Connected node;
  (void)node.sent();
  // Visits every inheritable variable and adds one for each that is modified, then drains the
  // queue so that the count itself does not disturb the later message checks.
  const auto modified_count = [&] {
    usize modified = 0;
    do_with_inheritable_variables(
        ReflectMut::of(node.base), [&](ReflectInheritableVariableMut v) { modified += v.is_modified(); }, {});
    (void)node.sent();  // the writable listing the counting walk goes through reports
    return modified;
  };
  // Taken while the base still has its initial flags, this is the number the last check must reach
  // again.
  const usize all = modified_count();
  EXPECT_GT(all, 0u);
  mark_inheritable_properties_non_modified(ReflectMut::of(node.base), {});
  EXPECT_TRUE(node.sent().empty());
  EXPECT_EQ(modified_count(), 0u);
  // Scale lies inside the transform, so this shows that the walk descends into nested objects.
  EXPECT_FALSE(node.base.local_transform().scale().is_modified());
  EXPECT_FALSE(node.base.visibility_variable().is_modified());
  mark_inheritable_properties_modified(ReflectMut::of(node.base), {});
  EXPECT_TRUE(node.sent().empty());
  // Matching the first count means that the second walk marked again everything the first one had
  // cleared.
  EXPECT_EQ(modified_count(), all);
}

TEST(BaseReflection, WritingTheTransformThroughAPathLeavesNoStaleMatrix) {
  Base base;
  // This query fills the cached matrix with the identity. Without it there would be no old result
  // that the write below could leave behind.
  EXPECT_EQ(base.local_transform().matrix(), glm::mat4(1.0f));
  // Goes in two steps, first to the transform and then to its field, so the write never calls a
  // method of Base that names the position.
  ReflectMut::of(base).field_mut("local_transform", [&](std::optional<ReflectMut> transform) {
    ASSERT_TRUE(transform);
    transform->set_field("local_position", make_reflect_box(glm::vec3(5, 0, 0)), [](SetFieldResult r) {
      EXPECT_TRUE(r.has_value());
    });
  });
  // glm stores matrices by column and the translation sits in column 3, so the expected value is
  // the position just written.
  EXPECT_EQ(glm::vec3(base.local_transform().matrix()[3]), glm::vec3(5, 0, 0));
}

// ---- Saved form -------------------------------------------------------------------------------------

std::string save_text(Base& base) {
  Visitor visitor;
  EXPECT_TRUE(base.visit("Base", visitor));
  return visitor.save_ascii_to_string();
}

// Saves the base and loads the result in the chosen encoding, returning a reader that is ready for
// nodes with scripts.
Visitor reader_of(Base& base, bool binary) {
  Visitor writer;
  EXPECT_TRUE(base.visit("Base", writer));
  auto reader = binary ? Visitor::load_from_memory(*writer.save_binary_to_vec())
                       : Visitor::load_from_memory(writer.save_ascii_to_string());
  EXPECT_TRUE(reader);
  // Must happen before the caller visits a base, because loading a script slot panics without this
  // context.
  reader->blackboard().register_object(make_context());
  // The dereferenced result is not a plain local variable, so it would be copied without the
  // explicit move.
  return std::move(*reader);
}

// The layout every node type's data starts with.
constexpr std::string_view kDefaultBaseText = R"(QXTN:0;
__ROOT__[]
{
	Base[Name<str:"Box">IsResourceInstance<bool:false>InstanceId<uuid:a1b2c3d4-e5f6-4718-a9b0-c1d2e3f4a5b6>]
	{
		Transform[]
		{
			LocalScale[Value<vec3f32:1; 1; 1>Flags<u8:1>]{}
			LocalPosition[Value<vec3f32:0; 0; 0>Flags<u8:1>]{}
			LocalRotation[Value<quat:0; 0; 0; 1>Flags<u8:1>]{}
			PreRotation[Value<quat:0; 0; 0; 1>Flags<u8:1>]{}
			PostRotation[Value<quat:0; 0; 0; 1>Flags<u8:1>]{}
			RotationOffset[Value<vec3f32:0; 0; 0>Flags<u8:1>]{}
			RotationPivot[Value<vec3f32:0; 0; 0>Flags<u8:1>]{}
			ScalingOffset[Value<vec3f32:0; 0; 0>Flags<u8:1>]{}
			ScalingPivot[Value<vec3f32:0; 0; 0>Flags<u8:1>]{}
		}
		Visibility[Value<bool:true>Flags<u8:1>]{}
		Parent[Index<u32:0>Generation<u32:0>]{}
		Children[Length<u32:0>]{}
		Resource[IsSome<u8:0>]{}
		Lifetime[Flags<u8:1>]
		{
			Value[IsSome<u8:0>]{}
		}
		LodGroup[Flags<u8:1>]
		{
			Value[IsSome<u8:0>]{}
		}
		Original[Index<u32:0>Generation<u32:0>]{}
		Tag[Value<str:"">Flags<u8:1>]{}
		Properties[Flags<u8:1>]
		{
			Value[Length<u32:0>]{}
		}
		FrustumCulling[Value<bool:true>Flags<u8:1>]{}
		CastShadows[Value<bool:true>Flags<u8:1>]{}
		Enabled[Value<bool:true>Flags<u8:1>]{}
		RenderMask[Value<u32:4294967295>Flags<u8:1>]{}
		Scripts[Length<u32:0>]{}
	}
}
)";

// The same id appears in kDefaultBaseText. A base generates its own id, so the exact text
// comparison needs a fixed one.
constexpr Uuid kFixedId = uuid_literal("a1b2c3d4-e5f6-4718-a9b0-c1d2e3f4a5b6");

// The whole text is compared, so entry names, order, nesting and flags are all fixed. The global
// visibility, transform and enabled values appear in the reflected field list but not in this
// text.
TEST(BaseVisit, ADefaultNodeWritesEveryEntryInOrder) {
  Base base;
  base.set_name("Box");
  base.set_instance_id(SceneNodeId{kFixedId});
  EXPECT_EQ(save_text(base), kDefaultBaseText);
}

TEST(BaseVisit, RoundTripInBothEncodings) {
  for (const bool binary : {false, true}) {
    Base base = BaseBuilder()
                    .with_name("Lamp")
                    .with_lifetime(2.0f)
                    .with_tag("light")
                    .with_children({Handle<Node>(2, 1), Handle<Node>(3, 4)})
                    .with_script(counter_script(9))
                    .with_local_transform(TransformBuilder().with_local_scale({2, 2, 2}).with_post_rotation(
                                              glm::quat(0.0f, 0.0f, 1.0f, 0.0f)).build())
                    .build_base();
    base.set_lod_group(LodGroup{{LevelOfDetail{0.0f, 0.5f, {Handle<Node>(2, 1)}}}});
    // One number, one string and one handle, so that values of different shapes go through the
    // same list.
    base.properties_mut() = {Property{"hp", PropertyValue::U32{100}}, Property{"who", PropertyValue::String{"me"}},
                             Property{"link", PropertyValue::NodeHandle{Handle<Node>(3, 4)}}};
    base.set_original_handle_in_resource(Handle<Node>(7, 1));
    base.set_is_resource_instance_root(true);
    base.set_render_mask(BitMask{5});
    Visitor reader = reader_of(base, binary);

    Base loaded;
    ASSERT_TRUE(loaded.visit("Base", reader));
    EXPECT_EQ(loaded.name_str(), "Lamp");
    EXPECT_EQ(loaded.lifetime().get(), 2.0f);
    EXPECT_EQ(loaded.tag(), "light");
    EXPECT_EQ(std::vector<Handle<Node>>(loaded.children().begin(), loaded.children().end()),
              (std::vector<Handle<Node>>{Handle<Node>(2, 1), Handle<Node>(3, 4)}));
    EXPECT_EQ(loaded.lod_group(), base.lod_group());
    EXPECT_EQ(loaded.properties(), base.properties());
    EXPECT_EQ(loaded.original_handle_in_resource(), Handle<Node>(7, 1));
    EXPECT_TRUE(loaded.is_resource_instance_root());
    EXPECT_EQ(loaded.render_mask(), BitMask{5});
    EXPECT_EQ(loaded.instance_id(), base.instance_id());
    ASSERT_TRUE(loaded.scripts()[0].script);
    EXPECT_EQ(loaded.scripts()[0].script->debug(), "CounterScript(9)");
    EXPECT_EQ(loaded.local_transform().scale().get(), glm::vec3(2, 2, 2));
    // The cached inverse follows the loaded post rotation, and the first query recomputes.
    EXPECT_EQ(loaded.local_transform().post_rotation_matrix(), base.local_transform().post_rotation_matrix());
    // This must come before the matrix query below, which would recompute and clear the dirty
    // state. The accessors used so far do not recompute it.
    EXPECT_TRUE(loaded.local_transform().is_dirty());
    EXPECT_EQ(loaded.local_transform().matrix(), base.local_transform().matrix());
    (void)logged_during([&] {
      // Neither base is connected, so each removal logs the warning about a missing message
      // sender, which logged_during captures.
      base.remove_script(0);
      loaded.remove_script(0);
    });
  }
}

TEST(BaseVisit, NonModifiedPropertiesAreLeftOutUnlessAskedFor) {
  Base base;
  // Clears the modified flags that a new base starts with; with them set, everything below would
  // be written.
  mark_inheritable_properties_non_modified(ReflectMut::of(base), {});
  const std::string text = save_text(base);
  // The bracket ties each search to the start of an entry. LocalScale is included because the rule
  // must also hold inside the transform.
  for (const char* absent : {"Visibility[", "Lifetime[", "Tag[", "Enabled[", "LocalScale["}) {
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  }
  Visitor everything;
  everything.set_flags(Visitor::WRITE_INHERITED);
  ASSERT_TRUE(base.visit("Base", everything));
  // The value is written with Flags 0, so the entry is present but still marked as not modified.
  EXPECT_NE(everything.save_ascii_to_string().find("Enabled[Value<bool:true>Flags<u8:0>]"), std::string::npos);
}

// Changes the first match only. If the text is not found, ASSERT_NE leaves just this function,
// with the text unchanged, and the calling test carries on.
void replace_once(std::string& text, std::string_view from, std::string_view to) {
  const usize at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from << " in " << text;
  text.replace(at, from.size(), to);
}

TEST(BaseVisit, AbsentEntriesAndBrokenScriptsAndProperties) {
  // A file without "Enabled" gives an enabled node that follows its prefab there; a script of an
  // unknown type and a property with an unknown id do not fail the node.
  Base base = BaseBuilder().with_name("Old").with_script(counter_script()).build_base();
  base.properties_mut() = {Property{"hp", PropertyValue::U32{1}}};
  std::string text = save_text(base);
  // Removes the complete line with its tabs and line break, so the neighbouring entries stay as
  // they were.
  replace_once(text, "\t\tEnabled[Value<bool:true>Flags<u8:1>]{}\n", "");
  replace_once(text, CounterScript::kTypeUuid.to_string(), "00000000-0000-4000-8000-000000000001");
  replace_once(text, "Id<u32:6>", "Id<u32:13>");
  auto reader = Visitor::load_from_memory(text);
  ASSERT_TRUE(reader) << reader.error().to_string();
  reader->blackboard().register_object(make_context());
  Base loaded;
  const auto logged = logged_during([&] { ASSERT_TRUE(loaded.visit("Base", *reader)); });
  EXPECT_EQ(loaded.name_str(), "Old");
  EXPECT_TRUE(loaded.is_enabled());
  // A new base has this flag set, so loading must have cleared it actively when the entry was
  // absent.
  EXPECT_FALSE(loaded.enabled_variable().is_modified());
  // The slot with the unknown script is dropped from the list, not kept as an empty slot; the
  // property below is treated the same way.
  EXPECT_TRUE(loaded.scripts().empty());
  EXPECT_TRUE(loaded.properties().empty());
  (void)logged_during([&] { base.remove_script(0); });
}

TEST(BaseVisit, RequiredEntriesFailTheNode) {
  Visitor writer;
  {
    Base base;
    ASSERT_TRUE(base.visit("Base", writer));
  }
  std::string text = writer.save_ascii_to_string();
  const usize original = text.find("Original[");
  // Erases from the entry's name through the first closing bracket after Generation; adding 1 and
  // subtracting the start turns that position into a length. With the name at 100 and the bracket
  // at 140, 41 characters go. The braces behind it stay, and the text must still load.
  text.erase(original, text.find("]", text.find("Generation", original)) + 1 - original);
  auto reader = Visitor::load_from_memory(text);
  ASSERT_TRUE(reader) << reader.error().to_string();
  Base loaded;
  const auto result = loaded.visit("Base", *reader);
  ASSERT_FALSE(result);
  // The message gives the full path from the root region to the missing one. Unlike Enabled, this
  // entry has no fallback.
  EXPECT_EQ(result.error().to_string(), "region does not exist: __ROOT__ > Base > Original");
}

TEST(BaseVisit, AScriptSlotNeedsTheSerializationContext) {
  Base base = BaseBuilder().with_script(counter_script()).build_base();
  Visitor writer;
  ASSERT_TRUE(base.visit("Base", writer));
  // Loaded directly and not with reader_of, because that helper would register the context whose
  // absence is tested here.
  auto reader = Visitor::load_from_memory(writer.save_ascii_to_string());
  ASSERT_TRUE(reader);
  Base loaded;
  // The base was saved with one script, so the visit reaches a slot that has to be rebuilt and
  // stops there.
  EXPECT_PANIC((void)loaded.visit("Base", *reader), "Visitor blackboard must contain serialization context!");
  (void)logged_during([&] { base.remove_script(0); });
}

}  // namespace
}  // namespace torvu::base_test
