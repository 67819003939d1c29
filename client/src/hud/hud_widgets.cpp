/*
 * Builds the widgets that the HUD is made of, wraps the messages that change them, and loads and
 * links fonts. Boxes, texts and canvases start from the common base made by placed, are finished
 * by their own builder and come back as handles. The hud_send functions each turn one plain value
 * into a widget or text message for such a handle. Font files are read whole into embedded
 * resources; fallbacks are attached to them afterwards, and an identical one is not added twice.
 */
#include "client/hud/hud_widgets.hpp"

#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "torvu-ui/border.hpp"
#include "torvu-ui/brush.hpp"
#include "torvu-ui/canvas.hpp"
#include "torvu-ui/font.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/vector_image.hpp"
#include "torvu-ui/widget.hpp"
#include "torvu-ui/widget_message.hpp"

namespace varlen::client {

namespace hud_widgets_cpp {

// Builders are filled field by field: their `with_` chains move from themselves, which would
// empty a builder assigned back to itself.
torvu::WidgetBuilder placed(glm::vec2 position, glm::vec2 size, bool visible) {
  torvu::WidgetBuilder widget;
  widget.desired_local_position = position;
  widget.visibility = visible;
  // A size of zero or less leaves that dimension unset, so the builder's own default applies.
  // Callers can therefore fix the width and leave the height open, or the other way round.
  if (size.x > 0.0f) widget.width = size.x;
  if (size.y > 0.0f) widget.height = size.y;
  return widget;
}

}  // namespace hud_widgets_cpp

HudWidget build_hud_box(torvu::UserInterface& ui, const HudBoxSpec& spec) {
  torvu::WidgetBuilder widget = hud_widgets_cpp::placed(spec.position, spec.size, spec.visible);
  widget.background = torvu::Brush::solid(spec.background);
  // Without a foreground the builder keeps its own default brush, as it does its default thickness
  // when there is no stroke.
  if (spec.foreground) widget.foreground = torvu::Brush::solid(*spec.foreground);
  // Both a missing child and a none handle mean an empty box, so the result of an optional build
  // step can be passed on unchecked.
  if (spec.child && !spec.child->is_none()) widget.children.push_back(*spec.child);
  torvu::BorderBuilder border(std::move(widget));
  if (spec.stroke) border.stroke_thickness = torvu::Thickness::uniform(*spec.stroke);
  // The builder is consumed here and must not be used again.
  return std::move(border).build(torvu::BuildContext(ui));
}

HudWidget build_hud_plain_text(torvu::UserInterface& ui, const std::optional<torvu::Resource<torvu::Font>>& font,
                               const HudTextSpec& spec) {
  return build_hud_plain_text(ui, font, spec, spec.position, spec.color);
}

// Takes position and colour apart from the spec, so that build_hud_text can make its shifted, dark
// copies from the same spec as the main text. The values of those two fields inside the spec are
// ignored here.
HudWidget build_hud_plain_text(torvu::UserInterface& ui, const std::optional<torvu::Resource<torvu::Font>>& font,
                               const HudTextSpec& spec, glm::vec2 position, torvu::Color color) {
  torvu::WidgetBuilder widget = hud_widgets_cpp::placed(position, spec.size, spec.visible);
  widget.margin = spec.margin;
  widget.foreground = torvu::Brush::solid(color);
  // Shared last step for text with and without a given font. Alignment falls back to left, and a
  // line space of zero leaves the widget's own value untouched.
  const auto finish = [&](torvu::TextBuilder&& text) {
    // Left and no wrapping are the text widget's own defaults.
    const HudWidget built = std::move(text)
                                .with_text(spec.text)
                                .with_font_size(spec.font_size)
                                .with_wrap(spec.wrap ? torvu::WrapMode::Word : torvu::WrapMode::NoWrap)
                                .with_horizontal_text_alignment(spec.align.value_or(torvu::HorizontalAlignment::Left))
                                .build(torvu::BuildContext(ui));
    // The builder takes no line space; nothing has laid the text out yet.
    if (spec.line_space != 0.0f)
      if (auto* widget = ui.try_get_of_mut<torvu::Text>(built))
        widget->formatted_text.line_space.replace_and_mark(spec.line_space);
    return built;
  };
  // Without a font the text builder keeps whatever font it starts with.
  if (font) return finish(torvu::TextBuilder(std::move(widget)).with_font(*font));
  return finish(torvu::TextBuilder(std::move(widget)));
}

HudWidget build_hud_canvas(torvu::UserInterface& ui, glm::vec2 position, glm::vec2 size, bool visible,
                           std::span<const HudWidget> children) {
  torvu::WidgetBuilder widget = hud_widgets_cpp::placed(position, size, visible);
  // Children keep the order of the span, and none handles are dropped, so optional parts may be
  // passed as they are.
  for (const HudWidget child : children)
    if (!child.is_none()) widget.children.push_back(child);
  return torvu::CanvasBuilder(std::move(widget)).build(torvu::BuildContext(ui));
}

void hud_send_foreground(torvu::UserInterface& ui, HudWidget widget, torvu::Color color) {
  ui.send(widget, torvu::WidgetMessage(torvu::WidgetMessage::Foreground{torvu::Brush::solid(color)}));
}

void hud_send_background(torvu::UserInterface& ui, HudWidget widget, torvu::Color color) {
  ui.send(widget, torvu::WidgetMessage(torvu::WidgetMessage::Background{torvu::Brush::solid(color)}));
}

void hud_send_width(torvu::UserInterface& ui, HudWidget widget, f32 width) {
  ui.send(widget, torvu::WidgetMessage(torvu::WidgetMessage::Width{width}));
}

void hud_send_height(torvu::UserInterface& ui, HudWidget widget, f32 height) {
  ui.send(widget, torvu::WidgetMessage(torvu::WidgetMessage::Height{height}));
}

void hud_send_visibility(torvu::UserInterface& ui, HudWidget widget, bool visible) {
  ui.send(widget, torvu::WidgetMessage(torvu::WidgetMessage::Visibility{visible}));
}

void hud_send_text(torvu::UserInterface& ui, HudWidget widget, std::string text) {
  ui.send(widget, torvu::TextMessage(torvu::TextMessage::Text{std::move(text)}));
}

// Sends one complete set built from all the runs. Only the brush is set on each run, so the other
// styling stays at the defaults of torvu::Run. An empty span sends an empty set.
void hud_send_runs(torvu::UserInterface& ui, HudWidget widget, std::span<const HudRun> runs) {
  torvu::RunSet set;
  for (const HudRun& run : runs) {
    torvu::Run styled(run.start, run.end);
    styled.brush = torvu::Brush::solid(run.color);
    set.push(std::move(styled));
  }
  ui.send(widget, torvu::TextMessage(torvu::TextMessage::Runs{std::move(set)}));
}

HudWidget build_hud_triangles(torvu::UserInterface& ui, glm::vec2 size, torvu::Color color,
                              std::span<const std::array<glm::vec2, 3>> triangles) {
  std::vector<torvu::Primitive> primitives;
  primitives.reserve(triangles.size());
  for (const auto& t : triangles) primitives.emplace_back(torvu::Primitive::Triangle{t});
  // Not made through placed, so a size of zero is set as given instead of being left open, and the
  // position stays at its default.
  torvu::WidgetBuilder base;
  base.width = size.x;
  base.height = size.y;
  base.foreground = torvu::Brush::solid(color);
  // Keeps the drawing out of hit testing, so it does not take the mouse from widgets beneath it.
  base.hit_test_visibility = false;
  return torvu::VectorImageBuilder(std::move(base)).with_primitives(std::move(primitives)).build(torvu::BuildContext(ui));
}

// Reads the widget's actual local size, not the height asked for in its builder or a message. The
// handle is not checked here, so it must refer to a live widget.
f32 hud_measured_height(const torvu::UserInterface& ui, HudWidget widget) {
  return ui.node(widget).widget().actual_local_size.y;
}

f32 hud_measured_width(const torvu::UserInterface& ui, HudWidget widget) {
  return ui.node(widget).widget().actual_local_size.x;
}

glm::vec2 hud_screen_size(const torvu::UserInterface& ui) { return ui.screen_size; }

std::vector<HudWidget> hud_root_children(const torvu::UserInterface& ui) {
  const torvu::UiNode* root = ui.try_get(ui.root());
  // Returns a copy, so the caller can add or remove widgets while walking the list. A missing root
  // gives an empty list.
  return root != nullptr ? root->widget().children : std::vector<HudWidget>{};
}

namespace hud_widgets_cpp {

// Reads and parses a font, returning a message instead of a font on failure. The word in what only
// goes into that message, to tell which of the fonts failed.
std::expected<torvu::Resource<torvu::Font>, std::string> load_font_file(const std::filesystem::path& path,
                                                                        std::string_view what) {
  // Binary mode keeps the font's bytes from being changed by line-end translation.
  std::ifstream file(path, std::ios::binary);
  if (!file)
    return std::unexpected(
        fmt::format("Failed to read {} font {}: {}", what, path.string(), "cannot open the file"));
  const std::vector<game::u8> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad())
    return std::unexpected(fmt::format("Failed to read {} font {}: {}", what, path.string(), "read failed"));
  auto font = torvu::Font::from_memory(bytes, 1024, torvu::FontStyles{}, {});
  if (!font) return std::unexpected(fmt::format("Failed to parse {} font: {}", what, font.error()));
  // The font is moved into a resource of its own, so loading one path twice gives two resources
  // with different identities.
  return torvu::Resource<torvu::Font>::new_embedded(std::move(*font));
}

}  // namespace hud_widgets_cpp

