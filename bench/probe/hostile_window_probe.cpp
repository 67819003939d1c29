// A hostile server for one real client window: it admits the first client that connects, sends
// it the map, its baseline and then a snapshot every server tick (192 a second) carrying the
// crowd it was asked for (players, grenades in flight, weapons on the ground, each spread over
// the yard), and counts what the client sends back. Each second it prints the client's frames
// (bursts of input datagrams: a frame sends its ticks' inputs together) and its input datagrams,
// and at the end their medians over the second half of the run.
//
//   varlen_hostile_window_probe --port 27015 --players 256 --grenades 1024 --weapons 1024 --seconds 30
//
// and the client, from the same folder (the map path is the probe's, relative to it); `--map`
// makes it join at once instead of stopping at the menu:
//
//   varlen --server 127.0.0.1:27015 --map data/maps/yard/map_baked.glb --resolution 1280x720 --no-sound
//
// Its frames are bursts as the probe sees them; the frames it draws are counted where it swaps.
// The probe's defaults are the ordinary snapshot to compare with.
//
// Further attacks: --unknown-weapons (every weapon on the ground of a kind the client does not
// know, under fresh ids in every snapshot), --repeat-molotov N (one molotov's detonation sent
// again N times a second under the same grenade id).
#include <poll.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "../hostile_crowd.hpp"
#include "client/net/join_rules.hpp"
#include "game/protocol/client_message.hpp"
#include "game/protocol/network_socket.hpp"
#include "game/protocol/server_message.hpp"

namespace hostile_window_probe {

using namespace varlen;
namespace proto = game::protocol;
namespace SM = proto::server_messages;
using Clock = std::chrono::steady_clock;
using game::f32;
using game::f64;
using game::usize;
using game::u32;
using game::u64;
using game::u8;

struct Options {
  std::string port = "27015";
  std::string map = "data/maps/yard/map_baked.glb";
  u32 players = 10;
  u32 grenades = 4;
  u32 weapons = 6;
  u32 seconds = 30;
  bool unknown_weapons = false;
  u32 repeat_molotov = 0;
};

bool parse_u32(std::string_view text, u32& out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    const auto value = [&]() -> std::string_view { return i + 1 < argc ? argv[++i] : ""; };
    bool ok = true;
    if (flag == "--port") o.port = value();
    else if (flag == "--map") o.map = value();
    else if (flag == "--players") ok = parse_u32(value(), o.players);
    else if (flag == "--grenades") ok = parse_u32(value(), o.grenades);
    else if (flag == "--weapons") ok = parse_u32(value(), o.weapons);
    else if (flag == "--seconds") ok = parse_u32(value(), o.seconds);
    else if (flag == "--unknown-weapons") o.unknown_weapons = true;
    else if (flag == "--repeat-molotov") ok = parse_u32(value(), o.repeat_molotov);
    else ok = false;
    if (!ok) {
      std::fprintf(stderr, "hostile probe: bad option %s\n", argv[i]);
      return false;
    }
  }
  return o.players >= 1;
}

std::vector<u8> datagram(const proto::ServerMessage& m) {
  auto bytes = proto::NetworkSocket::serialize_message(m);
  if (!bytes) {
    std::fprintf(stderr, "hostile probe: a message does not encode\n");
    std::exit(2);
  }
  return std::move(*bytes);
}

f64 median(std::vector<u32> values) {
  if (values.empty()) return 0.0;
  std::ranges::sort(values);
  return values[values.size() / 2];
}

