// The leaf definitions, one table over all of them: the widget each builds and its settings, the
// request that shows a value, and which reports become change records.
#include <gtest/gtest.h>

#include <functional>

#include "inspector/inspector_test_support.hpp"
#include "torvu-core/reflect/uuid.hpp"
#include "torvu-ui/check_box.hpp"
#include "torvu-ui/inspector/editors/leaf.hpp"
#include "torvu-ui/key_binding.hpp"
#include "torvu-ui/path_editor.hpp"
#include "torvu-ui/text_box.hpp"
#include "torvu-ui/uuid_editor.hpp"

namespace torvu::inspector_leaf_test {
namespace {

using namespace inspector_test;

// Holds one field for each case in leaf_cases() plus a number that no case edits. The initial
// values are also written out in the cases' expected widgets and messages, so changing one here
// means changing its case too.
struct Leaves {
  bool flag = true;
  std::string text = "plain";
  ImmutableString interned{"interned"};
  // Code points that take one, two, three and four bytes in UTF-8, so the conversion to the text
  // box's string meets every encoded length.
  std::u32string characters = U"a\u00e9\u20ac\U0001F600";
  char32_t letter = U'\U0001F600';
  std::filesystem::path path = std::string("data/\xff.bin");  // not UTF-8
  Uuid id = uuid_literal("01234567-89ab-cdef-0123-456789abcdef");
  KeyBinding key = KeyBinding::of(KeyCode::KeyW);
  // An i32 matches no leaf definition's value type, which is what the mismatch test relies on.
  i32 number = 7;

  TORVU_REFLECT(Leaves, "inspector_test::Leaves", "torvu-ui", TORVU_FIELD(flag), TORVU_FIELD(text),
                TORVU_FIELD(interned), TORVU_FIELD(characters), TORVU_FIELD(letter), TORVU_FIELD(path),
                TORVU_FIELD(id), TORVU_FIELD(key), TORVU_FIELD(number))
};

// Calls `f` with the field named `name`.
void with_field(const Leaves& leaves, std::string_view name, const std::function<void(const FieldRef&)>& f) {
  // Without this flag a misspelt field name would skip the callback, and every check inside it,
  // while the test still passed.
  bool found = false;
  ReflectRef::of(leaves).fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& field : fields) {
      if (field.name() == name) {
        found = true;
        f(field);
      }
    }
  });
  // A fatal assertion returns from its own function only, so the caller carries on after a failure
  // here.
  ASSERT_TRUE(found) << name;
}

// A report needs the handle of its editor, but the table is filled before any widget exists. It is
// therefore kept as a function that the test calls once the editor has been built.
struct Report {
  std::function<UiMessage(Handle<UiNode>)> make;
  std::optional<std::string> value;  // the new value's debug text; none: the report is refused
};

// Filled by position, so the member order must match the initialisers in leaf_cases(). The string
// views point at literals and stay valid when a case is moved or the table is returned.
struct LeafCase {
  std::string_view field;
  std::shared_ptr<const PropertyEditorDefinition> definition;
  std::string_view debug;
  Thickness margin;
  glm::vec2 min_size;
  VerticalAlignment vertical_alignment;
  std::function<void(const UserInterface&, Handle<UiNode>)> check_built;  // widget type, builder settings, value
  std::string message;  // what create_message makes, as payload text
  std::vector<Report> reports;
};

// The payload is captured by value because the returned function outlives this call.
template <class M>
std::function<UiMessage(Handle<UiNode>)> report(M payload) {
  return [payload](Handle<UiNode> editor) { return UiMessage::from_widget(editor, payload); };
}
TextMessage text(std::string value) { return TextMessage(TextMessage::Text{std::move(value)}); }

// Checks the settings shared by the four editors built on a text box. The shown text and the
// commit mode are parameters because they differ between cases.
void check_text_box(const UserInterface& ui, Handle<UiNode> editor, std::string_view shown, TextCommitMode mode) {
  const TextBox* box = ui.try_get_of<TextBox>(editor);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), shown);
  EXPECT_EQ(box->commit_mode.get(), mode);
  EXPECT_EQ(box->formatted_text.wrap.get(), WrapMode::Word);
  EXPECT_EQ(box->formatted_text.vertical_alignment.get(), VerticalAlignment::Center);
  EXPECT_FALSE(box->multiline.get());
  EXPECT_TRUE(box->editable.get());
}

