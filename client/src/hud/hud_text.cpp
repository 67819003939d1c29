/*
 * Builds outlined HUD text as one main widget with dark copies behind it, and keeps those copies
 * in step afterwards. build_hud_text records the copies and their scale in the shadows map under
 * the main widget's handle. The setters message the main widget first, then look up that entry and
 * repeat the change for each copy. A text without an entry is treated as plain and gets only the
 * first message.
 */
#include "client/hud/hud_text.hpp"

#include <algorithm>

#include "client/hud/hud_widgets.hpp"

#include "torvu-ui/text.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/widget.hpp"
#include "torvu-ui/widget_message.hpp"

namespace varlen::client {

namespace hud_text_cpp {

// Given to three decimals on purpose: the outline's look was tuned with these values.
constexpr std::array<glm::vec2, kHudTextCopies> kOffsets{{
    {2.0f, 0.0f},     {1.848f, 0.765f},   {1.414f, 1.414f},   {0.765f, 1.848f},  {0.0f, 2.0f},
    {-0.765f, 1.848f}, {-1.414f, 1.414f}, {-1.848f, 0.765f},  {-2.0f, 0.0f},     {-1.848f, -0.765f},
    {-1.414f, -1.414f}, {-0.765f, -1.848f}, {0.0f, -2.0f},    {0.765f, -1.848f}, {1.414f, -1.414f},
    {1.848f, -0.765f}, {4.0f, 4.0f},
}};
constexpr torvu::Color kOutline{0, 0, 0, 255};
constexpr torvu::Color kDropShadow{0, 0, 0, 140};

}  // namespace hud_text_cpp

// Size 22 gives 1; size 11 would give 0.5 and is raised to 0.75, and size 88 would give 4 and is
// lowered to 3.
f32 hud_outline_scale(f32 font_size) { return std::clamp(font_size / 22.0f, 0.75f, 3.0f); }

f32 hud_outlined_line_space(f32 font_size) {
  // The HUD face's descent is 0.236 of its size; the outline reaches 2 k each way, the shadow 4 k.
  constexpr f32 kDescent = 0.24f;
  const f32 k = hud_outline_scale(font_size);
  // Room for the upper line's shadow and the lower line's outline: at size 22, k is 1 and the
  // result is 5.28 + 6 = 11.28.
  return kDescent * font_size + (2.0f + 4.0f) * k;
}

// Throws std::out_of_range for an index of kHudTextCopies or more.
glm::vec2 hud_copy_offset(usize index) { return hud_text_cpp::kOffsets.at(index); }

HudWidget build_hud_text(torvu::UserInterface& ui, HudTextShadows& shadows,
                         const std::optional<torvu::Resource<torvu::Font>>& font, HudTextSpec spec) {
  using namespace hud_text_cpp;
  const f32 k = hud_outline_scale(spec.font_size);
  std::array<HudWidget, kHudTextCopies> copies{};
  // The drop shadow first so that it lies beneath the outline; the root draws in child order.
  const auto build_copy = [&](usize i) {
    copies[i] = build_hud_plain_text(ui, font, spec, spec.position + kOffsets[i] * k, i == 16 ? kDropShadow : kOutline);
  };
  build_copy(16);
  for (usize i = 0; i < 16; ++i) build_copy(i);
  // Built last so that it is drawn over all its copies.
  const HudWidget main = build_hud_plain_text(ui, font, spec, spec.position, spec.color);
  // The scale is stored because hud_set_position has no font size to work it out from. Assigning
  // also replaces a stale entry if the handle was used before.
  shadows.insert_or_assign(main, std::pair{copies, k});
  return main;
}

void hud_set_text(torvu::UserInterface& ui, const HudTextShadows& shadows, HudWidget text, std::string value) {
  ui.send(text, torvu::TextMessage(torvu::TextMessage::Text{value}));
  if (shadows.empty()) return;
  const auto found = shadows.find(text);
  if (found == shadows.end()) return;
  for (const HudWidget copy : found->second.first) ui.send(copy, torvu::TextMessage(torvu::TextMessage::Text{value}));
}

void hud_set_position(torvu::UserInterface& ui, const HudTextShadows& shadows, HudWidget text, glm::vec2 position) {
  ui.send(text, torvu::WidgetMessage(torvu::WidgetMessage::DesiredPosition{position}));
  if (shadows.empty()) return;
  const auto found = shadows.find(text);
  if (found == shadows.end()) return;
  const auto& [copies, k] = found->second;
  // The copies are stored by offset index, so copies[i] must be paired with kOffsets[i].
  for (usize i = 0; i < kHudTextCopies; ++i)
    ui.send(copies[i], torvu::WidgetMessage(torvu::WidgetMessage::DesiredPosition{position + hud_text_cpp::kOffsets[i] * k}));
}

void hud_set_visibility(torvu::UserInterface& ui, const HudTextShadows& shadows, HudWidget text, bool visible) {
  ui.send(text, torvu::WidgetMessage(torvu::WidgetMessage::Visibility{visible}));
  if (shadows.empty()) return;
  const auto found = shadows.find(text);
  if (found == shadows.end()) return;
  for (const HudWidget copy : found->second.first)
    ui.send(copy, torvu::WidgetMessage(torvu::WidgetMessage::Visibility{visible}));
}

}  // namespace varlen::client
