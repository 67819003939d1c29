#pragma once

// A resizable frame drawn from one texture: margins cut a region of the texture into nine
// pieces; the corners keep their texel size on screen, the edges and the centre are stretched
// or tiled over the rest. Children are laid out inside the margins.
#include <optional>
#include <string>
#include <variant>

#include "torvu-core/reflect/optional.hpp"
#include "torvu-math/rect.hpp"
#include "torvu-texture/texture.hpp"
#include "torvu-ui/control.hpp"
#include "torvu-ui/stretch_mode.hpp"

namespace torvu {

// Margins and region in texels of the texture.
struct TextureSlice {
  std::optional<TextureResource> texture_source;  // what editors show; drawing ignores it
  InheritableVariable<u32> bottom_margin{0};
  InheritableVariable<u32> left_margin{0};
  InheritableVariable<u32> right_margin{0};
  InheritableVariable<u32> top_margin{0};
  // A width and height of both 0 stand for the whole texture.
  InheritableVariable<Rect<u32>> texture_region{Rect<u32>(0, 0, 0, 0)};

  // A nine patch's own start: margins of 20 in a 200 x 200 region, what saved nine patches
  // without a slice of their own read back as.
  static TextureSlice nine_patch_default();

  // Region `name` with "TextureSource", "BottomMargin", "LeftMargin", "RightMargin",
  // "TopMargin", "TextureRegion".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(TextureSlice, "torvu_ui::nine_patch::TextureSlice", "torvu-ui",
                reflect_doc(" A texture slice that defines a region in a texture and margins that will be used to "
                            "split the section in nine pieces."),
                TORVU_FIELD(texture_source).display_name("Texture Source").doc(" Texture of the slice. This field is used only for editing purposes in the UI. Can be [`None`] if no editing is needed."),
                TORVU_FIELD(bottom_margin).display_name("Bottom Margin").doc(" Offset from the bottom side of the texture region."),
                TORVU_FIELD(left_margin).display_name("Left Margin").doc(" Offset from the left side of the texture region."),
                TORVU_FIELD(right_margin).display_name("Right Margin").doc(" Offset from the right side of the texture region."),
                TORVU_FIELD(top_margin).display_name("Top Margin").doc(" Offset from the top of the texture region."),
                TORVU_FIELD(texture_region).display_name("Texture Region").doc(" Region in the texture. Default is all zeros, which means that the entire texture is used."))
};

struct NinePatchMessage {
  struct LeftMargin { u32 value = 0; friend bool operator==(const LeftMargin&, const LeftMargin&) = default; };
  struct RightMargin { u32 value = 0; friend bool operator==(const RightMargin&, const RightMargin&) = default; };
  struct TopMargin { u32 value = 0; friend bool operator==(const TopMargin&, const TopMargin&) = default; };
  struct BottomMargin { u32 value = 0; friend bool operator==(const BottomMargin&, const BottomMargin&) = default; };
  struct TextureRegion { Rect<u32> value; friend bool operator==(const TextureRegion&, const TextureRegion&) = default; };
  // What editors see; the drawn texture stays.
  struct TextureSource {
    std::optional<TextureResource> value;
    friend bool operator==(const TextureSource&, const TextureSource&) = default;
  };
  struct DrawCenter { bool value = true; friend bool operator==(const DrawCenter&, const DrawCenter&) = default; };

  using Cases = std::variant<LeftMargin, RightMargin, TopMargin, BottomMargin, TextureRegion, TextureSource, DrawCenter>;
  Cases value;

  template <class C>
    requires(!std::is_same_v<std::remove_cvref_t<C>, NinePatchMessage>)
  NinePatchMessage(C c) : value(std::move(c)) {}  // NOLINT: each case is a message
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  friend bool operator==(const NinePatchMessage&, const NinePatchMessage&) = default;
  std::string debug() const;
};

