#include "client/menu/main_menu.hpp"

#include <cmath>

#include <fmt/format.h>

#include "client/hud/hud_values.hpp"
#include "client/menu/menu_lines.hpp"

namespace varlen::client {

namespace main_menu_cpp {

using Option = MainMenuOption;
constexpr Option kConnected[] = {Option::Resume, Option::Disconnect, Option::CareerStats, Option::Settings,
                                 Option::Quit};
constexpr Option kOffering[] = {Option::Update, Option::Play, Option::CareerStats, Option::Settings, Option::Quit};
constexpr Option kPlain[] = {Option::Play, Option::CareerStats, Option::Settings, Option::Quit};

}  // namespace main_menu_cpp

bool update_is_offered(const updater::Updater& updater) {
  using S = updater::UpdateStatus;
  const S& status = updater.status;
  return status.is<S::Available>() || status.is<S::Downloading>() || status.is<S::Installing>() ||
         (status.is<S::Failed>() && updater.available.has_value());
}

std::span<const MainMenuOption> shown_main_options(bool connected, bool update_offered) {
  using namespace main_menu_cpp;
  if (connected) return kConnected;
  if (update_offered) return kOffering;
  return kPlain;
}

MainMenuOption stepped_main_option(std::span<const MainMenuOption> shown, MainMenuOption selection, bool down) {
  if (shown.empty()) return selection;
  const game::usize n = shown.size();
  game::usize i = 0;
  for (game::usize k = 0; k < n; ++k)
    if (shown[k] == selection) i = k;
  return shown[down ? (i + 1) % n : (i + n - 1) % n];
}

std::string update_option_label(const updater::Updater& updater) {
  using S = updater::UpdateStatus;
  const S& status = updater.status;
  if (status.is<S::Available>()) {
    if (!updater.available) return "UPDATE AVAILABLE";
    return fmt::format("UPDATE AVAILABLE — {} ({} MB)", outside_text_line(updater.available->version),
                       updater.available->bytes / 1'000'000);
  }
  if (const auto* downloading = status.get_if<S::Downloading>())
    // Halves away from zero; NaN and negative fractions show 0.
    return fmt::format("DOWNLOADING UPDATE — {}%", hud_whole(std::round(downloading->fraction * 100.0f)));
  if (status.is<S::Installing>()) return "INSTALLING UPDATE — DO NOT CLOSE";
  if (const auto* failed = status.get_if<S::Failed>())
    return fmt::format("UPDATE FAILED: {} — RETRY", outside_text_line(failed->message));
  return "UPDATE";
}

std::string main_option_label(MainMenuOption option, std::optional<MainMenuOption> confirm,
                              const updater::Updater& updater) {
  switch (option) {
    case MainMenuOption::Play:
      return "PLAY";
    case MainMenuOption::Resume:
      return "RESUME GAME";
    case MainMenuOption::Disconnect:
      return confirm == MainMenuOption::Disconnect ? "DISCONNECT — ARE YOU SURE?" : "DISCONNECT";
    case MainMenuOption::CareerStats:
      return "CAREER STATS";
    case MainMenuOption::Settings:
      return "SETTINGS";
    case MainMenuOption::Update:
      return update_option_label(updater);
    case MainMenuOption::Quit:
      return confirm == MainMenuOption::Quit ? "QUIT — ARE YOU SURE?" : "QUIT";
  }
  return {};
}

std::optional<game::u32> cycled_monitor_index(std::optional<game::u32> index, game::usize monitors, game::i32 step) {
  if (monitors == 0) return std::nullopt;
  const game::i64 n = static_cast<game::i64>(monitors) + 1;
  const game::i64 current = index ? std::min<game::i64>(game::i64{*index} + 1, n - 1) : 0;
  const game::i64 next = ((current + step) % n + n) % n;
  if (next == 0) return std::nullopt;
  return static_cast<game::u32>(next - 1);
}

}  // namespace varlen::client
