// Values in Cell and RefCell holders: edited exactly as the inner value would be, through the
// registry's definition of the inner type; borrows given back on every path.
#include <gtest/gtest.h>

#include "torvu-ui/text_box.hpp"
#include "inspector/inspector_test_support.hpp"
#include "inspector/recording_definition.hpp"
#include "torvu-ui/inspector/editors/cell.hpp"
#include "torvu-ui/inspector/editors/collection_members.hpp"
#include "torvu-ui/inspector/editors/container.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"

namespace torvu::holder_editors_test {
namespace {

using namespace inspector_test;

// A held value and a plain one sit side by side: level and plain_level start at the same 7, so a
// row built for the Cell can be compared with the row of a bare u8. The other fields give each
// holder kind something to edit.
struct Holders {
  Cell<u8> level{7};
  u8 plain_level = 7;
  Cell<f32> speed{1.5f};
  RefCell<FormattedText> text;
  // Two default elements, so a list built from the field has an index 0 and an index 1 to check.
  RefCell<std::vector<GridDimension>> rows{std::vector<GridDimension>(2)};

  // level and plain_level carry the same display name and the same 1 to 9 range; a difference
  // between their rows then comes from the holder and not from the field's metadata.
  TORVU_REFLECT(Holders, "holder_editors_test::Holders", "torvu-ui",
                TORVU_FIELD(level).display_name("Level").min(1.0).max(9.0),
                TORVU_FIELD(plain_level).display_name("Level").min(1.0).max(9.0),
                TORVU_FIELD(speed).display_name("Speed"), TORVU_FIELD(text).display_name("Text"),
                TORVU_FIELD(rows).display_name("Rows"))
};

// Stands in for an inner definition.
template <class T>
using InnerProbe = RecordingDefinition<T>;
using Probe = RecordingProbe;

// Runs f on the named field inside the fields_ref callback, as the FieldRef is handed out there; a
// caller carries its result out through a captured reference. The function returns void because
// ASSERT_TRUE needs that. An unknown name fails the test without calling f, and the caller goes on
// with whatever it had set beforehand.
template <class F>
void with_field(const Holders& object, std::string_view name, F&& f) {
  bool found = false;
  ReflectRef::of(object).fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& field : fields) {
      if (field.name() != name) continue;
      found = true;
      f(field);
    }
  });
  ASSERT_TRUE(found) << name;
}

// Calls a definition directly, with no inspector around it, so a test sees the raw result of each
// of its three operations. Tests swap registry before a call to decide which inner definitions the
// holder can find.
struct HolderUi {
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  Holders object;
  std::shared_ptr<PropertyEditorDefinitionContainer> registry = PropertyEditorDefinitionContainer::shared_default_editors();

  CreateInstanceResult build(const PropertyEditorDefinition& definition, std::string_view field_name) {
    // std::expected needs a starting value; this error is what remains if with_field finds no such
    // field.
    CreateInstanceResult result = std::unexpected(InspectorError::custom("no field"));
    with_field(object, field_name, [&](const FieldRef& field) {
      BuildContext ctx(ui);
      result = definition.create_instance(PropertyEditorBuildContext{.build_ctx = ctx,
                                                                     .property = field,
                                                                     .definition_container = registry,
                                                                     .layer_index = 2,
                                                                     .name_column_width = 130.0f,
                                                                     .base_path = "root"});
    });
    return result;
  }
  // Asks the definition for the message that would bring editor up to date with the field's
  // present value. There are two layers in the result: an error, or an optional message that is
  // empty when nothing needs to be sent.
  CreateMessageResult sync(const PropertyEditorDefinition& definition, std::string_view field_name,
                           Handle<UiNode> editor) {
    CreateMessageResult result = std::unexpected(InspectorError::custom("no field"));
    with_field(object, field_name, [&](const FieldRef& field) {
      result = definition.create_message(PropertyEditorMessageContext{
          .editor = editor, .ui = ui, .property = field, .definition_container = registry, .base_path = "root"});
    });
    return result;
  }
  // Takes a name and a message but no field, so a translation has no access to the held value
  // through its context.
  std::optional<PropertyChanged> translate(const PropertyEditorDefinition& definition, std::string_view name,
                                           const UiMessage& message) {
    return definition.translate_message(
        PropertyEditorTranslationContext{.name = name, .message = message, .definition_container = registry});
  }
};

