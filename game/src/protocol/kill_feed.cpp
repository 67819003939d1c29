/*
 * Builds the text of one kill feed line while recording where each player name sits in it, so the
 * names can be found again without searching the text. `compose_kill_feed_line` visits the kind of
 * death; every branch appends to the same message, and names go through `killer_name` or
 * `victim_name`, which add the text and its span together. Spans count characters, not bytes, and
 * earlier spans stay right because text is added at the end only. Weapon labels come from one
 * table, which the feed line and the separate weapon name share.
 */
#include "game/protocol/kill_feed.hpp"

#include <array>

namespace varlen::game::protocol {
namespace {

// Characters of well-formed UTF-8: the bytes that do not continue a sequence.
usize char_count(std::string_view text) {
  usize n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Returns the half-open character range the name takes up. The start has to be counted before the
// name is added. With "Zoë + " already in the text, adding "Al" gives {6, 8}, although "Zoë + " is
// 7 bytes long.
CharSpan append_name(std::string& text, std::string_view name) {
  const usize start = char_count(text);
  text += name;
  return {start, start + char_count(name)};
}

}  // namespace

void KillFeedMessage::killer_name(std::string_view name) { killer_spans.push_back(append_name(text, name)); }
void KillFeedMessage::victim_name(std::string_view name) { victim_spans.push_back(append_name(text, name)); }

// The position in the table is the wire index, so reordering or inserting entries renames weapons:
// 5 is "Rifle", 8 is "Smoke", and 12 or more gives "?". The views point at literals and stay valid
// for the whole run.
std::string_view kill_feed_weapon_label(u32 weapon_index) {
  static constexpr std::array<std::string_view, 12> kLabels = {
      "Knife",  "Pistol",    "BigPistol", "SMG",     "Shotgun",    "Rifle",
      "Sniper", "Flashbang", "Smoke",     "Molotov", "HE Grenade", "Bomb"};
  return weapon_index < kLabels.size() ? kLabels[weapon_index] : std::string_view("?");
}

// Writes everything before the weapon tag. Assisters and the flash assister are recorded as killer
// spans too, while the suffix, " + " and " (flash)" stay outside any span.
void push_killer_head(KillFeedMessage& line, std::optional<std::string_view> killer, std::string_view suffix,
                      std::span<const std::string> assisters,
                      std::optional<std::string_view> flash_assister) {
  // Without a killer the "?" gets no span, and the assisters are left out of the line.
  if (!killer) {
    line.text += "?";
    line.text += suffix;
    return;
  }
  line.killer_name(*killer);
  line.text += suffix;
  for (const std::string& assister : assisters) {
    line.text += " + ";
    line.killer_name(assister);
  }
  if (flash_assister) {
    line.text += " + ";
    line.killer_name(*flash_assister);
    line.text += " (flash)";
  }
}

std::string get_kill_type_weapon_name(const KillType& kill_type) {
  // There is no catch-all overload, so a new alternative in `KillType` fails to compile until it
  // is given a name here.
  struct Namer {
    std::string operator()(const KillType::Unknown&) const { return "Unknown"; }
    std::string operator()(const KillType::Weapon& w) const {
      std::string label(kill_feed_weapon_label(w.weapon_id));
      // The headshot mark follows the label here ("Rifle HS") but precedes it in the feed line
      // ("[HS Rifle]").
      if (w.headshot) label += " HS";
      return label;
    }
    std::string operator()(const KillType::PlayerCollision&) const { return "Collision"; }
    std::string operator()(const KillType::Bomb&) const { return "Bomb"; }
    std::string operator()(const KillType::Grenade& g) const {
      return std::string(kill_feed_weapon_label(g.grenade_type));
    }
    std::string operator()(const KillType::FallDamage&) const { return "Fall"; }
    std::string operator()(const KillType::WallCollision&) const { return "Wall"; }
    std::string operator()(const KillType::KillZone&) const { return "KillZone"; }
    std::string operator()(const KillType::TeamSwitch&) const { return "TeamSwitch"; }
    std::string operator()(const KillType::Disconnect&) const { return "Disconnect"; }
  };
  return std::visit(Namer{}, kill_type.value);
}

KillFeedMessage compose_kill_feed_line(const KillFeedDeath& d) {
  KillFeedMessage line;
  // Equal teams count as a team kill only for Red and Blue; two players who share any other team
  // value get no suffix.
  const bool same_team = d.killer && d.killer_team == d.victim_team &&
                         (d.victim_team == Team::Red || d.victim_team == Team::Blue);
  const std::string_view suffix = same_team ? " (Team kill)" : "";
  // These views borrow the strings in `d`, which outlives them: all text is copied into `line`
  // before the function returns.
  const std::optional<std::string_view> killer =
      d.killer ? std::optional<std::string_view>(*d.killer) : std::nullopt;
  const std::optional<std::string_view> flash =
      d.flash_assister ? std::optional<std::string_view>(*d.flash_assister) : std::nullopt;
  auto head = [&] { push_killer_head(line, killer, suffix, d.assisters, flash); };
  auto victim_then = [&](std::string_view tail) {
    line.victim_name(d.victim);
    line.text += tail;
  };
  // A local struct cannot capture the function's variables, so they are handed in as members. The
  // references are good only for the visit below.
  struct Builder {
    const KillFeedDeath& d;
    KillFeedMessage& line;
    decltype(head)& push_head;
    decltype(victim_then)& victim_tail;
    std::optional<std::string_view> killer;
    void operator()(const KillType::Unknown&) const {
      // Only the bare killer name is used here and for a bomb: neither shows the team kill suffix
      // or the assisters.
      if (killer) {
        line.killer_name(*killer);
        line.text += " killed ";
        line.victim_name(d.victim);
      } else {
        victim_tail(" died");
      }
    }
    // With every part present: "Ann (Team kill) + Bob + Cy (flash) [HS Rifle] Dee" has killer
    // spans {0, 3}, {18, 21}, {24, 26} and the victim span {46, 49}.
    void operator()(const KillType::Weapon& w) const {
      push_head();
      line.text += " [";
      if (w.headshot) line.text += "HS ";
      line.text += kill_feed_weapon_label(w.weapon_id);
      line.text += "] ";
      line.victim_name(d.victim);
    }
    void operator()(const KillType::PlayerCollision&) const {
      push_head();
      line.text += " [COLLISION] ";
      line.victim_name(d.victim);
    }
    void operator()(const KillType::Bomb&) const {
      if (killer) {
        line.killer_name(*killer);
      } else {
        // Gives "BOMB's BOMB killed Dee", where the leading word has no span because it is not a
        // player.
        line.text += "BOMB";
      }
      line.text += "'s BOMB killed ";
      line.victim_name(d.victim);
    }
    void operator()(const KillType::Grenade& g) const {
      push_head();
      line.text += " [";
      line.text += kill_feed_weapon_label(g.grenade_type);
      line.text += "] ";
      line.victim_name(d.victim);
    }
    void operator()(const KillType::FallDamage&) const { victim_tail(" fell to their death"); }
    void operator()(const KillType::WallCollision&) const { victim_tail(" hit a wall too hard"); }
    void operator()(const KillType::KillZone&) const { victim_tail(" entered a kill zone"); }
    void operator()(const KillType::TeamSwitch&) const { victim_tail(" switched teams"); }
    void operator()(const KillType::Disconnect&) const { victim_tail(" disconnected"); }
  };
  std::visit(Builder{d, line, head, victim_then, killer}, d.kill_type.value);
  return line;
}

}  // namespace varlen::game::protocol