class NinePatch final : public ControlOf<NinePatch> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::nine_patch::NinePatch");
  // A tiled piece draws at most this many columns and rows, and this many tiles in all: the
  // counts come from the widget's size, which can be anything.
  static constexpr usize kMaxTilesPerAxis = 1024;
  static constexpr usize kMaxTilesPerPiece = 65536;

  Widget widget;  // its background tints every piece
  TextureSlice texture_slice = TextureSlice::nine_patch_default();
  InheritableVariable<bool> draw_center{true};
  InheritableVariable<std::optional<TextureResource>> texture;
  InheritableVariable<StretchMode> stretch_mode{StretchMode::Stretch};

  NinePatch() = default;
  explicit NinePatch(Widget base) : widget(std::move(base)) {}

  // At least the offered size; children get it less the margins.
  glm::vec2 measure_override(const UserInterface& ui, glm::vec2 available) const override;
  glm::vec2 arrange_override(const UserInterface& ui, glm::vec2 final_size) const override;
  // Nothing until `texture` is a loaded rectangle texture; one command per piece.
  void draw(DrawingContext& ctx) const override;
  // Margin and region changes lay the widget out again, since they move its children.
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(NinePatch, "torvu_ui::nine_patch::NinePatch", "torvu-ui",
                reflect_doc(" A nine-patch splits an image into nine sections: the four corners keep their size "
                            "while the edges and the centre stretch or tile to fill the space between them. It "
                            "is used for resizable frames, buttons and windows.\n\n"
                            " NinePatchBuilder(WidgetBuilder().with_width(200.0).with_height(100.0))\n"
                            "     .with_texture(texture)\n     .with_left_margin(16)\n     .with_right_margin(16)\n"
                            "     .with_top_margin(16)\n     .with_bottom_margin(16)\n     .build(ctx);"),
                TORVU_FIELD(widget).display_name("Widget"),
                TORVU_FIELD(texture_slice).display_name("Texture Slice"),
                TORVU_FIELD(draw_center).display_name("Draw Center"),
                TORVU_FIELD(texture).display_name("Texture"),
                TORVU_FIELD(stretch_mode).display_name("Stretch Mode"))
};

// Setting "texture" by name sets the drawn texture and what editors see; the previous value
// is not given back.
template <>
struct Reflector<NinePatch> : RecordReflector<NinePatch> {
  static void set_field(NinePatch& self, std::string_view name, ReflectBox value, FunctionRef<void(SetFieldResult)> f);
};

class NinePatchBuilder {
 public:
  explicit NinePatchBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  NinePatchBuilder&& with_left_margin(u32 v) && { slice_.left_margin = InheritableVariable<u32>(v); return std::move(*this); }
  NinePatchBuilder&& with_right_margin(u32 v) && { slice_.right_margin = InheritableVariable<u32>(v); return std::move(*this); }
  NinePatchBuilder&& with_top_margin(u32 v) && { slice_.top_margin = InheritableVariable<u32>(v); return std::move(*this); }
  NinePatchBuilder&& with_bottom_margin(u32 v) && { slice_.bottom_margin = InheritableVariable<u32>(v); return std::move(*this); }
  // Also what editors see of the slice.
  NinePatchBuilder&& with_texture(TextureResource t) && { texture_ = std::move(t); return std::move(*this); }
  NinePatchBuilder&& with_texture_region(Rect<u32> r) && {
    slice_.texture_region = InheritableVariable<Rect<u32>>(r);
    return std::move(*this);
  }
  NinePatchBuilder&& with_draw_center(bool v) && { draw_center_ = v; return std::move(*this); }
  NinePatchBuilder&& with_stretch_mode(StretchMode m) && { stretch_mode_ = m; return std::move(*this); }
  // An unset background becomes untinted white.
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  TextureSlice slice_ = TextureSlice::nine_patch_default();
  std::optional<TextureResource> texture_;
  bool draw_center_ = true;
  StretchMode stretch_mode_ = StretchMode::Stretch;
};

TORVU_EXTERN_WIDGET(NinePatch)

}  // namespace torvu