TEST(HolderDefinitions, KeysAndDebugTexts) {
  // The text leaves out the inner type: bool and f64 give the same line.
  EXPECT_EQ(CellPropertyEditorDefinition<bool>{}.debug(), "CellPropertyEditorDefinition\n");
  EXPECT_EQ(CellPropertyEditorDefinition<f64>{}.debug(), "CellPropertyEditorDefinition\n");
  EXPECT_EQ(RefCellPropertyEditorDefinition<FormattedText>{}.debug(), "RefCellPropertyEditorDefinition\n");
  // A definition is keyed by the whole holder type, Cell<f32> here and not f32, which is what lets
  // it share a registry with the plain f32 definition.
  EXPECT_EQ(CellPropertyEditorDefinition<f32>{}.value_type_id(), TypeId::of<Cell<f32>>());
  EXPECT_EQ(RefCellPropertyEditorDefinition<FormattedText>{}.value_type_id(), TypeId::of<RefCell<FormattedText>>());
  // The default set holds every holder beside its inner type's own definition.
  const auto registry = PropertyEditorDefinitionContainer::shared_default_editors();
  for (const TypeId holder :
       {TypeId::of<Cell<isize>>(), TypeId::of<Cell<usize>>(), TypeId::of<Cell<u8>>(), TypeId::of<Cell<i8>>(),
        TypeId::of<Cell<u16>>(), TypeId::of<Cell<i16>>(), TypeId::of<Cell<u32>>(), TypeId::of<Cell<i32>>(),
        TypeId::of<Cell<u64>>(), TypeId::of<Cell<i64>>(), TypeId::of<Cell<f32>>(), TypeId::of<Cell<f64>>(),
        TypeId::of<Cell<bool>>(), TypeId::of<Cell<glm::mat2>>(), TypeId::of<Cell<glm::mat3>>(),
        TypeId::of<Cell<glm::mat4>>(), TypeId::of<RefCell<std::vector<GridDimension>>>(),
        TypeId::of<RefCell<FormattedText>>()}) {
    const auto definition = registry->definition_of(holder);
    ASSERT_NE(definition, nullptr);
    // Checks that the entry found under a key also reports that key as its own type.
    EXPECT_EQ(definition->value_type_id(), holder);
  }
  EXPECT_NE(registry->definition_of(TypeId::of<f32>()), registry->definition_of(TypeId::of<Cell<f32>>()));
}

TEST(HolderDefinitions, ACellRowIsThePlainValuesRowUnderTheHoldersName) {
  HolderUi h;
  const auto cell = h.build(CellPropertyEditorDefinition<u8>{}, "level");
  // The reference row comes from the definition the registry itself holds for u8, the same
  // registry the Cell definition gets for its inner lookup.
  const auto plain = h.build(*h.registry->definition_of(TypeId::of<u8>()), "plain_level");
  ASSERT_TRUE(cell.has_value() && plain.has_value());
  ASSERT_NE(cell->as_simple(), nullptr);
  ASSERT_NE(plain->as_simple(), nullptr);
  const auto* shown = h.ui.try_get_of<NumericUpDown<u8>>(cell->editor());
  const auto* reference = h.ui.try_get_of<NumericUpDown<u8>>(plain->editor());
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(shown->value.get(), 7);
  // The range is read off the field's metadata, so it has to pass through the holder along with
  // the value. Handing on just the 7 would lose the 1 to 9 limits.
  EXPECT_EQ(shown->min_value.get(), reference->min_value.get());
  EXPECT_EQ(shown->max_value.get(), reference->max_value.get());
  EXPECT_EQ(h.ui.node(cell->editor()).widget().margin.get(), h.ui.node(plain->editor()).widget().margin.get());

  // A new value reaches the inner definition at the next refresh.
  h.object.level.set(9);
  // The editor was built with 7 and the cell now holds 9, the top of the range, so the refresh has
  // to answer with a message. The outer has_value rules out an error, the inner one an empty
  // answer.
  const auto message = h.sync(CellPropertyEditorDefinition<u8>{}, "level", cell->editor());
  ASSERT_TRUE(message.has_value() && message->has_value());
  EXPECT_EQ(*(*message)->data<NumericUpDownMessage<u8>>(),
            NumericUpDownMessage<u8>(NumericUpDownMessage<u8>::Value{9}));
}

