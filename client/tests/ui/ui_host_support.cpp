/*
 * Gives the host tests registries to compare, a resource manager to load with, a sample interface
 * to save, and text or bytes to check the result by. A test builds the sample into a host's
 * interface, saves it with saved_text or saved_binary, then reads it into another host through a
 * manager made from that host's own registry. Everything is returned by value or as a shared
 * pointer, and no state is kept here between calls.
 */
#include "ui/ui_host_support.hpp"

#include "torvu-core/task_pool.hpp"
#include "torvu-material/material.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-texture/texture.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/check_box.hpp"
#include "torvu-ui/constructor.hpp"
#include "torvu-ui/loader.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/stack_panel.hpp"
#include "torvu-ui/tab_control.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/text_box.hpp"
#include "torvu-ui/user_interface.hpp"

namespace varlen::client::test {

// The set puts the ids in sorted order, so two registries compare equal whatever order their maps
// iterate in.
std::set<std::string> registry_uuids(HostWidgetConstructors& registry) {
  std::set<std::string> out;
  for (const auto& [uuid, entry] : *registry.map()) out.insert(uuid.to_string());
  return out;
}

std::shared_ptr<HostWidgetConstructors> empty_registry() { return std::make_shared<HostWidgetConstructors>(); }

std::set<std::string> toolkit_registry_uuids() {
  HostWidgetConstructors registry = torvu::new_widget_constructor_container();
  return registry_uuids(registry);
}

// Pass the registry of the host that will read the save: the UI loader is registered with it, so
// the widget types known to the loader are those known to the host. The task pool gets a single
// worker.
torvu::ResourceManager ui_resource_manager(std::shared_ptr<HostWidgetConstructors> constructors) {
  torvu::ResourceManager manager(std::make_shared<torvu::FsResourceIo>(), std::make_shared<torvu::TaskPool>(1));
  manager.add_constructor<torvu::Material>();
  manager.add_constructor<torvu::Texture>();  // the check box's embedded mark
  torvu::register_ui_resources(manager, std::move(constructors), std::make_shared<torvu::DynTypeConstructorContainer>());
  return manager;
}

// Children are built before their parents, because the tab definitions and with_child take
// finished handles.
void build_sample_interface(torvu::UserInterface& ui) {
  using namespace torvu;
  BuildContext ctx(ui);
  const Handle<NumericUpDown<f32>> speed =
      NumericUpDownBuilder<f32>(WidgetBuilder().with_name("Speed")).with_value(2.5f).with_step(0.5f).build(ctx);
  const Handle<UiNode> name = TextBoxBuilder(WidgetBuilder().with_name("Name")).with_text("Player").build(ctx);
  const Handle<UiNode> first = TextBuilder(WidgetBuilder()).with_text("Movement").build(ctx);
  const Handle<UiNode> second = TextBuilder(WidgetBuilder()).with_text("Profile").build(ctx);
  // The tab ids are fixed literals, so each build of the sample carries the same ones. One tab can
  // be closed and the other cannot, which puts both values of the flag into the save.
  const Handle<UiNode> tabs =
      TabControlBuilder(WidgetBuilder().with_name("Tabs"))
          .with_tab(TabDefinition{.uuid = Uuid::parse("8e3dd2d1-4f73-4b4f-9e8f-1c29a3c1f0a1").value(),
                                  .header = first,
                                  .content = speed,
                                  .can_be_closed = false,
                                  .user_data = std::nullopt})
          .with_tab(TabDefinition{.uuid = Uuid::parse("0f1c4b5e-7d2a-4a39-b1e2-6a9f4c3d2e10").value(),
                                  .header = second,
                                  .content = name,
                                  .can_be_closed = true,
                                  .user_data = std::nullopt})
          .build(ctx);
  const Handle<UiNode> apply = ButtonBuilder(WidgetBuilder().with_name("Apply")).with_text("Apply").build(ctx);
  const Handle<UiNode> vsync = CheckBoxBuilder(WidgetBuilder().with_name("VSync")).checked(true).build(ctx);
  StackPanelBuilder(WidgetBuilder().with_name("Settings").with_child(tabs).with_child(apply).with_child(vsync))
      .build(ctx);
}

std::string summary_dump(const torvu::UserInterface& ui) {
  std::string text;
  ui.recursive_summary(0, ui.root_canvas, text);
  return text;
}

std::string saved_text(torvu::UserInterface& ui) { return ui.save_to_string(); }

// A failed visit and a failed encoding both come back as an empty string, so callers must test for
// empty before reading it back. The string is built from a byte range, which keeps zero bytes that
// a C string would stop at.
std::string saved_binary(torvu::UserInterface& ui) {
  torvu::Visitor visitor;
  if (!ui.visit("Ui", visitor)) return {};
  const auto bytes = visitor.save_binary_to_vec();
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

}  // namespace varlen::client::test
