/*
 * Lists the audio outputs a player can choose from and turns their raw names into readable ones.
 * Sinks reported by `pactl` come first; with no answer or no sinks, ALSA device names are used,
 * reduced to one per card. A readable name is sought in the sink descriptions, then in the card
 * list file, and last made from the raw name itself. OutputDeviceCatalog keeps these results for a
 * second, so that repeated lookups do not run `pactl` each time.
 */
#include "client/audio/output_devices.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "client/audio/audio_io.hpp"
#include "client/audio/sound_server.hpp"
#include "game/log.hpp"
#include "torvu-core/utf8.hpp"

namespace varlen::client {

namespace output_devices_cpp {

constexpr std::string_view kTarget = "client::audio::output_device";
constexpr auto kCacheLife = std::chrono::seconds(1);

// The casts to unsigned char are required, since std::isspace is undefined for negative char
// values, which bytes of non-ASCII text can be.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Lines without their end (and a carriage return before it); no empty line after a final end.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// `pactl` with these words; a missing `pactl` says so once in the log.
std::optional<std::string> pactl(std::initializer_list<std::string> words) {
  const std::vector<std::string> args(words);
  auto text = sound_server::run_and_capture("pactl", args);
  static bool told = false;
  if (!text && !told) {
    told = true;
    VLOG_INFO(kTarget, "[audio-out] pactl gave no answer: no sound-server sinks listed");
  }
  if (text) return torvu::utf8::to_lossy(*text);
  return text;
}

// Lower is better; collapse_by_card keeps the lowest rank for a card.
int card_rank(std::string_view name) {
  if (name.starts_with("plughw:")) return 0;
  if (name.starts_with("hw:")) return 1;
  if (name.starts_with("sysdefault:")) return 2;
  return 3;
}

// Rules 1-4 of the display name, with the sinks' text fetched only when needed.
template <class SinksText>
std::string pretty_name(std::string_view name, SinksText&& sinks_text, const std::filesystem::path& cards) {
  if (name == "default") return "Default (system)";
  if (const std::optional<std::string>& text = sinks_text())
    if (auto description = output_devices::sink_description(*text, name)) return *description;
  if (const auto id = output_devices::card_id(name))
    if (const auto text = output_devices::read_text_file(cards))
      if (auto card = output_devices::card_name(*text, *id)) return *card;
  return output_devices::sink_name_fallback(name);
}

}  // namespace output_devices_cpp

namespace output_devices {

// Takes the second tab-separated field: "0<tab>speakers<tab>module" would give "speakers". Lines
// without a tab are skipped, and a line with a single tab gives all that follows it.
std::vector<std::string> parse_sink_names(std::string_view text) {
  std::vector<std::string> names;
  for (const std::string_view line : output_devices_cpp::split_lines(text)) {
    const auto tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    const std::string_view rest = line.substr(tab + 1);
    names.emplace_back(rest.substr(0, rest.find('\t')));
  }
  return names;
}

// Splits at spaces, commas and colons, so "hw:CARD=PCH,DEV=0" is read as "hw", then "CARD=PCH",
// and gives "PCH". A bare "CARD=" gives an empty id, which is not the same as none.
std::optional<std::string> card_id(std::string_view name) {
  while (!name.empty()) {
    const auto cut = name.find_first_of(" ,:");
    const std::string_view token = name.substr(0, cut);
    if (token.size() >= 5 && token.starts_with("CARD=")) return std::string(token.substr(5));
    if (cut == std::string_view::npos) break;
    name.remove_prefix(cut + 1);
  }
  return std::nullopt;
}

// Names without a card id come first in their own order, then one name for each card in the order
// the cards were first seen. "hw:CARD=PCH,DEV=0" followed by "plughw:CARD=PCH,DEV=0" keeps the
// second. On equal rank the earlier name stays, even if the two differ in their device number.
std::vector<std::string> collapse_by_card(std::span<const std::string> names) {
  std::vector<std::string> loose;
  std::vector<std::pair<std::string, std::string>> cards;  // id, kept name
  for (const std::string& name : names) {
    const auto id = card_id(name);
    if (!id) {
      loose.push_back(name);
      continue;
    }
    const auto found = std::find_if(cards.begin(), cards.end(), [&](const auto& c) { return c.first == *id; });
    if (found == cards.end())
      cards.emplace_back(*id, name);
    else if (output_devices_cpp::card_rank(name) < output_devices_cpp::card_rank(found->second))
      found->second = name;
  }
  for (auto& [id, name] : cards) loose.push_back(std::move(name));
  return loose;
}

std::optional<std::string> sink_description(std::string_view text, std::string_view name) {
  return block_description(text, name, "Sink #");
}

// Waits for a "Name: " line equal to `name`, then returns the first description after it. The name
// has to come before the description within its block.
std::optional<std::string> block_description(std::string_view text, std::string_view name,
                                             std::string_view block_start) {
  using output_devices_cpp::trim;
  bool in_block = false;
  for (const std::string_view raw : output_devices_cpp::split_lines(text)) {
    const std::string_view line = trim(raw);
    if (!in_block) {
      in_block = line.starts_with("Name: ") && line.substr(6) == name;
      continue;
    }
    if (line.size() < 6) continue;
    if (line.starts_with("Description: ")) return sound_server::clean_description(line.substr(13));
    // A new block ends the match, so a sink without a description does not borrow the one of the
    // next sink. The scan goes on and may match the name again.
    if (line.starts_with(block_start)) in_block = false;
  }
  return std::nullopt;
}

// Expects the id in brackets on one line and the long name on the next. An id line with nothing
// after it gives no name.
std::optional<std::string> card_name(std::string_view text, std::string_view id) {
  using output_devices_cpp::trim;
  const std::vector<std::string_view> lines = output_devices_cpp::split_lines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto open = lines[i].find('['), close = lines[i].find(']');
    // Needs at least one character between the brackets, in the right order; otherwise the
    // substring length below would be zero or wrap around.
    if (open == std::string_view::npos || close == std::string_view::npos || close < open + 2) continue;
    if (trim(lines[i].substr(open + 1, close - open - 1)) != id) continue;
    if (i + 1 == lines.size()) return std::nullopt;
    std::string_view next = trim(lines[i + 1]);
    // Cuts at the last " at ", so "Board at Home at 0x10 irq 5" keeps "Board at Home".
    if (const auto at = next.rfind(" at "); at != std::string_view::npos) next = next.substr(0, at);
    return sound_server::clean_description(next);
  }
  return std::nullopt;
}

std::vector<std::string> device_names(AudioIo* io, bool capture) {
  // Holds the AudioIo made here until the function ends, as `io` is only a borrowed pointer to it.
  std::unique_ptr<AudioIo> own;
  if (io == nullptr) {
    own = alsa_audio_io();
    io = own.get();
  }
  std::vector<std::string> names;
  if (auto devices = io->devices())
    for (const AudioDevice& d : *devices)
      if (capture ? d.capture : d.playback) names.push_back(d.name);
  return names;
}

// An empty file gives an empty string, not nullopt: copying nothing sets a fail flag on `text`,
// while only `in` is checked.
std::optional<std::string> read_text_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return torvu::utf8::to_lossy(text.str());
}

