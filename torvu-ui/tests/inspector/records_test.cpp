// The property-editor interface's records: the value family, change records, errors, the editor
// instance's reflected and saved forms, and the registry.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "inspector/inspector_test_support.hpp"
#include "torvu-core/color_gradient.hpp"
#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-ui/inspector/editors/leaf.hpp"
#include "torvu-ui/inspector/editors/value_editor.hpp"
#include "torvu-ui/inspector/value_family.hpp"

namespace torvu::inspector_records_test {
namespace {

using namespace inspector_test;

// ---- The value family ------------------------------------------------------------------------

TEST(InspectorValueFamily, EveryMemberCopiesDeeplyAndMovesIntoItsReflectedBox) {
  // Members not yet in the tree would be listed here; all 172 are.
  usize checked = 0;
  // The lambda runs once per type of the family, with T as its template argument. T{} is built
  // afresh in each run, so a member has to be default constructible to pass through here.
  for_each_type(inspector::ValueFamily{}, [&]<class T>() {
    SCOPED_TRACE(std::string(type_name_v<T>));
    const inspector::Value value = inspector::Value::of<T>(T{});
    EXPECT_EQ(value.type_id(), TypeId::of<T>());
    EXPECT_NE(value.downcast<T>(), nullptr);
    EXPECT_EQ(value.debug(), ReflectRef::of(T{}).debug());
    inspector::Value copy = value.clone_box();
    EXPECT_EQ(copy.type_id(), value.type_id());
    EXPECT_NE(copy.identity(), value.identity());
    EXPECT_EQ(copy.debug(), value.debug());
    // The address is taken before the move, since copy gives its object up on the next line;
    // afterwards only the pointer values are compared.
    const void* object = copy.identity();
    ReflectBox boxed = std::move(copy).into_box_reflect();
    EXPECT_EQ(boxed.type_id(), TypeId::of<T>());
    EXPECT_EQ(boxed->data(), object);  // the same object, not a second copy
    ++checked;
  });
  // The loop alone would pass on an empty or shortened family, so the count pins how many types
  // went through it. A type added to the family needs this number raised.
  EXPECT_EQ(checked, 172u);
}

TEST(InspectorValueFamily, CopiesShareWhatTheTypeShares) {
  const inspector::Value text = inspector::Value::of(std::string("abc"));
  const inspector::Value copy = text.clone_box();
  // The buffers are compared by address, not by text: both hold "abc", but each box has its own
  // string.
  EXPECT_NE(copy.downcast<std::string>()->data(), text.downcast<std::string>()->data());
  const ImmutableString interned("shared text");
  // The count is read as a baseline instead of being taken as 1. With n owners here, boxing makes
  // n + 1 and cloning the box n + 2, while the text itself is stored once.
  const usize owners = interned.use_count();
  const inspector::Value boxed = inspector::Value::of(interned);
  const inspector::Value boxed_copy = boxed.clone_box();
  EXPECT_EQ(interned.use_count(), owners + 2);  // one entry, more owners
}

// ---- Change records --------------------------------------------------------------------------

PropertyChanged changed(std::string name, bool value) {
  return PropertyChanged{std::move(name), FieldAction::object(inspector::Value::of(value))};
}

TEST(InspectorRecords, CopiesAreDeepAndNeverEqualTheirSource) {
  // Three records are nested here: a change of item 2 in a collection, holding a property change,
  // holding the boxed bool. A copy has to clone through all of them to reach the value.
  const PropertyChanged original{"items", FieldAction::collection(CollectionAction(CollectionAction::ItemChanged{
                                              2, FieldAction::inspectable(changed("flag", true))}))};
  const PropertyChanged copy = original;
  EXPECT_EQ(copy.debug(), original.debug());
  // The debug texts match and the records still differ, so equality is not a comparison of
  // contents once a boxed value is inside. A record equals itself, as the next line shows.
  EXPECT_FALSE(copy == original);
  EXPECT_TRUE(original == original);
  const PropertyChanged* inner = copy.action.collection_action()->as<CollectionAction::ItemChanged>()->action.inspectable_action();
  const PropertyChanged* inner_original =
      original.action.collection_action()->as<CollectionAction::ItemChanged>()->action.inspectable_action();
  // This looks at the innermost boxed bool, reached by the same path in both records. Different
  // identities show that the copy went all the way down and did not share the box.
  EXPECT_NE(inner->action.object_value()->identity(), inner_original->action.object_value()->identity());

  const FieldAction revert = FieldAction::inheritable(InheritableAction::revert());
  // A revert does not even equal itself, unlike the record above, so code cannot use == to find
  // out whether an action is a revert.
  EXPECT_FALSE(revert == revert);
  // Remove carries just an index and compares by it: 3 equals 3 in a separate object, and 3
  // differs from 4.
  EXPECT_TRUE(CollectionAction(CollectionAction::Remove{3}) == CollectionAction(CollectionAction::Remove{3}));
  EXPECT_FALSE(CollectionAction(CollectionAction::Remove{3}) == CollectionAction(CollectionAction::Remove{4}));
  // Add holds a boxed value, so it goes back to the rule of the property records: equal to itself,
  // unequal to its copy although both hold 1.5.
  const CollectionAction add(CollectionAction::Add{ObjectValue(inspector::Value::of(1.5f))});
  EXPECT_TRUE(add == add);
  EXPECT_FALSE(CollectionAction(add) == add);
}

TEST(InspectorRecords, DebugTexts) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // Each text is compared in full, so spacing, braces and nesting are part of the contract. The
  // ItemChanged case checks that inner records print through their own debug text, and the Custom
  // case that quotes inside a message come out escaped.
  const Case cases[] = {
      {changed("flag", true).debug(), "PropertyChanged { name: \"flag\", action: ObjectAction(ObjectValue { value: true }) }"},
      {FieldAction::inheritable(InheritableAction::revert()).debug(), "InheritableAction(Revert)"},
      {FieldAction::collection(CollectionAction(CollectionAction::Remove{4})).debug(), "CollectionAction(Remove(4))"},
      {CollectionAction(CollectionAction::Add{ObjectValue(inspector::Value::of(std::string("x")))}).debug(),
       "Add(ObjectValue { value: \"x\" })"},
      {CollectionAction(CollectionAction::ItemChanged{1, FieldAction::inspectable(changed("a", false))}).debug(),
       "ItemChanged { index: 1, action: InspectableAction(PropertyChanged { name: \"a\", action: "
       "ObjectAction(ObjectValue { value: false }) }) }"},
      {InspectorError::out_of_sync().debug(), "OutOfSync"},
      {InspectorError::custom("bad \"one\"").debug(), "Custom(\"bad \\\"one\\\"\")"},
      {InspectorError(InspectorError::Group{{InspectorError::out_of_sync(), InspectorError::custom("x")}}).debug(),
       "Group([OutOfSync, Custom(\"x\")])"},
      {InspectorError(InspectorError::Group{}).debug(), "Group([])"},
      {InspectorError(CastError{"speed", TypeId::of<f32>(), TypeId::of<bool>()}).debug(),
       "CastError(TypeMismatch { property_name: \"speed\", expected_type_id: " + TypeId::of<f32>().debug() +
           ", actual_type_id: " + TypeId::of<bool>().debug() + " })"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
  // The prefix and brackets make 10 characters and the id 32 hex digits, 42 in all, which is room
  // for 128 bits.
  EXPECT_EQ(TypeId::of<f32>().debug().size(), std::string("TypeId(0x)").size() + 32);
}

// ---- The editor instance ---------------------------------------------------------------------

TEST(PropertyEditorInstance, DebugAndReflectedFields) {
  // The handles are made by hand from an index and a generation, as the debug texts below show. No
  // user interface is needed, because these checks compare the handles and do not look up their
  // widgets.
  const Handle<UiNode> container(3, 1);
  const Handle<UiNode> editor(4, 2);
  const PropertyEditorInstance simple = PropertyEditorInstance::simple(editor);
  const PropertyEditorInstance custom = PropertyEditorInstance::custom(container, editor);
  EXPECT_EQ(simple.debug(), "Simple { editor: [Idx: 4; Gen: 2] }");
  EXPECT_EQ(custom.debug(), "Custom { container: [Idx: 3; Gen: 1], editor: [Idx: 4; Gen: 2] }");

  // Flattens the descriptors of an instance into one string per field. The strings are built
  // inside the callback, so nothing refers to the span after fields_ref returns.
  const auto names = [](const PropertyEditorInstance& instance) {
    std::vector<std::string> out;
    ReflectRef::of(instance).fields_ref([&](std::span<const FieldRef> fields) {
      for (const FieldRef& f : fields) {
        out.push_back(fmt::format("{}|{}|{}|{}", f.descriptor->name, f.descriptor->display_name,
                                  f.descriptor->read_only, f.descriptor->tag));
      }
    });
    return out;
  };
  // The reflected fields depend on the form the instance is in: one for a simple editor, two for a
  // custom one, each name prefixed with its form and an @.
  EXPECT_EQ(names(simple), (std::vector<std::string>{"Simple@editor|Editor|false|"}));
  EXPECT_EQ(names(custom), (std::vector<std::string>{"Custom@container|Container|false|", "Custom@editor|Editor|false|"}));
  EXPECT_EQ(ReflectRef::of(simple).doc().size(), 189u);
  EXPECT_EQ(ReflectRef::of(simple).type_name(), "torvu_ui::inspector::editors::PropertyEditorInstance");
  ReflectRef::of(custom).fields_ref([&](std::span<const FieldRef> fields) {
    EXPECT_EQ(fields[0].descriptor->doc,
              " A widget that contains the editor. It should include a label to identify the property being edited.");
    EXPECT_EQ(fields[1].descriptor->doc,
              " A property editor. Could be any widget that is capable of editing a property value.");
  });

  // `set` replaces the whole instance; another type comes back unchanged.
  PropertyEditorInstance target = simple;
  // The target starts as a simple instance and receives a custom one, so the assignment has to
  // change the form and not only the handles.
  SetResult swapped = ReflectMut::of(target).set(ReflectBox::make<PropertyEditorInstance>(custom));
  ASSERT_TRUE(swapped.has_value());
  EXPECT_EQ(target, custom);
  SetResult refused = ReflectMut::of(target).set(ReflectBox::make<bool>(true));
  ASSERT_FALSE(refused.has_value());
  // The refused box travels back inside the error, so the caller still owns the value it offered.
  EXPECT_EQ(refused.error().type_id(), TypeId::of<bool>());
}

// Saves the writer to bytes and loads a second visitor from them, so the tests read what the
// binary form really carries and not the tree the writer holds in memory.
Visitor reader_of(Visitor& writer) { return std::move(*Visitor::load_from_memory(writer.save_binary_to_vec().value())); }

TEST(PropertyEditorInstance, SavedFormReadsBackAndRefusesUnknownIds) {
  const Handle<UiNode> container(3, 1);
  const Handle<UiNode> editor(4, 2);
  for (const PropertyEditorInstance& saved :
       {PropertyEditorInstance::simple(editor), PropertyEditorInstance::custom(container, editor)}) {
    SCOPED_TRACE(saved.debug());
    Visitor writer;
    // The same visit call writes and reads, so it needs an object it may change; saved is const,
    // hence the copy.
    PropertyEditorInstance copy = saved;
    ASSERT_TRUE(copy.visit("EditorInstance", writer).has_value());
    Visitor reader = reader_of(writer);
    // Reading starts from a custom instance with handles found in neither saved form. For the
    // simple case the read must therefore switch the form, and a handle left unread would show up
    // as 9.
    PropertyEditorInstance read = PropertyEditorInstance::custom(Handle<UiNode>(9, 9), Handle<UiNode>(9, 9));
    ASSERT_TRUE(read.visit("EditorInstance", reader).has_value());
    EXPECT_EQ(read, saved);
  }

  Visitor writer;
  {
    // Writes a region with nothing but an id, which no instance would save. The inner braces end
    // the life of the region guard before the writer is turned into bytes.
    auto region = writer.enter_region("EditorInstance");
    u32 id = 2;
    ASSERT_TRUE(torvu::visit("Id", id, writer).has_value());
  }
  Visitor reader = reader_of(writer);
  PropertyEditorInstance kept = PropertyEditorInstance::simple(editor);
  const VisitResult result = kept.visit("EditorInstance", reader);
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().to_string().ends_with("Unknown ID for type `PropertyEditorInstance`: `2`"))
      << result.error().to_string();
  // A failed read leaves the instance as it was: the id is refused before any part of kept is
  // changed.
  EXPECT_EQ(kept, PropertyEditorInstance::simple(editor));
}

// ---- The registry ----------------------------------------------------------------------------

TEST(PropertyEditorRegistry, InsertReplacesAndReturnsTheOldEntry) {
  PropertyEditorDefinitionContainer registry;
  EXPECT_EQ(registry.registering_type(), TypeId::of<std::monostate>());
  EXPECT_FALSE(registry.insert(BrokenDefinition{}).has_value());
  std::shared_ptr<const PropertyEditorDefinition> first = registry.definition_of(TypeId::of<Broken>());
  ASSERT_NE(first, nullptr);
  // The registering type is stamped on entries inserted from now on. The entry already present
  // keeps its old one, which is why the returned entry shows std::monostate and the new one
  // Record.
  registry.set_registering_type(TypeId::of<Record>());
  std::optional<PropertyEditorDefinitionContainerEntry> old = registry.insert(BrokenDefinition{});
  ASSERT_TRUE(old.has_value());
  EXPECT_EQ(old->definition, first);
  EXPECT_EQ(old->context_type, TypeId::of<std::monostate>());
  // The replaced definition goes with its last holder: the returned entry and a caller running it.
  const std::weak_ptr<const PropertyEditorDefinition> replaced = old->definition;
  // Two holders are left at this point, the returned entry and first; the registry let go of its
  // share at the insert. Dropping the entry leaves first, and dropping first ends the definition.
  old.reset();
  EXPECT_FALSE(replaced.expired());
  first.reset();
  EXPECT_TRUE(replaced.expired());
  // first is empty by now, so this asks that the key still has a definition after the old one is
  // gone.
  EXPECT_NE(registry.definition_of(TypeId::of<Broken>()), first);
  EXPECT_EQ(registry.entry_of(TypeId::of<Broken>())->context_type, TypeId::of<Record>());
  EXPECT_EQ(registry.len(), 1u);
  EXPECT_EQ(registry.definition_of(TypeId::of<Opaque>()), nullptr);
}

TEST(PropertyEditorRegistry, DefaultEditorsAreRegisteredUnderTheirValueTypes) {
  const PropertyEditorDefinitionContainer registry = PropertyEditorDefinitionContainer::with_default_editors();
  struct Case {
    TypeId type;
    std::string_view debug;
  };
  const Case cases[] = {
      {TypeId::of<bool>(), "BoolPropertyEditorDefinition"},
      {TypeId::of<std::string>(), "StringPropertyEditorDefinition"},
      {TypeId::of<ImmutableString>(), "ImmutableStringPropertyEditorDefinition"},
      {TypeId::of<std::u32string>(), "Utf32StringPropertyEditorDefinition"},
      {TypeId::of<char32_t>(), "CharPropertyEditorDefinition"},
      {TypeId::of<std::filesystem::path>(), "PathPropertyEditorDefinition"},
      {TypeId::of<Uuid>(), "UuidPropertyEditorDefinition"},
      {TypeId::of<KeyBinding>(), "KeyBindingPropertyEditorDefinition"},
      {TypeId::of<Color>(), "ColorPropertyEditorDefinition"},
      {TypeId::of<ColorGradient>(), "ColorGradientPropertyEditorDefinition"},
      {TypeId::of<Curve>(), "CurvePropertyEditorDefinition"},
  };
  // The other families of the set are checked with the set's table.
  EXPECT_GE(registry.len(), std::size(cases) + 133 + 5 + value_editors::Families::size + 13);
  for (const Case& c : cases) {
    const auto entry = registry.entry_of(c.type);
    // An assertion and not an expectation, because the lines below read through the entry and must
    // not run when the key is absent.
    ASSERT_TRUE(entry.has_value()) << c.debug;
    EXPECT_EQ(entry->definition->debug(), c.debug);
    // The key an entry is found under and the type its definition reports have to agree, since
    // insert is given no key of its own.
    EXPECT_EQ(entry->definition->value_type_id(), c.type);
    EXPECT_EQ(entry->context_type, TypeId::of<std::monostate>());
  }
  // Two registries share no definition objects.
  const PropertyEditorDefinitionContainer other = PropertyEditorDefinitionContainer::with_default_editors();
  EXPECT_NE(other.definition_of(TypeId::of<bool>()), registry.definition_of(TypeId::of<bool>()));
}

TEST(PropertyEditorRegistry, AMoveTakesTheEntriesAndLeavesAnEmptyRegistryThatStillRegisters) {
  PropertyEditorDefinitionContainer source;
  source.set_registering_type(TypeId::of<Record>());
  source.insert(BrokenDefinition{});
  const std::shared_ptr<const PropertyEditorDefinition> broken = source.definition_of(TypeId::of<Broken>());
  PropertyEditorDefinitionContainer moved(std::move(source));
  EXPECT_EQ(moved.definition_of(TypeId::of<Broken>()), broken);
  EXPECT_EQ(moved.registering_type(), TypeId::of<Record>());
  EXPECT_EQ(moved.len(), 1u);
  // The source is used after the move on purpose: the container promises an empty, working
  // registry here, which is more than the language asks of a moved-from object.
  EXPECT_EQ(source.len(), 0u);
  EXPECT_EQ(source.definition_of(TypeId::of<Broken>()), nullptr);
  // Each goes on with a table of its own: an insert into one is not seen by the other.
  EXPECT_FALSE(source.insert(FramedDefinition{}).has_value());
  EXPECT_NE(source.definition_of(TypeId::of<Framed>()), nullptr);
  EXPECT_EQ(moved.definition_of(TypeId::of<Framed>()), nullptr);
  // Returns an entry because the move brought a definition for Broken along; the length therefore
  // stays 1. The source, checked next, does not see the insert.
  EXPECT_TRUE(moved.insert(BrokenDefinition{}).has_value());
  EXPECT_EQ(source.definition_of(TypeId::of<Broken>()), nullptr);
  EXPECT_EQ(moved.len(), 1u);
  EXPECT_EQ(source.len(), 1u);
}

// A definition that nests a context for its value's fields and registers a definition while it
// builds, as an editor of nested objects may.
struct Outer {
  // The field's type is what picks the editor: NestingDefinition reports Record as its value type,
  // so building an Outer leads to its create_instance.
  Record inner;
  TORVU_REFLECT(Outer, "inspector_test::Outer", "torvu-ui", TORVU_FIELD(inner))
};

class NestingDefinition final : public PropertyEditorDefinition {
 public:
  std::string debug() const override { return "NestingDefinition"; }
  TypeId value_type_id() const override { return TypeId::of<Record>(); }
  // Runs while the outer build is in progress, and uses the same registry twice: the nested
  // context looks up definitions for the fields of the Record, then the insert writes to it.
  CreateInstanceResult create_instance(PropertyEditorBuildContext ctx) const override {
    const auto value = ctx.property.cast_value<Record>();
    // A value of another type ends the build here with the cast error wrapped in an
    // InspectorError, before the double dereference below, which unwraps the result and then its
    // pointer.
    if (!value) return std::unexpected(InspectorError(value.error()));
    // The nested context shares the build context and the registry with the outer one and sits one
    // layer deeper, so an outer layer of 0 gives 1 here.
    InspectorContext nested = InspectorContext::from_object(InspectorContextArgs{
        .object = ReflectRef::of(**value),
        .ctx = ctx.build_ctx,
        .definition_container = ctx.definition_container,
        .layer_index = ctx.layer_index + 1,
        .base_path = ctx.base_path,
    });
    ctx.definition_container->insert(FramedDefinition{});
    // Only the panel's handle goes out, as the editor of the whole Record; the entries of the
    // nested context end with this method.
    return PropertyEditorInstance::simple(nested.stack_panel);
  }
  CreateMessageResult create_message(PropertyEditorMessageContext) const override { return std::nullopt; }
  std::optional<PropertyChanged> translate_message(PropertyEditorTranslationContext) const override {
    return std::nullopt;
  }
};

TEST(PropertyEditorRegistry, ANestedBuildThatRegistersFinishes) {
  // Everything the builder thread touches is held by a shared pointer and captured by value. If
  // the test gives up and returns, the detached thread still owns what it is using.
  auto ui = std::make_shared<UserInterface>(glm::vec2(400.0f, 300.0f));
  auto registry = test_registry();
  registry->insert(NestingDefinition{});
  auto outer = std::make_shared<Outer>();
  auto done = std::make_shared<std::atomic<bool>>(false);
  auto entries = std::make_shared<std::atomic<usize>>(0);
  // Holding the registry's lock across the definition's call would hang the insert for good; the
  // build runs on a thread so that the test can fail instead.
  std::thread builder([=] {
    BuildContext ctx(*ui);
    const InspectorContext context = InspectorContext::from_object(InspectorContextArgs{
        .object = ReflectRef::of(*outer), .ctx = ctx, .definition_container = registry});
    // The count is stored before the flag, so whoever sees done as true also finds the final
    // count.
    entries->store(context.entries.size());
    done->store(true);
  });
  // The steady clock does not jump when the system time is changed, so the wait is five seconds at
  // most, plus one short sleep.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done->load() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!done->load()) {
    // The thread has to be detached before FAIL returns: destroying a joinable std::thread ends
    // the whole program, and joining a hung one would wait for ever.
    builder.detach();
    FAIL() << "a nested build that registers a definition hung";
  }
  builder.join();
  // Outer has one field and so one entry. The fields of the nested Record belong to the nested
  // context and are not counted here.
  EXPECT_EQ(entries->load(), 1u);
}

// A definition under any key that tells which insert made it; its destructor clears a mark, so a
// reader handed a dead one sees it.
class VersionedDefinition final : public PropertyEditorDefinition {
 public:
  // The key is passed in and not tied to a C++ type, so one class can fill hundreds of slots, and
  // the version tells the definitions under one key apart.
  VersionedDefinition(TypeId key, u32 version) : key_(key), version_(version) {}
  ~VersionedDefinition() override { mark_ = 0; }
  std::string debug() const override { return "VersionedDefinition"; }
  TypeId value_type_id() const override { return key_; }
  CreateInstanceResult create_instance(PropertyEditorBuildContext) const override {
    return std::unexpected(InspectorError::out_of_sync());
  }
  CreateMessageResult create_message(PropertyEditorMessageContext) const override { return std::nullopt; }
  std::optional<PropertyChanged> translate_message(PropertyEditorTranslationContext) const override {
    return std::nullopt;
  }
  u32 version() const { return version_; }
  bool alive() const { return mark_ == kAlive; }

