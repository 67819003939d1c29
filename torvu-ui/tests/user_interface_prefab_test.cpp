// Prefab instances inside a user interface follow their prefab when it is resolved: unmodified
// properties are inherited, nodes the prefab gained are added, nodes it lost are removed; an
// instance of an instance follows the chain.
#include <gtest/gtest.h>

#include "torvu-resource/untyped_resource.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/user_interface.hpp"
#include "ui_scratch_folder.hpp"
#include "ui_test_support.hpp"

namespace torvu {
namespace {

using ui_test::add_probe;
using ui_test::link;

constexpr TypeId kPrefabTestIgnored[] = {TypeId::of<UntypedResource>()};

UiResource as_resource(std::unique_ptr<UserInterface> ui, std::string_view uuid) {
  return UiResource(UntypedResource::new_ok(*Uuid::parse(uuid), ResourceKind::External, std::move(ui)));
}

// Copies `root`'s subtree of the prefab into `ui` as an instance of it.
Handle<UiNode> instantiate(const UiResource& prefab, Handle<UiNode> root, UserInterface& ui) {
  const auto data = prefab.data_ref();
  NodeHandleMap<UiNode> map;
  const Handle<UiNode> copy =
      UserInterface::copy_node_to_recursive(*data, root, ui, map, [&](Handle<UiNode> source, UiNode& node) {
        node.widget_mut().resource = prefab;
        node.widget_mut().is_resource_instance_root = false;
        mark_inheritable_properties_non_modified(ReflectMut::of(node), kPrefabTestIgnored);
        node.widget_mut().original_handle_in_resource = source;
      });
  ui.remap_handles(map);
  ui.node_mut(copy).widget_mut().is_resource_instance_root = true;
  return copy;
}

TEST(UserInterfacePrefab, TwoLevelInstancesFollowTheirPrefabs) {
  // Level 1: a panel with a label.
  auto base = std::make_unique<UserInterface>(glm::vec2(100.0f));
  const Handle<UiNode> panel = add_probe(*base, WidgetBuilder().with_name("Panel").with_width(10.0f));
  const Handle<UiNode> label = add_probe(*base, WidgetBuilder().with_name("Label"));
  link(*base, label, panel);
  const UiResource base_resource = as_resource(std::move(base), "11111111-1111-4111-8111-111111111111");

  // Level 2: a dialog holding an instance of the panel.
  auto dialog = std::make_unique<UserInterface>(glm::vec2(100.0f));
  const Handle<UiNode> dialog_root = add_probe(*dialog, WidgetBuilder().with_name("Dialog"));
  const Handle<UiNode> dialog_panel = instantiate(base_resource, panel, *dialog);
  link(*dialog, dialog_panel, dialog_root);
  const UiResource dialog_resource = as_resource(std::move(dialog), "22222222-2222-4222-8222-222222222222");

  // The scene: an instance of the dialog, whose panel the scene changes itself.
  UserInterface scene(glm::vec2(100.0f));
  const Handle<UiNode> scene_dialog = instantiate(dialog_resource, dialog_root, scene);
  const Handle<UiNode> scene_panel = scene.node(scene_dialog).widget().children.at(0);
  scene.node_mut(scene_panel).widget_mut().height.replace_and_mark(33.0f);

  // The base prefab changes: a new width, a new node, the label gone.
  {
    auto data = base_resource.data_ref();
    UserInterface& prefab = data.get_mut();
    prefab.node_mut(panel).widget_mut().width.replace_and_mark(20.0f);
    const Handle<UiNode> icon = add_probe(prefab, WidgetBuilder().with_name("Icon"));
    link(prefab, icon, panel);
    prefab.remove_node(label);
  }
  // The dialog follows the base, then the scene follows the dialog.
  dialog_resource.data_ref().get_mut().resolve();
  scene.resolve();

  const Widget& followed = scene.node(scene_panel).widget();
  EXPECT_EQ(followed.width.get(), 20.0f);   // inherited through both levels
  EXPECT_EQ(followed.height.get(), 33.0f);  // changed in the scene: kept
  ASSERT_EQ(followed.children.size(), 1u);
  EXPECT_EQ(scene.node(followed.children[0]).name(), "Icon");
  EXPECT_EQ(scene.node(followed.children[0]).widget().resource, std::optional<UiResource>(dialog_resource));
}

// UI scene files that hold instances of each other, or of themselves, on a one-thread pool.
class UiSceneFiles : public ui_test::UiScratchFolder {
 protected:
  // A scene of a label and, when given, a node that is an instance of `prefab`.
  static void save_scene(const std::filesystem::path& path, const std::optional<UiResource>& prefab = {}) {
    UserInterface ui(glm::vec2(100.0f));
    TextBuilder(WidgetBuilder().with_name("Label")).with_text("label").build(BuildContext(ui));
    if (prefab) {
      const Handle<UiNode> instance = TextBuilder(WidgetBuilder().with_name("Instance")).build(BuildContext(ui));
      Widget& widget = ui.node_mut(instance).widget_mut();
      widget.resource = *prefab;
      widget.is_resource_instance_root = true;
    }
    ASSERT_TRUE(ui.save_to_file(path).has_value());
  }
  UiResource loaded(const std::filesystem::path& path) {
    const UiResource resource = manager().request<UserInterface>(path);
    EXPECT_TRUE(wait_bounded(resource).has_value()) << path;
    return resource;
  }
};

TEST_F(UiSceneFiles, ScenesThatAreTheirOwnPrefabFailInsteadOfWaitingForever) {
  save_scene("data/self.ui");
  save_scene("data/a.ui");
  save_scene("data/b.ui");
  save_scene("data/prefab.ui");
  const UiResource self = loaded("data/self.ui");
  const UiResource a = loaded("data/a.ui");
  const UiResource b = loaded("data/b.ui");
  const UiResource prefab = loaded("data/prefab.ui");
  save_scene("data/self.ui", self);  // directly its own prefab
  save_scene("data/a.ui", b);        // mutually
  save_scene("data/b.ui", a);
  save_scene("data/level.ui", prefab);  // an ordinary nesting still loads

  const ResourceManager fresh = fresh_manager();
  const auto level = wait_bounded(fresh.request<UserInterface>("data/level.ui"));
  ASSERT_TRUE(level.has_value()) << level.error().to_string();
  const auto direct = wait_bounded(fresh.request<UserInterface>("data/self.ui"));
  ASSERT_FALSE(direct.has_value());
  EXPECT_NE(direct.error().to_string().find("because it refers to itself through"), std::string::npos)
      << direct.error().to_string();
  // Of two scenes that wait for each other, the one that would close the circle fails and the
  // other goes on without it.
  const UiResource first = fresh.request<UserInterface>("data/a.ui");
  const UiResource second = fresh.request<UserInterface>("data/b.ui");
  const auto first_result = wait_bounded(first);
  const auto second_result = wait_bounded(second);
  EXPECT_NE(first_result.has_value(), second_result.has_value());
}

// The manager owns its loaders: the UI scene loader must not keep it, and with it every resource
// it holds, alive once its last user lets it go.
TEST_F(UiSceneFiles, AManagerWithTheUiLoadersIsFreedWithItsLastHandle) {
  save_scene("data/scene.ui");
  WeakResourceManager weak;
  {
    const ResourceManager fresh = fresh_manager();
    ASSERT_TRUE(wait_bounded(fresh.request<UserInterface>("data/scene.ui")).has_value());
    weak = fresh.downgrade();
  }
  EXPECT_FALSE(weak.upgrade().has_value());
}

}  // namespace
}  // namespace torvu