// Drops the prefix and the part after the last dot, so "alsa_output.usb-Foo_Bar-00.analog-stereo"
// becomes "usb Foo Bar 00". Names with neither prefix come back unchanged.
std::string sink_name_fallback(std::string_view name) {
  std::string_view rest;
  if (name.starts_with("alsa_output."))
    rest = name.substr(12);
  else if (name.starts_with("alsa_input."))
    rest = name.substr(11);
  else
    return std::string(name);
  if (const auto dot = rest.rfind('.'); dot != std::string_view::npos) rest = rest.substr(0, dot);
  std::string out(rest);
  std::replace(out.begin(), out.end(), '_', ' ');
  std::replace(out.begin(), out.end(), '-', ' ');
  return out;
}

}  // namespace output_devices

std::vector<std::string> enumerate_output_devices(const OutputDeviceSources& sources) {
  using namespace output_devices_cpp;
  if (const auto text = pactl({"list", "sinks", "short"})) {
    std::vector<std::string> names = output_devices::parse_sink_names(*text);
    if (!names.empty()) return names;
  }
  const std::vector<std::string> alsa = output_devices::device_names(sources.io, false);
  return output_devices::collapse_by_card(alsa);
}

// Keeps nothing between calls: each one that gets past "default" runs `pactl` again. `text` lives
// out here because the lambda returns a reference to it.
std::string output_device::resolve_pretty(std::string_view name, const OutputDeviceSources& sources) {
  using namespace output_devices_cpp;
  std::optional<std::string> text;
  return pretty_name(
      name,
      [&]() -> const std::optional<std::string>& {
        text = pactl({"list", "sinks"});
        return text;
      },
      sources.cards);
}

void OutputDeviceCatalog::expire(Instant now) {
  // Age counts from the first use after a refresh, not from the latest read. Reads at 0 s and 0.9
  // s share results, and one at 1.0 s starts over.
  if (fetched_at_ && now - *fetched_at_ < output_devices_cpp::kCacheLife) return;
  invalidate();
  // Must follow invalidate(), which clears this time as well.
  fetched_at_ = now;
}

void OutputDeviceCatalog::invalidate() {
  fetched_at_.reset();
  names_.reset();
  sinks_text_.reset();
  pretty_.clear();
}

// The reference holds until the catalog next expires or is invalidated; copy the list to keep it
// longer.
const std::vector<std::string>& OutputDeviceCatalog::names(Instant now) {
  expire(now);
  if (!names_) names_ = enumerate_output_devices(sources_);
  return *names_;
}

const std::string& OutputDeviceCatalog::pretty(std::string_view name, Instant now) {
  using namespace output_devices_cpp;
  expire(now);
  if (const auto found = pretty_.find(name); found != pretty_.end()) return found->second;
  std::string text = pretty_name(
      name,
      [&]() -> const std::optional<std::string>& {
        // The outer optional says whether `pactl` was asked, the inner one whether it answered. A
        // failure is thus remembered too, and further names do not run it again until expiry.
        if (!sinks_text_) sinks_text_ = pactl({"list", "sinks"});
        return *sinks_text_;
      },
      sources_.cards);
  return pretty_.emplace(std::string(name), std::move(text)).first->second;
}

OutputDeviceCatalog& output_device_catalog() {
  static OutputDeviceCatalog catalog;
  return catalog;
}

}  // namespace varlen::client