TEST(HolderDefinitions, NoInnerDefinitionComesBeforeTheCastError) {
  HolderUi h;
  // An empty registry makes the inner lookup fail for every type, u8 included.
  h.registry = std::make_shared<PropertyEditorDefinitionContainer>();
  const CellPropertyEditorDefinition<u8> cell;
  // "speed" is no Cell<u8>, but without a u8 definition the field is never read.
  for (const std::string_view field : {"level", "speed"}) {
    const auto built = h.build(cell, field);
    ASSERT_FALSE(built.has_value());
    // Errors are compared through their debug text. For "speed" this also proves the order: had
    // the cast been tried first, the result would be a CastError.
    EXPECT_EQ(built.error().debug(), InspectorError::custom("No editor!").debug());
    const auto synced = h.sync(cell, field, Handle<UiNode>(1, 1));
    ASSERT_FALSE(synced.has_value());
    EXPECT_EQ(synced.error().debug(), InspectorError::custom("No editor!").debug());
  }
  // A translation has no error channel, so a lacking inner definition shows up as no record at
  // all.
  EXPECT_FALSE(h.translate(cell, "level", UiMessage::from_widget(Handle<UiNode>(1, 1), Probe{})).has_value());

  h.registry = PropertyEditorDefinitionContainer::shared_default_editors();
  // Same field and same definition as in the loop; with u8 registered again the call gets as far
  // as the cast, and Cell<f32> is not Cell<u8>.
  const auto built = h.build(cell, "speed");
  ASSERT_FALSE(built.has_value());
  const auto* cast = std::get_if<CastError>(&built.error().value);
  ASSERT_NE(cast, nullptr);
  // The cast error names the field it failed on, so the message in the inspector can be traced to
  // a row.
  EXPECT_EQ(cast->property_name, "speed");
}

TEST(HolderDefinitions, ACellEditIsThePlainValuesRecord) {
  HolderUi h;
  const auto built = h.build(CellPropertyEditorDefinition<f32>{}, "speed");
  ASSERT_TRUE(built.has_value());
  // The message comes from the editor that the inner definition built, so it is a plain f32
  // message with no trace of the Cell.
  const auto record = h.translate(CellPropertyEditorDefinition<f32>{}, "speed",
                                  UiMessage::from_widget(built->editor(), NumericUpDownMessage<f32>(
                                                                              NumericUpDownMessage<f32>::Value{2.5f})));
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->name, "speed");
  ASSERT_NE(record->action.object_value(), nullptr);
  // The record carries a bare f32, 2.5, not a Cell<f32>; whoever applies it has to set the cell's
  // content.
  EXPECT_EQ(*record->action.object_value()->downcast<f32>(), 2.5f);
}

