#pragma once

// Two construction helpers: a button showing a small tinted icon with a tooltip, and the simple
// tooltip panel (a fixed-width light frame with wrapped text) widgets hang on their `tooltip`.
#include <limits>
#include <optional>
#include <string>

#include <glm/vec2.hpp>

#include "torvu-ui/control.hpp"

namespace torvu {

struct ImageButtonBuilder {
  std::optional<usize> tab_index;
  std::optional<StyledProperty<Brush>> image_color;  // none: "Global.Brush.Brightest"
  std::string tooltip;
  std::optional<TextureResource> texture;
  usize column = 0;
  usize row = 0;
  Thickness margin = Thickness::uniform(1.0f);
  glm::vec2 size{std::numeric_limits<f32>::quiet_NaN()};  // automatic
  glm::vec2 image_size{16.0f, 16.0f};
  bool visibility = true;
  HorizontalAlignment horizontal_alignment = HorizontalAlignment::Stretch;
  VerticalAlignment vertical_alignment = VerticalAlignment::Stretch;

  // A fixed tint that no style change touches.
  ImageButtonBuilder&& with_image_color(Color color) && {
    image_color = StyledProperty<Brush>(Brush::solid(color));
    return std::move(*this);
  }

  Handle<UiNode> build_button(const BuildContext& ctx) const;
};

// Built hidden and not hit-testable: the user interface shows and places it.
RcUiNodeHandle make_simple_tooltip(const BuildContext& ctx, std::string_view text);

}  // namespace torvu
