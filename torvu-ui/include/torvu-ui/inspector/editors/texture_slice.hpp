#pragma once

// Texture slices in the inspector. `TextureSliceEditor` shows the slice's texture with its region
// framed and its margins drawn, and four handles that drag the region's corners and the margins'
// inner corners; the wheel zooms it. `TextureSliceEditorWindow` holds it beside numeric fields for
// the region and the margins and keeps them, and the field that opened it, in step.
// `TextureSliceFieldEditor` is the inspector row's "Edit..." button that opens such a window, and
// `TextureSlicePropertyEditorDefinition` ties the field to `TextureSlice` fields.
//
// Sums and differences of region position, size and margins saturate at the ends of the u32
// range, so a slice whose numbers overflow places its handles at the range's end instead of
// wrapping round.
#include <optional>
#include <string>

#include "torvu-ui/button.hpp"
#include "torvu-ui/control.hpp"
#include "torvu-ui/inspector/editors/default_editors.hpp"
#include "torvu-ui/inspector/editors/definition.hpp"
#include "torvu-ui/nine_patch.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/rect.hpp"
#include "torvu-ui/thumb.hpp"
#include "torvu-ui/widget_identity.hpp"
#include "torvu-ui/window.hpp"

namespace torvu {

// Same texture resource object (or both none) and equal margins and region; flags are ignored.
bool same_texture_slice(const TextureSlice& a, const TextureSlice& b);
// TextureSlice { texture_source: None, bottom_margin: 0, ... }
std::string texture_slice_debug(const TextureSlice& slice);

struct TextureSliceEditorMessage {
  // To the editor: show this slice. From the editor (or the window): the edited slice.
  struct Slice {
    TextureSlice value;
    friend bool operator==(const Slice& a, const Slice& b) { return same_texture_slice(a.value, b.value); }
  };
  Slice value;

  TextureSliceEditorMessage(Slice slice) : value(std::move(slice)) {}  // NOLINT: the one case
  static TextureSliceEditorMessage slice(TextureSlice slice) { return Slice{std::move(slice)}; }
  friend bool operator==(const TextureSliceEditorMessage&, const TextureSliceEditorMessage&) = default;
  // Slice(TextureSlice { ... })
  std::string debug() const;
};

namespace texture_slice {

// The values a drag started from.
struct DragContext {
  glm::vec2 initial_position{0.0f};
  u32 bottom_margin = 0;
  u32 left_margin = 0;
  u32 right_margin = 0;
  u32 top_margin = 0;
  Rect<u32> texture_region;
  friend bool operator==(const DragContext&, const DragContext&) = default;
};

// A dragged handle's offset in whole texels: truncated toward zero, saturated, NaN as 0.
i32 offset_to_i32(f32 offset);

}  // namespace texture_slice

class TextureSliceEditor final : public ControlOf<TextureSliceEditor, ComponentQueries::OwnTypeOnly> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::inspector::editors::texture_slice::TextureSliceEditor");
  static constexpr f32 kMinScale = 1.0f;
  static constexpr f32 kMaxScale = 10.0f;

  Widget widget;
  TextureSlice slice;
  f32 handle_size = 8.0f;
  Handle<Thumb> region_min_thumb;  // the region's top-left corner
  Handle<Thumb> region_max_thumb;  // the region's bottom-right corner
  Handle<Thumb> slice_min_thumb;   // the inner top-left corner (left and top margins)
  Handle<Thumb> slice_max_thumb;   // the inner bottom-right corner (right and bottom margins)
  std::optional<texture_slice::DragContext> drag_context;  // not reflected, not saved
  f32 scale = 1.0f;                                        // zoom; not reflected, not saved

  TextureSliceEditor() = default;
  explicit TextureSliceEditor(Widget base) : widget(std::move(base)) {}

  glm::vec2 measure_override(const UserInterface& ui, glm::vec2 available) const override;
  glm::vec2 arrange_override(const UserInterface& ui, glm::vec2 final_size) const override;
  void draw(DrawingContext& ctx) const override;
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;
  std::string debug(bool alternate = false) const;

  // Moves the four handles to where the current slice puts them.
  void sync_thumbs(UserInterface& ui) const;

  TORVU_REFLECT(TextureSliceEditor, "torvu_ui::inspector::editors::texture_slice::TextureSliceEditor", "torvu-ui",
                reflect_derived<UiNode>(), TORVU_FIELD(widget).display_name("Widget"),
                TORVU_FIELD(slice).display_name("Slice"), TORVU_FIELD(handle_size).display_name("Handle Size"),
                TORVU_FIELD(region_min_thumb).display_name("Region Min Thumb"),
                TORVU_FIELD(region_max_thumb).display_name("Region Max Thumb"),
                TORVU_FIELD(slice_min_thumb).display_name("Slice Min Thumb"),
                TORVU_FIELD(slice_max_thumb).display_name("Slice Max Thumb"))

 private:
  void drag_step(Handle<UiNode> thumb, glm::vec2 offset, u32 texture_width, u32 texture_height);
  void zoom(UserInterface& ui, f32 amount);
};

// A draggable handle: a thumb holding a green `size` square, placed at `position`.
Handle<UiNode> make_thumb(glm::uvec2 position, const BuildContext& ctx, f32 size);

