/*
 * Decides which entries the main menu shows, how the selection moves through them and what their
 * labels say. The updater's status drives both the list, through update_is_offered and
 * shown_main_options, and the text of the update entry. The functions keep no state, so the caller
 * holds the selection, the pending confirmation and the chosen monitor and passes them in again.
 */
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

// A failed update stays on offer while the updater still knows an available release; without one
// the entry disappears.
bool update_is_offered(const updater::Updater& updater) {
  using S = updater::UpdateStatus;
  const S& status = updater.status;
  return status.is<S::Available>() || status.is<S::Downloading>() || status.is<S::Installing>() ||
         (status.is<S::Failed>() && updater.available.has_value());
}

std::span<const MainMenuOption> shown_main_options(bool connected, bool update_offered) {
  using namespace main_menu_cpp;
  // Being connected is tested first, so an update is not listed during a game.
  if (connected) return kConnected;
  if (update_offered) return kOffering;
  return kPlain;
}

// Wraps at both ends. A selection that is not in the list counts as the first entry, so moving
// down from it lands on the second.
MainMenuOption stepped_main_option(std::span<const MainMenuOption> shown, MainMenuOption selection, bool down) {
  if (shown.empty()) return selection;
  const game::usize n = shown.size();
  game::usize i = 0;
  for (game::usize k = 0; k < n; ++k)
    if (shown[k] == selection) i = k;
  // Adding n before subtracting keeps the unsigned index from wrapping below zero: with four
  // entries, up from 0 gives (0 + 4 - 1) % 4 = 3.
  return shown[down ? (i + 1) % n : (i + n - 1) % n];
}

namespace main_menu_cpp {

game::usize char_count(std::string_view text) {
  game::usize count = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

// The first `chars` characters of valid UTF-8 `text`.
std::string_view first_chars(std::string_view text, game::usize chars) {
  game::usize at = 0;
  for (game::usize count = 0; at < text.size(); ++at) {
    // The count rises on lead bytes alone, so the cut falls between characters: two characters of
    // "aéb" stop at byte 3 and give "aé".
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && count++ == chars) break;
  }
  return text.substr(0, at);
}

}  // namespace main_menu_cpp

std::string update_option_label(const updater::Updater& updater, game::usize max_chars) {
  using S = updater::UpdateStatus;
  const S& status = updater.status;
  if (status.is<S::Available>()) {
    if (!updater.available) return "UPDATE AVAILABLE";
    // Whole megabytes, rounded down: 1,999,999 bytes show as 1 MB.
    return fmt::format("UPDATE AVAILABLE — {} ({} MB)", outside_text_line(updater.available->version),
                       updater.available->bytes / 1'000'000);
  }
  if (const auto* downloading = status.get_if<S::Downloading>())
    // Halves away from zero; NaN and negative fractions show 0.
    return fmt::format("DOWNLOADING UPDATE — {}%", hud_whole(std::round(downloading->fraction * 100.0f)));
  if (status.is<S::Installing>()) return "INSTALLING UPDATE — DO NOT CLOSE";
  if (const auto* failed = status.get_if<S::Failed>()) {
    using namespace main_menu_cpp;
    constexpr std::string_view kBefore = "UPDATE FAILED: ", kAfter = " — RETRY", kCut = "…";
    const std::string message = outside_text_line(failed->message);
    const game::usize frame = char_count(kBefore) + char_count(kAfter);
    if (max_chars != kUnlimitedLabel && frame + char_count(message) > max_chars) {
      // The frame takes 15 + 8 = 23 characters and the ellipsis one, so a limit of 40 leaves 16
      // for the message. At 24 or below the room is 0, which avoids unsigned wrap-around, and the
      // label is still 24 characters long.
      const game::usize room = max_chars > frame + 1 ? max_chars - frame - 1 : 0;
      return fmt::format("{}{}{}{}", kBefore, first_chars(message, room), kCut, kAfter);
    }
    return fmt::format("{}{}{}", kBefore, message, kAfter);
  }
  return "UPDATE";
}

std::string main_option_label(MainMenuOption option, std::optional<MainMenuOption> confirm,
                              const updater::Updater& updater, game::usize max_chars) {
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
      return update_option_label(updater, max_chars);
    case MainMenuOption::Quit:
      return confirm == MainMenuOption::Quit ? "QUIT — ARE YOU SURE?" : "QUIT";
  }
  return {};
}

// Cycles through one slot for "no monitor" followed by a slot for each monitor. With two monitors,
// stepping back from no monitor gives index 1, and stepping on from index 1 gives no monitor
// again.
std::optional<game::u32> cycled_monitor_index(std::optional<game::u32> index, game::usize monitors, game::i32 step) {
  if (monitors == 0) return std::nullopt;
  const game::i64 n = static_cast<game::i64>(monitors) + 1;
  // An index beyond the present monitors is pulled to the last slot before the step is applied.
  const game::i64 current = index ? std::min<game::i64>(game::i64{*index} + 1, n - 1) : 0;
  // The remainder of a negative number is negative in C++, so n is added and the remainder taken
  // again.
  const game::i64 next = ((current + step) % n + n) % n;
  if (next == 0) return std::nullopt;
  return static_cast<game::u32>(next - 1);
}

}  // namespace varlen::client
