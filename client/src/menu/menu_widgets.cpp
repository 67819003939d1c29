/*
 * Wraps the UI library for the menu: it builds text, border and chart widgets, changes them later
 * through messages, and reads back their layout. Callers keep the returned handles and pass them
 * to the send and query functions. Text hit testing reads the lines the text widget has already
 * laid out, so its answers follow that layout and not the raw string.
 */
#include "client/menu/menu_widgets.hpp"

#include <variant>

#include "torvu-ui/border.hpp"
#include "torvu-ui/brush.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/vector_image.hpp"
#include "torvu-ui/widget.hpp"
#include "torvu-ui/widget_message.hpp"

namespace varlen::client {

namespace menu_widgets_cpp {

// How far left of the text and right of a line's end a click still counts as on the line.
constexpr game::f32 kLeftSlack = 10.0f;
// The right side is the wider one, so a click well past a short entry still selects it.
constexpr game::f32 kRightSlack = 120.0f;

// Builders are filled field by field: their `with_` chains move from themselves.
torvu::WidgetBuilder placed(glm::vec2 position) {
  torvu::WidgetBuilder widget;
  widget.desired_local_position = position;
  widget.visibility = true;
  return widget;
}

torvu::Primitive primitive_of(const ChartPrimitive& primitive) {
  if (const auto* line = std::get_if<ChartLine>(&primitive))
    return torvu::Primitive::Line{line->begin, line->end, line->thickness};
  // ChartPrimitive is either a line or a square, so std::get cannot fail after the test above. The
  // side fills both width and height.
  const auto& square = std::get<ChartSquare>(primitive);
  return torvu::Primitive::RectangleFilled{torvu::Rect<game::f32>(square.min, glm::vec2(square.side))};
}

}  // namespace menu_widgets_cpp

MenuWidget build_menu_text(torvu::UserInterface& ui, std::string_view text, glm::vec2 position, game::f32 font_size,
                           torvu::Color color, const torvu::Resource<torvu::Font>* font) {
  torvu::WidgetBuilder widget = menu_widgets_cpp::placed(position);
  widget.foreground = torvu::Brush::solid(color);
  torvu::TextBuilder text_builder = torvu::TextBuilder(std::move(widget)).with_text(text).with_font_size(font_size);
  // The result is discarded and text_builder is built below, so this relies on with_font changing
  // the builder in place. A null font leaves the builder's default.
  if (font) (void)std::move(text_builder).with_font(*font);
  return std::move(text_builder).build(torvu::BuildContext(ui));
}

MenuWidget build_menu_border(torvu::UserInterface& ui, glm::vec2 position, glm::vec2 size, torvu::Color background,
                             std::optional<game::f32> stroke) {
  torvu::WidgetBuilder widget = menu_widgets_cpp::placed(position);
  widget.width = size.x;
  widget.height = size.y;
  widget.background = torvu::Brush::solid(background);
  torvu::BorderBuilder border(std::move(widget));
  // Without a stroke the border builder's own default thickness stays.
  if (stroke) border.stroke_thickness = torvu::Thickness::uniform(*stroke);
  return std::move(border).build(torvu::BuildContext(ui));
}

// Appends to `out` without clearing it, in item order. An image with no primitives adds no widget,
// so the handles do not match the items by index.
void build_chart_widgets(torvu::UserInterface& ui, const std::vector<ChartItem>& items, glm::vec2 screen,
                         game::f32 scale, std::vector<MenuWidget>& out) {
  for (const ChartItem& item : items) {
    if (const auto* label = std::get_if<ChartLabel>(&item)) {
      out.push_back(build_menu_text(ui, label->text, label->position, 11.0f * scale, label->color));
      continue;
    }
    const ChartImage& image = std::get<ChartImage>(item);
    if (image.primitives.empty()) continue;
    std::vector<torvu::Primitive> primitives;
    primitives.reserve(image.primitives.size());
    for (const ChartPrimitive& p : image.primitives) primitives.push_back(menu_widgets_cpp::primitive_of(p));
    // The image sits at the origin and spans the whole screen, so its primitives can use screen
    // coordinates directly. `scale` changes the label font size here, while positions must arrive
    // already scaled.
    torvu::WidgetBuilder widget = menu_widgets_cpp::placed(glm::vec2(0.0f));
    widget.width = screen.x;
    widget.height = screen.y;
    widget.foreground = torvu::Brush::solid(image.color);
    out.push_back(torvu::VectorImageBuilder(std::move(widget))
                      .with_primitives(std::move(primitives))
                      .build(torvu::BuildContext(ui)));
  }
}

void menu_send_visibility(torvu::UserInterface& ui, MenuWidget widget, bool visible) {
  ui.send(widget, torvu::WidgetMessage(torvu::WidgetMessage::Visibility{visible}));
}

void menu_send_background(torvu::UserInterface& ui, MenuWidget widget, torvu::Color color) {
  ui.send(widget, torvu::WidgetMessage(torvu::WidgetMessage::Background{torvu::Brush::solid(color)}));
}

void menu_send_position(torvu::UserInterface& ui, MenuWidget widget, glm::vec2 position) {
  ui.send(widget, torvu::WidgetMessage(torvu::WidgetMessage::DesiredPosition{position}));
}

void menu_send_font_size(torvu::UserInterface& ui, MenuWidget widget, game::f32 size) {
  ui.send(widget, torvu::TextMessage(torvu::TextMessage::FontSize{torvu::StyledProperty<game::f32>(size)}));
}

void menu_send_text(torvu::UserInterface& ui, MenuWidget widget, std::string text) {
  ui.send(widget, torvu::TextMessage(torvu::TextMessage::Text{std::move(text)}));
}

// Sends one set holding a run for each range, all in the same font. An empty list still sends a
// message, with an empty set.
void menu_send_font_runs(torvu::UserInterface& ui, MenuWidget widget,
                         const std::vector<std::pair<game::usize, game::usize>>& ranges,
                         const torvu::Resource<torvu::Font>& font) {
  torvu::RunSet runs;
  for (const auto& [start, end] : ranges) {
    // Run bounds are 32 bits wide, so the range values must fit in that.
    torvu::Run run(static_cast<torvu::u32>(start), static_cast<torvu::u32>(end));
    run.font = font;
    runs.push(std::move(run));
  }
  ui.send(widget, torvu::TextMessage(torvu::TextMessage::Runs{std::move(runs)}));
}

void menu_send_remove(torvu::UserInterface& ui, MenuWidget widget) {
  ui.send(widget, torvu::WidgetMessage(torvu::WidgetMessage::Remove{}));
}

// Returns a copy of the child list, so the caller can send removals while walking it. A missing
// root gives an empty list.
std::vector<MenuWidget> menu_root_children(const torvu::UserInterface& ui) {
  const torvu::UiNode* root = ui.try_get(ui.root());
  return root != nullptr ? root->widget().children : std::vector<MenuWidget>{};
}

// Brings a group of widgets to the front of the root, keeping the order in which they are given.
void menu_raise_over_root(torvu::UserInterface& ui, const std::vector<MenuWidget>& widgets) {
  if (widgets.empty()) return;
  const torvu::UiNode* root = ui.try_get(ui.root());
  // Just the last widget is compared with the root's last child. When they match nothing is sent,
  // so calling this again for a group already in front costs no messages.
  if (root == nullptr || root->widget().children.empty() || root->widget().children.back() == widgets.back()) return;
  for (const MenuWidget widget : widgets) ui.send(widget, torvu::WidgetMessage(torvu::WidgetMessage::Topmost{}));
}

glm::vec2 menu_screen_size(const torvu::UserInterface& ui) { return ui.screen_size; }

// Gives nothing when the handle no longer leads to a node; otherwise the position and size are in
// screen space, after layout.
std::optional<MenuWidgetBox> menu_widget_box(const torvu::UserInterface& ui, MenuWidget widget) {
  const torvu::UiNode* node = ui.try_get(widget);
  if (node == nullptr) return std::nullopt;
  const torvu::Widget& w = node->widget();
  return MenuWidgetBox{w.visibility.get(), w.screen_position(), w.actual_global_size()};
}

// Finds the laid-out line under a screen point. Gives nothing if the handle is not a text widget
// or the point misses the lines.
std::optional<MenuTextLineHit> menu_text_line_at(const torvu::UserInterface& ui, MenuWidget widget, glm::vec2 point) {
  using namespace menu_widgets_cpp;
  const auto* text = ui.try_get_of<torvu::Text>(widget);
  if (text == nullptr) return std::nullopt;
  const glm::vec2 d = point - text->widget.screen_position();
  const std::vector<torvu::TextLine>& lines = text->formatted_text.lines;
  for (game::usize k = 0; k < lines.size(); ++k) {
    const torvu::TextLine& line = lines[k];
    // A line reaches down to the start of the next, so gaps between lines belong to the upper one:
    // with offsets 0 and 20 and a height of 16, y = 18 hits the first. The last line ends at its
    // own height.
    const game::f32 bottom = k + 1 < lines.size() ? lines[k + 1].y_offset : line.y_offset + line.height;
    // Written as a negated range test so that a NaN coordinate matches no line.
    if (!(d.y >= line.y_offset && d.y < bottom)) continue;
    if (d.x < -kLeftSlack || d.x > line.width + kRightSlack) return std::nullopt;
    return MenuTextLineHit{line.begin, line.width};
  }
  return std::nullopt;
}

}  // namespace varlen::client
