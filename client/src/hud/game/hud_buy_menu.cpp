// The money line and the buy menu: whether the panel shows, its title with money, weight and
// speed, and each item's count, price, weight and colour (refundable, affordable, too dear).
#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "client/hud/game/hud_refresh.hpp"
#include "client/hud/hud_widgets.hpp"

namespace varlen::client::hud_refresh {

namespace hud_buy_menu_cpp {

struct BuyItem {
  u8 slot;
  std::string_view label;
  WeaponType weapon;
  u32 price;  // equal to the definitions' prices
};
// Item i buys slot i + 1; item 0 has no widgets.
constexpr std::array<BuyItem, 9> kItems{{
    {2, "2 BIG_PISTOL", WeaponType::BigPistol, 700},
    {3, "3 SMG", WeaponType::SMG, 1250},
    {4, "4 RIFLE", WeaponType::Rifle, 2700},
    {5, "5 SNIPER", WeaponType::Sniper, 4750},
    {6, "6 SHOTGUN", WeaponType::Shotgun, 1050},
    {7, "7 FLASH", WeaponType::Flashbang, 200},
    {8, "8 SMOKE", WeaponType::Smoke, 300},
    {9, "9 MOLOTOV", WeaponType::Molotov, 400},
    {10, "0 HE", WeaponType::HE, 300},
}};
constexpr torvu::Color kRefundable{100, 255, 100, 255};
constexpr torvu::Color kAffordable{255, 255, 255, 255};
constexpr torvu::Color kTooDear{100, 100, 100, 255};
// Under the panel's top, reference pixels: the title, the first row's caption as built, and the
// room kept between the title and that caption.
constexpr f32 kTitleTop = 10.0f;
constexpr f32 kFirstCaptionTop = 45.0f;
constexpr f32 kCaptionGap = 2.0f;

void money_line(const Step& step) {
  if (step.hud.money_text.is_none()) return;
  std::string text;
  if (step.local != nullptr) text = fmt::format("${}", step.local->weapons.money);
  else if (step.economy != nullptr) text = fmt::format("${}", step.economy->money);
  step.set_text(step.hud.money_text, std::move(text));
}

void visibility(const Step& step) {
  if (step.hud.buy_menu_panel.is_none()) return;
  const bool visible = buy_menu_shown(step);
  step.send_visibility(step.hud.buy_menu_panel, visible);
  if (!step.hud.buy_menu_title.is_none()) step.set_visibility(step.hud.buy_menu_title, visible);
  for (const WidgetHandle caption : step.hud.buy_menu_captions)
    if (!caption.is_none()) step.send_visibility(caption, visible);
  for (usize i = 0; i < step.hud.buy_weapon_boxes.size(); ++i) {
    if (!step.hud.buy_weapon_boxes[i].is_none()) step.send_visibility(step.hud.buy_weapon_boxes[i], visible);
    if (!step.hud.buy_weapon_texts[i].is_none()) step.send_visibility(step.hud.buy_weapon_texts[i], visible);
  }
}

// The title wraps inside the panel; the first row's caption goes under its last line, by the
// title's height at its last layout (one frame behind its text).
void first_caption_under_title(const Step& step) {
  const WidgetHandle caption = step.hud.buy_menu_captions[0];
  if (caption.is_none()) return;
  const f32 scale = step.scale;
  const glm::vec2 screen = hud_screen_size(step.ui);
  const f32 left = screen.x / 2 - 240.0f * scale, top = screen.y / 2 - 180.0f * scale;
  f32 y = top + kFirstCaptionTop * scale;
  const f32 h = hud_measured_height(step.ui, step.hud.buy_menu_title);
  if (std::isfinite(h) && h > 1.0f) y = std::max(y, top + kTitleTop * scale + h + kCaptionGap * scale);
  step.set_position(caption, {left + 20.0f * scale, y});
}

void content(const Step& step) {
  const HudReads& game = step.game;
  if (!game.buy_menu_open || step.hud.buy_menu_title.is_none()) return;
  const game::WeaponInventory& inv = game.player.weapons;
  step.set_text(step.hud.buy_menu_title,
                fmt::format("BUY MENU (B) ${} {:.1f}kg SPD {:.0f}% [shift+key refunds]", inv.money,
                            inv.carried_weight_kg(), inv.weight_speed_multiplier() * 100.0f));
  first_caption_under_title(step);
  for (usize k = 0; k < kItems.size(); ++k) {
    const WidgetHandle text = step.hud.buy_weapon_texts[k + 1];
    if (text.is_none()) continue;
    const BuyItem& item = kItems[k];
    const u32 count = inv.count_of_type(item.weapon);
    step.send_text(text,
                  fmt::format("{}{}\n${} {:.1f}kg", item.label, count != 0 ? fmt::format(" x{}", count) : "",
                              item.price, game::weapon_def(item.weapon).weight_kg));
    const bool refundable = std::ranges::find(game.my_refundable_slots, item.slot) != game.my_refundable_slots.end();
    step.send_foreground(text, refundable ? kRefundable : inv.money >= item.price ? kAffordable : kTooDear);
  }
}

}  // namespace hud_buy_menu_cpp

bool buy_menu_shown(const Step& step) {
  const HudReads& game = step.game;
  return game.buy_menu_open && !game.tab_held && !step.notices.match_recap_active &&
         !game.config.permanent_scoreboard && !step.notices.map_vote_active;
}

void money_and_buy_menu(const Step& step) {
  using namespace hud_buy_menu_cpp;
  money_line(step);
  visibility(step);
  content(step);
}

}  // namespace varlen::client::hud_refresh
