#pragma once

// A rectangle filled with a texture, or a part of it, tinted by the widget's background brush and
// optionally drawn over a checkerboard; by default it sizes itself from its texture. Also the
// loading of images embedded in the program and the toolkit's built-in icons.
#include <optional>
#include <span>
#include <variant>

#include <glm/vec2.hpp>

#include "torvu-core/reflect/optional.hpp"
#include "torvu-math/rect.hpp"
#include "torvu-texture/texture.hpp"
#include "torvu-ui/control.hpp"

namespace torvu {

struct ImageMessage {
  struct Texture {
    std::optional<TextureResource> value;
    friend bool operator==(const Texture&, const Texture&) = default;
  };
  struct Flip {
    bool value = false;
    friend bool operator==(const Flip&, const Flip&) = default;
  };
  struct UvRect {
    Rect<f32> value;
    friend bool operator==(const UvRect&, const UvRect&) = default;
  };
  struct CheckerboardBackground {
    bool value = false;
    friend bool operator==(const CheckerboardBackground&, const CheckerboardBackground&) = default;
  };

  using Cases = std::variant<Texture, Flip, UvRect, CheckerboardBackground>;
  Cases value;

  template <class C>
    requires(!std::is_same_v<std::remove_cvref_t<C>, ImageMessage>)
  ImageMessage(C c) : value(std::move(c)) {}  // NOLINT: each case is a message
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  friend bool operator==(const ImageMessage&, const ImageMessage&) = default;
  std::string debug() const;
};

class Image final : public ControlOf<Image> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::image::Image");

  Widget widget;
  InheritableVariable<std::optional<TextureResource>> texture;  // none: an untextured rectangle
  InheritableVariable<bool> flip{false};                         // vertically
  InheritableVariable<Rect<f32>> uv_rect{Rect<f32>(0.0f, 0.0f, 1.0f, 1.0f)};
  InheritableVariable<bool> checkerboard_background{false};
  InheritableVariable<bool> keep_aspect_ratio{true};       // the height follows the width
  InheritableVariable<bool> sync_with_texture_size{true};  // measure from the texture's pixels

  Image() = default;
  explicit Image(Widget base) : widget(std::move(base)) {}

  // The children's extent, widened to the texture's pixel size once the texture is loaded.
  glm::vec2 measure_override(const UserInterface& ui, glm::vec2 available) const override;
  void draw(DrawingContext& ctx) const override;
  // Measures again once the texture it was measured with finishes loading or changes size.
  void update(f32 dt, UserInterface& ui) override;
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  // A field that fails to read keeps its value; only a missing region fails.
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  // The pixel size of the texture when measuring takes it into account: the texture is present
  // and a loaded rectangle, and `sync_with_texture_size` is on.
  std::optional<glm::uvec2> counted_texture_size() const;

  static WidgetConstructor constructor();

  TORVU_REFLECT(Image, "torvu_ui::image::Image", "torvu-ui",
                reflect_doc(" Image is a widget that shows a texture, or a part of it, tinted by its background "
                            "brush, for example:\n\n ImageBuilder(WidgetBuilder().with_width(100.0f))\n     "
                            ".with_texture(texture)\n     .build(ctx);\n\n Textures that render targets draw into "
                            "are upside down: `with_flip(true)` shows them the right way up. A checkerboard "
                            "behind the texture shows its transparent parts, and the uv rectangle picks one "
                            "picture out of a texture atlas."),
                TORVU_FIELD(widget).display_name("Widget").doc(" Base widget of the image."),
                TORVU_FIELD(texture).display_name("Texture").doc(" Current texture of the image."),
                TORVU_FIELD(flip).display_name("Flip").doc(" Defines whether to vertically flip the image or not."),
                TORVU_FIELD(uv_rect).display_name("Uv Rect").doc(" Specifies an arbitrary portion of the texture."),
                TORVU_FIELD(checkerboard_background)
                    .display_name("Checkerboard Background")
                    .doc(" Defines whether to use the checkerboard background or not."),
                TORVU_FIELD(keep_aspect_ratio)
                    .display_name("Keep Aspect Ratio")
                    .doc(" Defines whether the image should keep its aspect ratio or stretch to the available size."),
                TORVU_FIELD(sync_with_texture_size)
                    .display_name("Sync With Texture Size")
                    .doc(" Defines whether the image should keep its size in sync with the size of an assigned "
                         "texture."))

