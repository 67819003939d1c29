// An inspector over inheritable fields, driven as a user would: the revert button clicked, the
// inner editors edited, a refresh after the parent's value changed.
#include <gtest/gtest.h>

#include "inherit_test_support.hpp"
#include "ui_test_support.hpp"
#include "torvu-ui/check_box.hpp"
#include "torvu-ui/inspector/mod.hpp"

namespace torvu::inherit_e2e_test {
namespace {

using inherit_test::ProbeField;
using inherit_test::ProbeValue;
using inherit_test::Tuned;

struct InheritedInspector {
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  std::shared_ptr<PropertyEditorDefinitionContainer> registry = PropertyEditorDefinitionContainer::shared_default_editors();
  Tuned object;
  Handle<UiNode> inspector;
  std::vector<std::string> posted;

  InheritedInspector() {
    // The numeric definitions are not in the default set yet: a probe answering as the numeric
    // field does stands in for f32.
    registry->insert(inherit_test::ProbeDefinition());
    object.speed.set_flags(VariableFlags::MODIFIED);
    BuildContext ctx(ui);
    InspectorContext context = InspectorContext::from_object(InspectorContextArgs{
        .object = ReflectRef::of(object), .ctx = ctx, .definition_container = registry, .has_parent_object = true});
    inspector = InspectorBuilder(WidgetBuilder()).with_context(std::move(context)).build(ctx);
    ui_test::link(ui, inspector, ui.root_canvas);
    settle();
    posted.clear();
  }
  const Inspector& widget() const { return *ui.try_get_of<Inspector>(inspector); }
  const InheritablePropertyEditor& row(std::string_view field) const {
    const ContextEntry* entry = widget().context.find_property_editor(field);
    EXPECT_NE(entry, nullptr) << field;
    return *ui.try_get_of<InheritablePropertyEditor>(entry->editor);
  }
  bool revert_shown(std::string_view field) const { return ui.node(row(field).revert).widget().visibility.get(); }
  void pump() {
    while (auto message = ui.poll_message()) {
      if (message->destination() != inspector || message->direction() != MessageDirection::FromWidget) continue;
      if (const InspectorMessage* m = message->data<InspectorMessage>()) posted.push_back(m->debug());
    }
  }
  void settle() {
    for (int i = 0; i < 3; ++i) {
      ui.update(ui.screen_size, 0.0f);
      pump();
    }
  }
  void sync() {
    ASSERT_TRUE(widget().context.sync(ReflectRef::of(object), ui, 0, false, nullptr, "").has_value());
    settle();
  }
};

TEST(InheritableInspector, ARevertClickIsOneRevertOfThatField) {
  InheritedInspector f;
  EXPECT_TRUE(f.revert_shown("speed"));
  EXPECT_FALSE(f.revert_shown("flag"));
  f.ui.post(f.row("speed").revert, ButtonMessage(ButtonMessage::Click{}));
  f.settle();
  EXPECT_EQ(f.posted, std::vector<std::string>{
                          "PropertyChanged(PropertyChanged { name: \"speed\", action: InheritableAction(Revert) })"});
}

TEST(InheritableInspector, InnerEditsComeBackAsTheInnerTypesOwnChanges) {
  InheritedInspector f;
  f.ui.post(f.row("speed").inner_editor, ProbeValue{2.5f});
  f.settle();
  EXPECT_EQ(f.posted, std::vector<std::string>{"PropertyChanged(PropertyChanged { name: \"speed\", action: "
                                               "ObjectAction(ObjectValue { value: 2.5 }) })"});
  // A real inner editor: the check box of the inheritable flag, clicked.
  f.posted.clear();
  const Handle<UiNode> check = f.row("flag").inner_editor;
  ASSERT_NE(f.ui.try_get_of<CheckBox>(check), nullptr);
  f.ui.send(check, CheckBoxMessage(CheckBoxMessage::Check{false}));
  f.settle();
  EXPECT_EQ(f.posted, std::vector<std::string>{"PropertyChanged(PropertyChanged { name: \"flag\", action: "
                                               "ObjectAction(ObjectValue { value: false }) })"});
}

// The parent's value changed and the flag was cleared: a refresh shows the new value and hides
// the button, and reports nothing, so the instance keeps following its parent.
TEST(InheritableInspector, ARefreshIsNeverAnEdit) {
  InheritedInspector f;
  f.object.speed = InheritableVariable<f32>::new_non_modified(7.0f);
  f.object.flag = InheritableVariable<bool>::new_non_modified(false);
  f.sync();
  EXPECT_FALSE(f.revert_shown("speed"));
  EXPECT_EQ(f.ui.try_get_of<ProbeField>(f.row("speed").inner_editor)->value, 7.0f);
  EXPECT_EQ(f.posted, std::vector<std::string>{});
  // And back: modified again shows the button, still without a report.
  f.object.speed.set_flags(VariableFlags::MODIFIED);
  f.sync();
  EXPECT_TRUE(f.revert_shown("speed"));
  EXPECT_EQ(f.posted, std::vector<std::string>{});
}

}  // namespace
}  // namespace torvu::inherit_e2e_test