std::expected<torvu::Resource<torvu::Font>, std::string> load_hud_font(const std::filesystem::path& path) {
  return hud_widgets_cpp::load_font_file(path, "HUD");
}

std::expected<torvu::Resource<torvu::Font>, std::string> load_fallback_font(
    const std::filesystem::path& path) {
  return hud_widgets_cpp::load_font_file(path, "fallback");
}

// Adds the fallback at the end of the font's list, after those already there. Identity is that of
// the resource, not of the file contents, so a second load of the same file would be added as
// well.
void add_font_fallback(const torvu::Resource<torvu::Font>& font,
                       const torvu::Resource<torvu::Font>& fallback) {
  // A font listed as its own fallback would lead a search for a glyph back to where it started.
  if (font.untyped.identity() == fallback.untyped.identity()) return;
  auto data = font.data_ref();
  // Entries may be empty, so each is tested before its identity is read.
  for (const std::optional<torvu::Resource<torvu::Font>>& entry : data->fallbacks)
    if (entry && entry->untyped.identity() == fallback.untyped.identity()) return;
  data->fallbacks.push_back(fallback);
}

// Looks only at the regular built-in font and returns the first entry that is filled.
std::optional<torvu::Resource<torvu::Font>> built_in_fallback() {
  const auto data = torvu::built_in_font().resource.data_ref();
  for (const std::optional<torvu::Resource<torvu::Font>>& entry : data->fallbacks)
    if (entry) return *entry;
  return std::nullopt;
}

void set_built_in_fallback(const torvu::Resource<torvu::Font>& fallback) {
  // The first fallback set wins: once the regular font has one, a later call changes none of the
  // four fonts, even with a different fallback.
  if (built_in_fallback()) return;
  for (const torvu::BuiltInResource<torvu::Font>* font :
       {&torvu::built_in_font(), &torvu::built_in_bold(), &torvu::built_in_italic(), &torvu::bold_italic()})
    add_font_fallback(font->resource, fallback);
}

}  // namespace varlen::client