// Runs once with a working inner definition and once with a failing one, since an early return on
// an error is where a borrow could be left behind.
TEST(HolderDefinitions, ARefCellIsBorrowedOnlyForTheCall) {
  for (const bool fail : {false, true}) {
    HolderUi h;
    InnerProbe<FormattedText> inner;
    if (fail) inner.knobs->fail_at = 0;  // the build and the sync
    h.registry = std::make_shared<PropertyEditorDefinitionContainer>();
    h.registry->insert(inner);
    const RefCellPropertyEditorDefinition<FormattedText> definition;
    {
      // Lent out for reading elsewhere meanwhile: both calls still work.
      const auto outside = h.object.text.try_borrow();
      // A shared borrow allows more readers but no writer, so the calls below can work only if
      // they borrow for reading.
      ASSERT_TRUE(outside.has_value());
      const auto built = h.build(definition, "text");
      EXPECT_EQ(built.has_value(), !fail);
      EXPECT_EQ(h.sync(definition, "text", Handle<UiNode>(1, 1)).has_value(), !fail);
      // Two calls on the failing pass as well: the error comes from the inner definition itself,
      // after the holder has reached it.
      EXPECT_EQ(inner.calls(), 2u);
      ASSERT_EQ(inner.built->size(), 1u);
      // The inner definition is given the holder's field name, with no suffix for the value
      // inside.
      EXPECT_EQ(inner.built->front().name, "text");
      EXPECT_TRUE(inner.built->front().reads_as_value);
      EXPECT_TRUE(inner.synced->at(0).reads_as_value);
    }
    // Every borrow the calls took was given back.
    EXPECT_FALSE(h.object.text.is_borrowed());
    // The outside guard ended with the block above, so a borrow still open here would be one the
    // calls left. Borrowing for writing is the stricter check, as a single remaining reader
    // refuses it.
    EXPECT_TRUE(h.object.text.try_borrow_mut().has_value());
  }
}

TEST(HolderDefinitions, TranslationNeverBorrows) {
  HolderUi h;
  InnerProbe<FormattedText> inner;
  h.registry = std::make_shared<PropertyEditorDefinitionContainer>();
  h.registry->insert(inner);
  // Held to the end of the test. While a writer is out no other borrow can succeed, so a
  // translation that touched the cell could not pass unnoticed.
  const auto writer = h.object.text.try_borrow_mut();
  ASSERT_TRUE(writer.has_value());
  const auto record = h.translate(RefCellPropertyEditorDefinition<FormattedText>{}, "text",
                                  UiMessage::from_widget(Handle<UiNode>(1, 1), Probe{}));
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->name, "text");
}

TEST(HolderDefinitionsDeathTest, ARefCellLentForWritingStopsTheBuild) {
  // The threadsafe style starts the test program again for the death check instead of carrying on
  // from a plain fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The whole setup is inside the statement, so it happens in the child process that is expected
  // to die. Unlike the translation above, a build has to read the text and cannot go on while a
  // writer holds it. The check also needs the given words in the child's error output.
  EXPECT_DEATH(
      {
        HolderUi h;
        InnerProbe<FormattedText> inner;
        h.registry = std::make_shared<PropertyEditorDefinitionContainer>();
        h.registry->insert(inner);
        const auto writer = h.object.text.try_borrow_mut();
        (void)h.build(RefCellPropertyEditorDefinition<FormattedText>{}, "text");
      },
      "already mutably borrowed");
}

// A grid's rows in a RefCell reach the list editor, whose elements use the registry's own
// GridDimension definition.
TEST(HolderDefinitions, ARefCellOfGridRowsIsAListField) {
  HolderUi h;
  InnerProbe<GridDimension> element;
  h.registry = std::make_shared<PropertyEditorDefinitionContainer>();
  // The probe is the sole GridDimension definition put in by hand, so its records show whether the
  // list asks the registry for its elements' editors.
  h.registry->insert(element);
  register_collection_editors(*h.registry);
  const auto definition = h.registry->definition_of(TypeId::of<RefCell<std::vector<GridDimension>>>());
  ASSERT_NE(definition, nullptr);
  const auto built = h.build(*definition, "rows");
  ASSERT_TRUE(built.has_value()) << built.error().debug();
  const auto* editor = h.ui.try_get_of<CollectionEditor<GridDimension>>(built->editor());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->items.size(), 2u);
  // One inner build for each of the two elements.
  ASSERT_EQ(element.built->size(), 2u);
  // An element is named by the field and its index in brackets; with two elements the last one
  // built is "rows[1]".
  EXPECT_EQ(element.built->back().name, "rows[1]");
  EXPECT_TRUE(element.built->back().reads_as_value);
  // The build went through both elements while the vector was borrowed, and the borrow has ended
  // with the call.
  EXPECT_FALSE(h.object.rows.is_borrowed());
}

}  // namespace
}  // namespace torvu::holder_editors_test