class TextureSliceEditorBuilder {
 public:
  explicit TextureSliceEditorBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  TextureSliceEditorBuilder&& with_texture_slice(TextureSlice slice) && {
    slice_ = std::move(slice);
    return std::move(*this);
  }
  TextureSliceEditorBuilder&& with_handle_size(f32 size) && {
    handle_size_ = size;
    return std::move(*this);
  }
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  TextureSlice slice_;
  f32 handle_size_ = 8.0f;
};

// ---------------------------------------------------------------------------------------------
// The window

class TextureSliceEditorWindow final : public ControlOf<TextureSliceEditorWindow, ComponentQueries::OwnTypeOnly> {
 public:
  static constexpr Uuid kTypeUuid =
      widget_type_uuid("torvu_ui::inspector::editors::texture_slice::TextureSliceEditorWindow");

  torvu::ui::Window window;
  Handle<UiNode> parent_editor;  // receives every new slice
  Handle<TextureSliceEditor> slice_editor;
  TextureSlice texture_slice;
  Handle<NumericUpDown<u32>> left_margin;
  Handle<NumericUpDown<u32>> right_margin;
  Handle<NumericUpDown<u32>> top_margin;
  Handle<NumericUpDown<u32>> bottom_margin;
  Handle<RectEditor<u32>> region;

  TextureSliceEditorWindow() = default;
  explicit TextureSliceEditorWindow(torvu::ui::Window base) : window(std::move(base)) {}

  Widget& base_widget() { return window.widget; }
  const Widget& base_widget() const { return window.widget; }

  // The window's own handling, then slices, margin and region reports.
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  glm::vec2 arrange_override(const UserInterface& ui, glm::vec2 final_size) const override {
    return window.arrange_override(ui, final_size);
  }
  std::string summary() const override { return window.summary(); }
  VisitResult visit(std::string_view name, Visitor& visitor) override;
  std::string debug(bool alternate = false) const;

  // Shows the current slice in the region and margin fields and sends it to the parent editor.
  void on_slice_changed(UserInterface& ui) const;

  // A hidden 700 x 500 window, removed when closed; the caller opens it.
  static Handle<UiNode> build(Handle<UiNode> parent_editor, const TextureSlice& slice, const BuildContext& ctx);

  TORVU_REFLECT(TextureSliceEditorWindow, "torvu_ui::inspector::editors::texture_slice::TextureSliceEditorWindow",
                "torvu-ui", reflect_derived<UiNode>(), TORVU_FIELD(window).display_name("Window"),
                TORVU_FIELD(parent_editor).display_name("Parent Editor"),
                TORVU_FIELD(slice_editor).display_name("Slice Editor"),
                TORVU_FIELD(texture_slice).display_name("Texture Slice"),
                TORVU_FIELD(left_margin).display_name("Left Margin"),
                TORVU_FIELD(right_margin).display_name("Right Margin"),
                TORVU_FIELD(top_margin).display_name("Top Margin"),
                TORVU_FIELD(bottom_margin).display_name("Bottom Margin"), TORVU_FIELD(region).display_name("Region"))
};

// ---------------------------------------------------------------------------------------------
// The inspector's field and definition

class TextureSliceFieldEditor final : public ControlOf<TextureSliceFieldEditor, ComponentQueries::OwnTypeOnly> {
 public:
  static constexpr Uuid kTypeUuid =
      widget_type_uuid("torvu_ui::inspector::editors::texture_slice::TextureSliceFieldEditor");

  Widget widget;
  TextureSlice texture_slice;
  Handle<Button> edit;
  Handle<TextureSliceEditorWindow> editor;  // the window opened last

  TextureSliceFieldEditor() = default;
  explicit TextureSliceFieldEditor(Widget base) : widget(std::move(base)) {}

  // "Edit..." opens a new window; a differing slice request is stored, answered and forwarded.
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;
  std::string debug(bool alternate = false) const;

  TORVU_REFLECT(TextureSliceFieldEditor, "torvu_ui::inspector::editors::texture_slice::TextureSliceFieldEditor",
                "torvu-ui", reflect_derived<UiNode>(), TORVU_FIELD(widget).display_name("Widget"),
                TORVU_FIELD(texture_slice).display_name("Texture Slice"), TORVU_FIELD(edit).display_name("Edit"),
                TORVU_FIELD(editor).display_name("Editor"))
};

class TextureSlicePropertyEditorDefinition final : public PropertyEditorDefinition {
 public:
  std::string debug() const override { return "TextureSlicePropertyEditorDefinition"; }
  TypeId value_type_id() const override;
  CreateInstanceResult create_instance(PropertyEditorBuildContext ctx) const override;
  CreateMessageResult create_message(PropertyEditorMessageContext ctx) const override;
  std::optional<PropertyChanged> translate_message(PropertyEditorTranslationContext ctx) const override;
};


TORVU_EXTERN_WIDGET(TextureSliceEditor, OwnTypeOnly)
TORVU_EXTERN_WIDGET(TextureSliceEditorWindow, OwnTypeOnly)
TORVU_EXTERN_WIDGET(TextureSliceFieldEditor, OwnTypeOnly)

}  // namespace torvu