 private:
  // The texture size the last measure counted (none: no texture counted); `update` compares.
  mutable std::optional<glm::uvec2> measured_texture_size_;
};

class ImageBuilder {
 public:
  explicit ImageBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}

  ImageBuilder&& with_texture(TextureResource texture) && { texture_ = std::move(texture); return std::move(*this); }
  ImageBuilder&& with_opt_texture(std::optional<TextureResource> texture) && {
    texture_ = std::move(texture);
    return std::move(*this);
  }
  ImageBuilder&& with_flip(bool flip) && { flip_ = flip; return std::move(*this); }
  ImageBuilder&& with_uv_rect(Rect<f32> uv_rect) && { uv_rect_ = uv_rect; return std::move(*this); }
  ImageBuilder&& with_checkerboard_background(bool on) && { checkerboard_background_ = on; return std::move(*this); }
  ImageBuilder&& with_keep_aspect_ratio(bool on) && { keep_aspect_ratio_ = on; return std::move(*this); }
  ImageBuilder&& with_sync_with_texture_size(bool on) && { sync_with_texture_size_ = on; return std::move(*this); }

  // An unset background becomes opaque white bound to no style entry: the texture shows as it is.
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  std::optional<TextureResource> texture_;
  bool flip_ = false;
  Rect<f32> uv_rect_{0.0f, 0.0f, 1.0f, 1.0f};
  bool checkerboard_background_ = false;
  bool keep_aspect_ratio_ = true;
  bool sync_with_texture_size_ = true;
};

// Covers `bounds` with square cells of `cell_size`, grey 127 where row + column is even and 255
// where odd (the last row and column overhang), committed as one untextured command.
void draw_checker_board(const Rect<f32>& bounds, const Rect<f32>& clip_bounds, f32 cell_size,
                        const MaterialResource& material, DrawingContext& ctx);

// A loaded, embedded texture of the image file in `bytes` under a fresh UUID, with the texture
// defaults but a level-of-detail bias of -1; none when the bytes do not decode.
std::optional<TextureResource> load_image(std::span<const u8> bytes);

// One of the toolkit's icons: a PNG (RGBA, 8 bits a channel) embedded in the program, made into
// a texture once, on first use; a thread asking meanwhile waits for that one creation.
class BuiltInIcon {
 public:
  explicit constexpr BuiltInIcon(usize index) : index_(index) {}
  const std::optional<TextureResource>& get() const;
  const std::optional<TextureResource>& operator*() const { return get(); }
  // The embedded PNG file.
  std::span<const u8> png() const;

 private:
  usize index_;
};

inline constexpr BuiltInIcon FOLDER_ICON{0};  // 64 x 64, the file browser's tree
inline constexpr BuiltInIcon REVERT_ICON{1};  // 66 x 70, the inheritable-property editor
inline constexpr BuiltInIcon ADD{2};          // 64 x 64, the collection editors
inline constexpr BuiltInIcon CHECK{3};        // 64 x 64, the check box
inline constexpr BuiltInIcon REMOVE{4};       // 32 x 32, the collection editors' items
inline constexpr BuiltInIcon SHUFFLE{5};      // 64 x 64, the UUID editor
inline constexpr BuiltInIcon BIND_ICON{6};    // 512 x 512, the styled-property editor
inline constexpr BuiltInIcon BITS_ICON{7};    // 256 x 8, the bit-field editor
inline constexpr usize kBuiltInIconCount = 8;

TORVU_EXTERN_WIDGET(Image)

}  // namespace torvu