 private:
  static constexpr u32 kAlive = 0x5eed1e55;
  TypeId key_;
  u32 version_;
  // Volatile makes the compiler carry out the clearing write in the destructor, which it could
  // otherwise drop because the object is ending anyway.
  volatile u32 mark_ = kAlive;
};

// The struct has no content; each N makes a distinct type and with it a distinct TypeId.
template <usize N>
struct RaceKey {};
template <usize... Ns>
std::vector<TypeId> race_keys(std::index_sequence<Ns...>) {
  // The pack expands in order, so element i of the result is the id of RaceKey<i>.
  return {TypeId::of<RaceKey<Ns>>()...};
}

TEST(PropertyEditorRegistry, ReadersRacingAWriterSeeTheOldOrTheNewDefinition) {
  // Enough keys added under the readers for the table to grow several times while they probe it.
  constexpr usize kBefore = 40;
  constexpr usize kKeys = 400;
  // With 40 early keys, 6000 rounds replace each of them 150 times, ending at version 151. The 360
  // later keys come in one every eighth round, the last in round 2872.
  constexpr u32 kRounds = 6000;
  constexpr usize kReaders = 3;
  const std::vector<TypeId> keys = race_keys(std::make_index_sequence<kKeys>());
  PropertyEditorDefinitionContainer registry;
  // Per key: the newest version whose insert has returned, and the newest one begun.
  std::vector<std::atomic<u32>> done(kKeys);
  std::vector<std::atomic<u32>> begun(kKeys);
  for (usize k = 0; k < kBefore; ++k) {
    registry.insert(VersionedDefinition(keys[k], 1));
    done[k] = 1;
    begun[k] = 1;
  }
  std::atomic<bool> stop{false};
  std::atomic<usize> running{0};
  struct Faults {
    usize missing = 0, dead = 0, wrong_key = 0, stale = 0, unknown = 0, reads = 0;
  };
  // Each reader writes to its own element, and the test reads them after the joins, so plain
  // counters are enough.
  std::vector<Faults> faults(kReaders);
  std::vector<std::thread> readers;
  for (usize r = 0; r < kReaders; ++r) {
    // r is captured by copy because the loop goes on changing it while the thread runs; the rest
    // is captured by reference and outlives the threads, which are joined below.
    readers.emplace_back([&, r] {
      Faults& f = faults[r];
      // 7 and 400 share no factor, so a reader visits all the keys before it returns to one. The
      // different starting points keep the readers on different keys at first.
      for (usize i = r; !stop.load(std::memory_order_relaxed); i = (i + 7) % kKeys) {
        // The floor must be read before the lookup and the ceiling after it. With floor 3 and
        // ceiling 4 the reader may find version 3 or 4; 2 would be stale and 5 unknown. In the
        // other order a correct lookup could be counted as a fault.
        const u32 floor = done[i].load(std::memory_order_acquire);
        const std::shared_ptr<const PropertyEditorDefinition> found = registry.definition_of(keys[i]);
        const u32 ceiling = begun[i].load(std::memory_order_acquire);
        if (++f.reads == 1) running.fetch_add(1);
        if (found == nullptr) {
          // Finding nothing is a fault only if an insert of this key had returned before the
          // lookup; with a floor of 0 the key may simply not be there yet.
          f.missing += floor != 0;
          continue;
        }
        // The cast needs no check because this registry is filled with VersionedDefinition objects
        // and nothing else.
        const auto& versioned = static_cast<const VersionedDefinition&>(*found);
        f.dead += !versioned.alive();
        f.wrong_key += versioned.value_type_id() != keys[i];
        f.stale += versioned.version() < floor;
        f.unknown += versioned.version() > ceiling;
      }
    });
  }
  // The writer adds the other keys one by one and replaces the early ones in turn, dropping each
  // replaced definition at once, so that a reader still holding one is its last owner.
  // The readers are all probing before the first write.
  while (running.load() < kReaders) std::this_thread::yield();
  usize next_key = kBefore;
  for (u32 round = 0; round < kRounds; ++round) {
    const usize k = round % kBefore;
    const u32 version = begun[k].load() + 1;
    // Announced before the insert, while done follows after it. A reader could otherwise meet a
    // version that begun does not cover yet and count it as unknown.
    begun[k].store(version, std::memory_order_release);
    std::optional<PropertyEditorDefinitionContainerEntry> old =
        registry.insert(VersionedDefinition(keys[k], version));
    EXPECT_TRUE(old.has_value());
    old.reset();
    done[k].store(version, std::memory_order_release);
    if (next_key < kKeys && round % 8 == 0) {
      begun[next_key].store(1, std::memory_order_release);
      EXPECT_FALSE(registry.insert(VersionedDefinition(keys[next_key], 1)).has_value());
      done[next_key].store(1, std::memory_order_release);
      ++next_key;
    }
  }
  // The readers stop first and are joined before their counters are read; the join is what makes
  // their plain writes visible here.
  stop = true;
  for (std::thread& reader : readers) reader.join();
  for (const Faults& f : faults) {
    EXPECT_GT(f.reads, 0u);
    EXPECT_EQ(f.missing, 0u) << "a key present before the read was not found";
    EXPECT_EQ(f.dead, 0u) << "a definition was handed out after it died";
    EXPECT_EQ(f.wrong_key, 0u);
    EXPECT_EQ(f.stale, 0u) << "a definition replaced before the read began";
    EXPECT_EQ(f.unknown, 0u);
  }
  EXPECT_EQ(registry.len(), kKeys);
  for (usize k = 0; k < kKeys; ++k) {
    const auto found = registry.definition_of(keys[k]);
    ASSERT_NE(found, nullptr);
    // With the writer finished, the lookup must give exactly the last version: 151 for the first
    // 40 keys and 1 for the others.
    EXPECT_EQ(static_cast<const VersionedDefinition&>(*found).version(), done[k].load());
  }
}

TEST(PropertyEditorRegistry, EntriesReadDuringReplacementsPairEachDefinitionWithItsOwnContext) {
  // Odd versions are registered under one registering type and even ones under another, so an
  // entry whose context does not match its definition's version was put together from two nodes.
  constexpr usize kKeys = 16;
  constexpr u32 kRounds = 4000;
  constexpr usize kReaders = 2;
  // Ties the context to the version by parity, so a reader can work out the right context from the
  // definition alone, without a second shared table.
  const auto context_of = [](u32 version) { return version % 2 == 1 ? TypeId::of<Record>() : TypeId::of<Opaque>(); };
  const std::vector<TypeId> keys = race_keys(std::make_index_sequence<kKeys>());
  PropertyEditorDefinitionContainer registry;
  registry.set_registering_type(context_of(1));
  for (const TypeId key : keys) registry.insert(VersionedDefinition(key, 1));
  std::atomic<bool> stop{false};
  std::atomic<usize> running{0};
  struct Faults {
    usize missing = 0, dead = 0, torn = 0, reads = 0;
  };
  std::vector<Faults> faults(kReaders);
  std::vector<std::thread> readers;
  for (usize r = 0; r < kReaders; ++r) {
    readers.emplace_back([&, r] {
      Faults& f = faults[r];
      for (usize i = r; !stop.load(std::memory_order_relaxed); i = (i + 5) % kKeys) {
        // The entry is the reader's own and shares ownership of its definition, so both can be
        // examined after the writer has replaced them in the registry.
        const std::optional<PropertyEditorDefinitionContainerEntry> entry = registry.entry_of(keys[i]);
        if (++f.reads == 1) running.fetch_add(1);
        if (!entry.has_value() || entry->definition == nullptr) {
          // All the keys are inserted before the readers start and are only replaced later, so an
          // absent entry is a fault at any time.
          ++f.missing;
          continue;
        }
        const auto& versioned = static_cast<const VersionedDefinition&>(*entry->definition);
        f.dead += !versioned.alive();
        f.torn += entry->context_type != context_of(versioned.version());
      }
    });
  }
  while (running.load() < kReaders) std::this_thread::yield();
  // Only the writing thread uses these versions, so they need no atomics.
  std::vector<u32> versions(kKeys, 1);
  for (u32 round = 0; round < kRounds; ++round) {
    const usize k = round % kKeys;
    const u32 version = ++versions[k];
    // The registering type has to change before the insert, which stamps whatever is set at that
    // moment. Reversed, version 2 would carry the context of version 1, and readers would count it
    // as torn.
    registry.set_registering_type(context_of(version));
    std::optional<PropertyEditorDefinitionContainerEntry> old = registry.insert(VersionedDefinition(keys[k], version));
    EXPECT_TRUE(old.has_value());
    if (old.has_value()) {
      // The returned entry must carry the context of the version it held: when version 2 replaces
      // 1, the old entry says Record and the new one Opaque.
      EXPECT_EQ(old->context_type, context_of(version - 1));
    }
    old.reset();
  }
  stop = true;
  for (std::thread& reader : readers) reader.join();
  for (const Faults& f : faults) {
    EXPECT_GT(f.reads, 0u);
    EXPECT_EQ(f.missing, 0u);
    EXPECT_EQ(f.dead, 0u) << "an entry held a definition after it died";
    EXPECT_EQ(f.torn, 0u) << "an entry paired a definition with another version's context";
  }
}

}  // namespace
}  // namespace torvu::inspector_records_test