// Makes a new table on each call. Cases whose reports are complete are pushed directly; the
// text-based ones are named first so that the shared refusals can be appended before they are
// moved in.
std::vector<LeafCase> leaf_cases() {
  const Thickness rows = Thickness::left_top_right_bottom(0.0f, 1.0f, 0.0f, 1.0f);
  const Thickness ones = Thickness::uniform(1.0f);
  const glm::vec2 none(0.0f);
  const glm::vec2 line(0.0f, 17.0f);
  // These are the same message type as an accepted text report but other alternatives of it, so a
  // definition that looked at the message type alone would fail here. It returns a new vector each
  // time because callers move the elements out.
  const auto other_text_variants = [] {
    return std::vector<Report>{{report(TextMessage(TextMessage::BBCode{"[b]x[/b]"})), std::nullopt},
                               {report(TextMessage(TextMessage::Wrap{WrapMode::Letter})), std::nullopt}};
  };
  std::vector<LeafCase> cases;
  // The check box has three states and the field two: true and false become records, while the
  // undetermined state has no bool to stand for it and is refused.
  cases.push_back({"flag", std::make_shared<BoolPropertyEditorDefinition>(), "BoolPropertyEditorDefinition", rows,
                   none, VerticalAlignment::Center,
                   [](const UserInterface& ui, Handle<UiNode> e) {
                     ASSERT_NE(ui.try_get_of<CheckBox>(e), nullptr);
                     EXPECT_EQ(ui.try_get_of<CheckBox>(e)->checked.get(), std::optional<bool>(true));
                   },
                   "Check(Some(true))",
                   {{report(CheckBoxMessage(CheckBoxMessage::Check{false})), "false"},
                    {report(CheckBoxMessage(CheckBoxMessage::Check{true})), "true"},
                    {report(CheckBoxMessage(CheckBoxMessage::Check{std::nullopt})), std::nullopt}}});
  // Empty text is a valid string and gives a record with the value "", unlike in the character
  // case below, where it is refused.
  LeafCase string{"text", std::make_shared<StringPropertyEditorDefinition>(), "StringPropertyEditorDefinition", ones,
                  line, VerticalAlignment::Stretch,
                  [](const UserInterface& ui, Handle<UiNode> e) {
                    check_text_box(ui, e, "plain", TextCommitMode::Changed);
                  },
                  "Text(\"plain\")",
                  {{report(text("new")), "\"new\""}, {report(text("")), "\"\""}}};
  // The temporary vector lives until the loop ends, so its elements can be moved from.
  for (Report& r : other_text_variants()) string.reports.push_back(std::move(r));
  cases.push_back(std::move(string));
  LeafCase interned{"interned", std::make_shared<ImmutableStringPropertyEditorDefinition>(),
                    "ImmutableStringPropertyEditorDefinition", ones, line, VerticalAlignment::Stretch,
                    [](const UserInterface& ui, Handle<UiNode> e) {
                      check_text_box(ui, e, "interned", TextCommitMode::Changed);
                    },
                    "Text(\"interned\")",
                    {{report(text("other")), "\"other\""}}};
  for (Report& r : other_text_variants()) interned.reports.push_back(std::move(r));
  cases.push_back(std::move(interned));
  LeafCase utf32{"characters", std::make_shared<Utf32StringPropertyEditorDefinition>(),
                 "Utf32StringPropertyEditorDefinition", ones, line, VerticalAlignment::Stretch,
                 [](const UserInterface& ui, Handle<UiNode> e) {
                   check_text_box(ui, e, "a\u00e9\u20ac\U0001F600", TextCommitMode::LostFocusPlusEnter);
                 },
                 "Text(\"a\u00e9\u20ac\U0001F600\")",
                 {{report(text("z\u00e9\U0001F600")), "\"z\u00e9\U0001F600\""}, {report(text("")), "\"\""}}};
  for (Report& r : other_text_variants()) utf32.reports.push_back(std::move(r));
  cases.push_back(std::move(utf32));
  LeafCase letter{"letter", std::make_shared<CharPropertyEditorDefinition>(), "CharPropertyEditorDefinition", ones,
                  line, VerticalAlignment::Stretch,
                  [](const UserInterface& ui, Handle<UiNode> e) {
                    // The four bytes of the character, nothing more.
                    check_text_box(ui, e, "\xF0\x9F\x98\x80", TextCommitMode::Changed);
                  },
                  "Text(\"\U0001F600\")",
                  {{report(text("abc")), "'a'"},
                   {report(text("\u00e9z")), "'\u00e9'"},
                   {report(text("\u20acz")), "'\u20ac'"},
                   {report(text("\U0001F600z")), "'\U0001F600'"},
                   {report(text("")), std::nullopt}}};
  for (Report& r : other_text_variants()) letter.reports.push_back(std::move(r));
  cases.push_back(std::move(letter));
  // These bytes are not UTF-8 either, so the reported path must reach the record without passing
  // through a text conversion.
  const std::filesystem::path odd = std::string("maps/\xfe\xff.glb");
  cases.push_back({"path", std::make_shared<PathPropertyEditorDefinition>(), "PathPropertyEditorDefinition", rows,
                   none, VerticalAlignment::Center,
                   [](const UserInterface& ui, Handle<UiNode> e) {
                     ASSERT_NE(ui.try_get_of<PathEditor>(e), nullptr);
                     // native() gives the stored form, so the 0xff byte is compared as it is.
                     EXPECT_EQ(ui.try_get_of<PathEditor>(e)->path.get().native(), std::string("data/\xff.bin"));
                   },
                   PathEditorMessage(PathEditorMessage::Path{std::string("data/\xff.bin")}).debug(),
                   {{report(PathEditorMessage(PathEditorMessage::Path{odd})), ReflectRef::of(odd).debug()}}});
  // Differs from the field's own id, so a definition that returned the current value instead of
  // the reported one would fail.
  const Uuid fresh = uuid_literal("fedcba98-7654-3210-fedc-ba9876543210");
  cases.push_back({"id", std::make_shared<UuidPropertyEditorDefinition>(), "UuidPropertyEditorDefinition", ones, none,
                   VerticalAlignment::Center,
                   [](const UserInterface& ui, Handle<UiNode> e) {
                     ASSERT_NE(ui.try_get_of<UuidEditor>(e), nullptr);
                     EXPECT_EQ(ui.try_get_of<UuidEditor>(e)->value,
                               uuid_literal("01234567-89ab-cdef-0123-456789abcdef"));
                   },
                   UuidEditorMessage(UuidEditorMessage::Value{uuid_literal("01234567-89ab-cdef-0123-456789abcdef")})
                       .debug(),
                   {{report(UuidEditorMessage(UuidEditorMessage::Value{fresh})), ReflectRef::of(fresh).debug()}}});
  // The report carries a default-made binding, which must still become a record and not be taken
  // for a missing value.
  cases.push_back({"key", std::make_shared<KeyBindingPropertyEditorDefinition>(), "KeyBindingPropertyEditorDefinition",
                   ones, none, VerticalAlignment::Stretch,
                   [](const UserInterface& ui, Handle<UiNode> e) {
                     ASSERT_NE(ui.try_get_of<KeyBindingEditor>(e), nullptr);
                     EXPECT_EQ(ui.try_get_of<KeyBindingEditor>(e)->value.get(), KeyBinding::of(KeyCode::KeyW));
                   },
                   KeyBindingEditorMessage(KeyBindingEditorMessage::Value{KeyBinding::of(KeyCode::KeyW)}).debug(),
                   {{report(KeyBindingEditorMessage(KeyBindingEditorMessage::Value{KeyBinding{}})),
                     ReflectRef::of(KeyBinding{}).debug()}}});
  return cases;
}

