// An inheritable style-bound field in the default editor set: the row holds the styled editor,
// which holds the brush's own editor; a pick in the brush editor, a bind and a revert each come
// back as one change under the field's own name; a styled texture has no value editor yet.
#include <gtest/gtest.h>

#include "ui_test_support.hpp"
#include "torvu-ui/dropdown_list.hpp"
#include "torvu-ui/inspector/editors/enumeration.hpp"
#include "torvu-ui/inspector/editors/inherit/editor.hpp"
#include "torvu-ui/inspector/editors/style/editor.hpp"
#include "torvu-ui/inspector/mod.hpp"
#include "torvu-ui/text.hpp"

namespace torvu::inherit_styled_e2e_test {
namespace {

struct Themed {
  InheritableVariable<StyledProperty<Brush>> back{StyledProperty<Brush>(Brush::solid(Color::opaque(10, 20, 30)))};
  InheritableVariable<StyledProperty<TextureResource>> picture;

  TORVU_REFLECT(Themed, "inherit_styled_e2e_test::Themed", "torvu-ui", TORVU_FIELD(back).display_name("Back"),
                TORVU_FIELD(picture).display_name("Picture"))
};

struct ThemedInspector {
  UserInterface ui{glm::vec2(1280.0f, 720.0f)};
  Themed object;
  Handle<UiNode> inspector;
  std::vector<std::string> posted;

  ThemedInspector() {
    object.back.set_flags(VariableFlags::MODIFIED);
    BuildContext ctx(ui);
    InspectorContext context = InspectorContext::from_object(InspectorContextArgs{
        .object = ReflectRef::of(object),
        .ctx = ctx,
        .definition_container = PropertyEditorDefinitionContainer::shared_default_editors(),
        .has_parent_object = true});
    inspector = InspectorBuilder(WidgetBuilder()).with_context(std::move(context)).build(ctx);
    ui_test::link(ui, inspector, ui.root_canvas);
    settle();
    posted.clear();
  }
  const Inspector& widget() const { return *ui.try_get_of<Inspector>(inspector); }
  const InheritablePropertyEditor* row(std::string_view field) const {
    const ContextEntry* entry = widget().context.find_property_editor(field);
    return entry != nullptr ? ui.try_get_of<InheritablePropertyEditor>(entry->editor) : nullptr;
  }
  const StyledPropertyEditor& styled() const {
    return *ui.try_get_of<StyledPropertyEditor>(row("back")->inner_editor);
  }
  bool has_text(std::string_view text) const {
    for (const UiNode& node : ui.nodes()) {
      if (const Text* t = node.cast<Text>(); t != nullptr && t->formatted_text.text_string() == text) {
        return true;
      }
    }
    return false;
  }
  void settle() {
    for (int i = 0; i < 3; ++i) {
      ui.update(ui.screen_size, 0.0f);
      while (auto message = ui.poll_message()) {
        if (message->destination() != inspector || message->direction() != MessageDirection::FromWidget) continue;
        if (const InspectorMessage* m = message->data<InspectorMessage>()) posted.push_back(m->debug());
      }
    }
  }
};

TEST(InheritableStyledInspector, TheRowHoldsTheStyledEditorOverTheBrushEditor) {
  ThemedInspector f;
  ASSERT_NE(f.row("back"), nullptr);
  const StyledPropertyEditor* styled = f.ui.try_get_of<StyledPropertyEditor>(f.row("back")->inner_editor);
  ASSERT_NE(styled, nullptr);
  EXPECT_NE(f.ui.try_get_of<EnumPropertyEditor<Brush>>(styled->inner_editor), nullptr);
  EXPECT_TRUE(f.ui.node(f.row("back")->revert).widget().visibility.get());

  // The styled texture's value type has no definition: the row is the error line.
  EXPECT_EQ(f.row("picture"), nullptr);
  EXPECT_TRUE(f.has_text("Unable to create property editor instance: Reason Custom(\"No editor!\")"));
}

TEST(InheritableStyledInspector, PickBindAndRevertAreOneChangeEach) {
  ThemedInspector f;
  // A pick of the linear gradient in the brush editor's drop-down changes the value.
  const auto& brush = *f.ui.try_get_of<EnumPropertyEditor<Brush>>(f.styled().inner_editor);
  f.ui.send(brush.variant_selector, DropdownListMessage(DropdownListMessage::Selection{1}));
  f.settle();
  ASSERT_EQ(f.posted.size(), 1u) << (f.posted.empty() ? "" : f.posted.back());
  EXPECT_TRUE(f.posted[0].starts_with(
      "PropertyChanged(PropertyChanged { name: \"back.property\", action: ObjectAction(ObjectValue { value: "
      "LinearGradient"))
      << f.posted[0];

  // A bind reported by the styled editor changes the name.
  f.posted.clear();
  f.ui.post(f.row("back")->inner_editor,
            StyledPropertyEditorMessage{StyledPropertyEditorMessage::BindProperty{ImmutableString("Global.Back")}});
  f.settle();
  EXPECT_EQ(f.posted, std::vector<std::string>{"PropertyChanged(PropertyChanged { name: \"back.name\", action: "
                                               "ObjectAction(ObjectValue { value: \"Global.Back\" }) })"});

  // And the revert button reverts the whole field.
  f.posted.clear();
  f.ui.post(f.row("back")->revert, ButtonMessage(ButtonMessage::Click{}));
  f.settle();
  EXPECT_EQ(f.posted, std::vector<std::string>{
                          "PropertyChanged(PropertyChanged { name: \"back\", action: InheritableAction(Revert) })"});
}

}  // namespace
}  // namespace torvu::inherit_styled_e2e_test
