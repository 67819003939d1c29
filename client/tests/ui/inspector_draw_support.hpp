#pragma once

// The scene of the inspector pictures: a backdrop the size of the frame and, at (10, 10), an
// inspector over one object with the default editors (or a registry of the test's own).

#include <memory>

#include <glm/vec2.hpp>

#include "torvu-ui/border.hpp"
#include "torvu-ui/inspector/mod.hpp"
#include "torvu-ui/user_interface.hpp"

namespace varlen::client::test {

struct InspectorPicture {
  torvu::InspectorContext shown;  // a copy of the context the inspector shows
  torvu::Handle<torvu::UiNode> inspector;
};

struct InspectorPictureArgs {
  glm::uvec2 frame;
  torvu::Color backdrop;
  torvu::f32 width = 500.0f;
  torvu::f32 name_column_width = 120.0f;
  bool has_parent_object = false;
  std::shared_ptr<torvu::PropertyEditorDefinitionContainer> registry{};  // none: the default editors
  std::shared_ptr<torvu::EditorEnvironment> environment{};
};

// Both are linked under the root canvas; an empty inspector handle means a link failed.
inline InspectorPicture show_inspector(torvu::UserInterface& ui, torvu::BuildContext& ctx, torvu::ReflectRef object,
                                       const InspectorPictureArgs& args) {
  using namespace torvu;
  const Handle<UiNode> backdrop = BorderBuilder(WidgetBuilder()
                                                    .with_width(static_cast<f32>(args.frame.x))
                                                    .with_height(static_cast<f32>(args.frame.y))
                                                    .with_background(Brush::solid(args.backdrop)))
                                      .build(ctx);
  InspectorContext context = InspectorContext::from_object(InspectorContextArgs{
      .object = object,
      .ctx = ctx,
      .definition_container =
          args.registry != nullptr ? args.registry : PropertyEditorDefinitionContainer::shared_default_editors(),
      .environment = args.environment,
      .name_column_width = args.name_column_width,
      .has_parent_object = args.has_parent_object});
  InspectorPicture picture{context, {}};
  const Handle<UiNode> inspector =
      InspectorBuilder(WidgetBuilder().with_width(args.width).with_desired_local_position(glm::vec2(10.0f, 10.0f)))
          .with_context(std::move(context))
          .build(ctx);
  if (ui.link_nodes(backdrop, ui.root_canvas).has_value() && ui.link_nodes(inspector, ui.root_canvas).has_value())
    picture.inspector = inspector;
  return picture;
}

}  // namespace varlen::client::test