// Runs each case through the whole exchange: build the editor from the field, make the message
// that shows the field's value, then translate reports coming from that editor.
TEST(LeafEditors, EachBuildsItsWidgetAndTranslatesItsReports) {
  const Leaves leaves;
  for (const LeafCase& c : leaf_cases()) {
    SCOPED_TRACE(c.debug);
    EXPECT_EQ(c.definition->debug(), c.debug);
    UserInterface ui(glm::vec2(400.0f, 300.0f));
    BuildContext ctx(ui);
    // Declared outside the callback because the reports further down are made with it after
    // with_field has returned.
    Handle<UiNode> editor;
    with_field(leaves, c.field, [&](const FieldRef& field) {
      EXPECT_EQ(c.definition->value_type_id(), field.value.type_id());
      CreateInstanceResult instance = c.definition->create_instance(PropertyEditorBuildContext{.build_ctx = ctx, .property = field});
      ASSERT_TRUE(instance.has_value()) << instance.error().debug();
      ASSERT_NE(instance->as_simple(), nullptr);
      editor = instance->editor();
      const Widget& widget = ui.node(editor).widget();
      EXPECT_EQ(widget.margin.get(), c.margin);
      EXPECT_EQ(widget.min_size.get(), c.min_size);
      EXPECT_EQ(widget.vertical_alignment.get(), c.vertical_alignment);
      EXPECT_EQ(widget.horizontal_alignment.get(), HorizontalAlignment::Stretch);
      EXPECT_TRUE(widget.enabled.get());
      c.check_built(ui, editor);

      CreateMessageResult message =
          c.definition->create_message(PropertyEditorMessageContext{.editor = editor, .ui = ui, .property = field});
      // Two layers are checked: the outer one says that no error occurred, the inner one that
      // there is a message to send. Success without a message would pass the first check alone.
      ASSERT_TRUE(message.has_value());
      ASSERT_TRUE(message->has_value());
      EXPECT_EQ((*message)->destination(), editor);
      EXPECT_EQ((*message)->direction(), MessageDirection::ToWidget);
      EXPECT_EQ((*message)->delivery(), MessageDelivery::FullCycle);
      EXPECT_EQ((*message)->flags(), 0u);
      EXPECT_EQ((*message)->payload().fmt(), c.message);
    });

    for (const Report& r : c.reports) {
      const UiMessage reported = r.make(editor);
      SCOPED_TRACE(reported.payload().fmt());
      const std::optional<PropertyChanged> changed =
          c.definition->translate_message(PropertyEditorTranslationContext{.name = c.field, .message = reported});
      // Fatal because the lines below read *r.value: once both sides agree, a present change
      // guarantees a present expected text.
      ASSERT_EQ(changed.has_value(), r.value.has_value());
      if (changed) {
        EXPECT_EQ(changed->name, c.field);
        ASSERT_NE(changed->action.object_value(), nullptr);
        // The debug text alone can't tell the string kinds apart, since all three print as quoted
        // text. The type id shows that the record holds the field's own type.
        EXPECT_EQ(changed->action.object_value()->type_id(), c.definition->value_type_id());
        EXPECT_EQ(changed->action.object_value()->debug(), *r.value);
      }
      // The same payload as a request is never an edit.
      const UiMessage request = UiMessage(reported).with_direction(MessageDirection::ToWidget);
      // create_message sends this same payload towards the widget, so accepting that direction
      // would turn showing a value into an edit of it.
      EXPECT_FALSE(c.definition->translate_message(PropertyEditorTranslationContext{.name = c.field, .message = request}));
    }
    // Another widget's report: nothing.
    const UiMessage foreign = UiMessage::from_widget(editor, ButtonMessage(ButtonMessage::Click{}));
    // The sender and direction are those of a valid report, which leaves the payload type as the
    // sole reason to refuse it.
    EXPECT_FALSE(c.definition->translate_message(PropertyEditorTranslationContext{.name = c.field, .message = foreign}));
  }
}