int run(const Options& o) {
  auto socket = proto::NetworkSocket::bind("127.0.0.1:" + o.port);
  if (!socket) {
    std::fprintf(stderr, "hostile probe: cannot bind port %s\n", o.port.c_str());
    return 2;
  }
  const auto sha = client::sha256_file(o.map, u64(1) << 31);
  if (!sha) {
    std::fprintf(stderr, "hostile probe: cannot read %s: %s\n", o.map.c_str(), sha.error().c_str());
    return 2;
  }
  bench_support::HostileCrowd crowd{.players = o.players, .grenades = o.grenades, .weapons = o.weapons,
                                    .unknown_weapons = o.unknown_weapons};
  u64 tick = 1000;
  std::optional<proto::SocketAddress> peer;
  bool playing = false;
  bool baseline_sent = false;
  std::optional<Clock::time_point> started;
  Clock::time_point next_tick = Clock::now();
  Clock::time_point last_input{};
  Clock::time_point second_start{};
  u32 frames = 0, inputs = 0;
  std::vector<u32> frame_counts, input_counts;
  std::optional<proto::ServerMessage::GameState> previous;
  f64 molotov_credit = 0.0;
  usize largest = 0;

  const auto answer = [&](const proto::ClientMessage& m, const proto::SocketAddress& from) {
    if (std::holds_alternative<proto::ClientMessage::Connect>(m.value)) {
      peer = from;
      const SM::ConnectAccepted accepted{game::PlayerId(1), game::Team::Red, crowd.kStart, crowd.kStartYaw, o.map, {}, {},
                                         false};
      (void)socket->send_bytes_to(datagram(accepted), from);
      (void)socket->send_bytes_to(datagram(SM::MapInfo{o.map, game::Tick(tick), *sha}), from);
    } else if (std::holds_alternative<proto::ClientMessage::ClientReady>(m.value) && peer) {
      baseline_sent = true;
      (void)socket->send_bytes_to(datagram(crowd.baseline(tick)), from);
    } else if (std::holds_alternative<proto::ClientMessage::InputFrames>(m.value) && baseline_sent) {
      const Clock::time_point now = Clock::now();
      if (!playing) {
        playing = true;
        started = second_start = now;
        std::printf("client playing\n");
      }
      ++inputs;
      if (now - last_input > std::chrono::microseconds(1500)) ++frames;
      last_input = now;
    }
  };

  while (true) {
    const Clock::time_point now = Clock::now();
    if (started && now - *started > std::chrono::seconds(o.seconds)) break;
    if (!started && now - next_tick > std::chrono::seconds(120)) {
      std::fprintf(stderr, "hostile probe: no client played within 120 s\n");
      return 1;
    }
    while (auto got = socket->recv_bytes()) {
      if (!*got) break;
      const proto::Datagram& d = **got;
      auto decoded = proto::decode_client_datagram(d.bytes);
      if (!decoded) continue;
      if (auto* reliable = std::get_if<proto::ClientMessage::Reliable>(&decoded->value))
        answer(*reliable->message, d.from);
      else
        answer(*decoded, d.from);
    }
    if (playing && now - second_start >= std::chrono::seconds(1)) {
      std::printf("second %zu: frames %u inputs %u (snapshot %zu bytes)\n", frame_counts.size() + 1, frames, inputs,
                  largest);
      std::fflush(stdout);
      frame_counts.push_back(frames);
      input_counts.push_back(inputs);
      frames = inputs = 0;
      second_start += std::chrono::seconds(1);
    }
    if (playing && now >= next_tick) {
      next_tick += std::chrono::nanoseconds(1'000'000'000 / 192);
      if (now - next_tick > std::chrono::milliseconds(100)) next_tick = now;
      SM::GameState s = crowd.snapshot(++tick, previous ? &*previous : nullptr);
      const std::vector<u8> bytes = datagram(s);
      largest = std::max(largest, bytes.size());
      if (peer) (void)socket->send_bytes_to(bytes, *peer);
      s.pos_frames.clear();
      previous = std::move(s);
      molotov_credit += static_cast<f64>(o.repeat_molotov) / 192.0;
      while (peer && molotov_credit >= 1.0) {
        molotov_credit -= 1.0;
        (void)socket->send_bytes_to(
            datagram(SM::GrenadeDetonated{static_cast<u8>(game::WeaponType::Molotov), 77, {0.0f, 0.0f, 10.0f}, game::PlayerId(2)}), *peer);
      }
    }
    if (playing)
      std::this_thread::sleep_until(std::min(next_tick, now + std::chrono::milliseconds(1)));
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The first half is the join and the warm-up of the caches.
  const auto half = [](const std::vector<u32>& v) { return std::vector<u32>(v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end()); };
  std::printf("median frames/s %.0f inputs/s %.0f (players %u grenades %u weapons %u, snapshot up to %zu bytes)\n",
              median(half(frame_counts)), median(half(input_counts)), o.players, o.grenades, o.weapons, largest);
  return 0;
}

}  // namespace hostile_window_probe

int main(int argc, char** argv) {
  hostile_window_probe::Options options;
  if (!hostile_window_probe::parse(argc, argv, options)) return 2;
  return hostile_window_probe::run(options);
}
