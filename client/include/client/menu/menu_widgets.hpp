#pragma once

// The menus' widgets on the toolkit's side, for code that sees the engine's side only: texts,
// borders and chart pictures at absolute positions on the root canvas, the requests the page
// refresh sends, and what the mouse needs to know of a laid-out text.
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "client/menu/progression_chart.hpp"
#include "torvu-core/color.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class UserInterface;
class UiNode;
class Font;
template <class T>
class Resource;
}  // namespace torvu

namespace varlen::client {

using MenuWidget = torvu::Handle<torvu::UiNode>;

// A text in `font`, or in the UI's default font without one, visible.
MenuWidget build_menu_text(torvu::UserInterface& ui, std::string_view text, glm::vec2 position, game::f32 font_size,
                           torvu::Color color, const torvu::Resource<torvu::Font>* font = nullptr);
// A border of `size` filled with `background`; `stroke` none keeps the style's stroke.
MenuWidget build_menu_border(torvu::UserInterface& ui, glm::vec2 position, glm::vec2 size, torvu::Color background,
                             std::optional<game::f32> stroke);
// The chart's labels (type size 11 × scale) and pictures (screen-sized, at the origin), appended
// to `out` in order; an empty picture builds nothing.
void build_chart_widgets(torvu::UserInterface& ui, const std::vector<ChartItem>& items, glm::vec2 screen,
                         game::f32 scale, std::vector<MenuWidget>& out);

// Each queues one message.
void menu_send_visibility(torvu::UserInterface& ui, MenuWidget widget, bool visible);
void menu_send_background(torvu::UserInterface& ui, MenuWidget widget, torvu::Color color);
void menu_send_position(torvu::UserInterface& ui, MenuWidget widget, glm::vec2 position);
void menu_send_font_size(torvu::UserInterface& ui, MenuWidget widget, game::f32 size);
void menu_send_text(torvu::UserInterface& ui, MenuWidget widget, std::string text);
// The character ranges (start, end; end exclusive) of the widget's text drawn in `font`; the
// rest in the widget's own. An empty list clears the runs.
void menu_send_font_runs(torvu::UserInterface& ui, MenuWidget widget,
                         const std::vector<std::pair<game::usize, game::usize>>& ranges,
                         const torvu::Resource<torvu::Font>& font);
void menu_send_remove(torvu::UserInterface& ui, MenuWidget widget);

std::vector<MenuWidget> menu_root_children(const torvu::UserInterface& ui);
// Moves `widgets` (in their order) over every other child of the root, unless the last of them
// is already the root's top child.
void menu_raise_over_root(torvu::UserInterface& ui, const std::vector<MenuWidget>& widgets);
glm::vec2 menu_screen_size(const torvu::UserInterface& ui);

// The widget's own visibility flag and its screen rectangle (position, actual size); none for
// a handle that names no widget.
struct MenuWidgetBox {
  bool visible = false;
  glm::vec2 position{0.0f};
  glm::vec2 size{0.0f};
};
std::optional<MenuWidgetBox> menu_widget_box(const torvu::UserInterface& ui, MenuWidget widget);

// The laid-out line of a text widget under `point` (screen pixels): its first character and its
// width. None when the widget is not a text, no line spans the point vertically, or the point
// lies more than 10 px left of the text or more than 120 px right of the line's end.
struct MenuTextLineHit {
  game::usize first_char = 0;
  game::f32 width = 0.0f;
};
std::optional<MenuTextLineHit> menu_text_line_at(const torvu::UserInterface& ui, MenuWidget widget, glm::vec2 point);

}  // namespace varlen::client