TEST(LeafEditors, AFieldOfAnotherTypeBuildsNothing) {
  const Leaves leaves;
  for (const LeafCase& c : leaf_cases()) {
    SCOPED_TRACE(c.debug);
    UserInterface ui(glm::vec2(400.0f, 300.0f));
    // Empties the queue first, so that the poll at the end sees just what the two failing calls
    // might have sent.
    while (ui.poll_message()) {
    }
    BuildContext ctx(ui);
    const u32 nodes = ui.nodes().alive_count();
    with_field(leaves, "number", [&](const FieldRef& field) {
      // The error names the field, then the type the definition handles, then the type it was
      // given.
      const CastError expected{"number", c.definition->value_type_id(), TypeId::of<i32>()};
      const CreateInstanceResult instance =
          c.definition->create_instance(PropertyEditorBuildContext{.build_ctx = ctx, .property = field});
      ASSERT_FALSE(instance.has_value());
      EXPECT_EQ(instance.error(), InspectorError(expected));
      // No editor was built, so the root canvas stands in as a live node; the type mismatch must
      // be reported whatever the node is.
      const CreateMessageResult message =
          c.definition->create_message(PropertyEditorMessageContext{.editor = ui.root_canvas, .ui = ui, .property = field});
      ASSERT_FALSE(message.has_value());
      EXPECT_EQ(message.error(), InspectorError(expected));
    });
    // A refused field must leave nothing behind: no half-built node and no queued message.
    EXPECT_EQ(ui.nodes().alive_count(), nodes);
    EXPECT_FALSE(ui.poll_message().has_value());
  }
}

TEST(LeafEditors, ACharacterOutsideUtf8IsTakenAsTheReplacementCharacter) {
  const CharPropertyEditorDefinition definition;
  // The literal is split because a, b and c are hex digits and would otherwise be read as part of
  // the \xff escape. An empty handle is enough, as translation is given no user interface to look
  // it up in.
  const UiMessage bad = UiMessage::from_widget(Handle<UiNode>(), text("\xff" "abc"));
  const auto changed = definition.translate_message(PropertyEditorTranslationContext{.name = "letter", .message = bad});
  ASSERT_TRUE(changed.has_value());
  // Undecodable text still yields a value, unlike empty text: the bad first byte becomes U+FFFD
  // and the "abc" after it is dropped.
  EXPECT_EQ(*changed->action.object_value()->downcast<char32_t>(), U'\uFFFD');
}

}  // namespace
}  // namespace torvu::inspector_leaf_test
