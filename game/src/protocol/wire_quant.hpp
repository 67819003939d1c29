#pragma once

// The quantised fields of the replicated records, as adapters a walker wraps a field in:
// `io(wire::Pos{s.position}, wire::Rot{s.rotation}, wire::Vel{s.velocity}, wire::Score{s.score})`.
#include <array>
#include <cstring>

#include "game/protocol/list_limits.hpp"
#include "game/protocol/quant.hpp"
#include "protocol/quant_inline.hpp"
#include "protocol/wire.hpp"

namespace varlen::game::protocol::wire {

template <class V>
struct Pos {
  V& value;
};
template <class V>
struct Vel {
  V& value;
};
template <class Q>
struct Rot {
  Q& value;
};
template <class F>
struct Score {
  F& value;
};
template <class V>
Pos(V&) -> Pos<V>;
template <class V>
Vel(V&) -> Vel<V>;
template <class Q>
Rot(Q&) -> Rot<Q>;
template <class F>
Score(F&) -> Score<F>;

template <class Io, class V>
void walk(Io& io, Pos<V>& q) {
  if constexpr (kSizing<Io>) {
    io.skip(12);
  } else if constexpr (Io::kPass == Pass::Write) {
    walk(io, quant::inline_codec::encode_pos(q.value));
  } else {
    std::array<i32, 3> raw{};
    walk(io, raw);
    if (io.ok()) q.value = quant::vec3_pos::decode(raw);
  }
}

template <class Io, class V>
void walk(Io& io, Vel<V>& q) {
  if constexpr (kSizing<Io>) {
    io.skip(6);
  } else if constexpr (Io::kPass == Pass::Write) {
    walk(io, quant::inline_codec::encode_vel(q.value));
  } else {
    std::array<i16, 3> raw{};
    walk(io, raw);
    if (io.ok()) q.value = quant::vec3_vel::decode(raw);
  }
}

template <class Io, class Q>
void walk(Io& io, Rot<Q>& q) {
  if constexpr (kSizing<Io>) {
    io.skip(4);
  } else if constexpr (Io::kPass == Pass::Write) {
    const u32 word = quant::inline_codec::encode_rotation(q.value);
    walk(io, word);
  } else {
    u32 word = 0;
    walk(io, word);
    if (io.ok()) q.value = quant::quat_smallest3::decode(word);
  }
}

template <class Io, class F>
void walk(Io& io, Score<F>& q) {
  if constexpr (kSizing<Io>) {
    io.skip(2);
  } else if constexpr (Io::kPass == Pass::Write) {
    const i16 raw = quant::inline_codec::encode_score(q.value);
    walk(io, raw);
  } else {
    i16 raw = 0;
    walk(io, raw);
    if (io.ok()) q.value = quant::score::decode(raw);
  }
}

// A player's pose: position, orientation, velocity and the two intents, 24 bytes. A snapshot
// sends each pose twice, in the player's record and a tick later in the frame of the last poses.
template <class V, class Q, class I>
struct Pose {
  V& position;
  Q& rotation;
  V& velocity;
  I& intent_x;
  I& intent_z;
};
template <class V, class Q, class I>
Pose(V&, Q&, V&, I&, I&) -> Pose<V, Q, I>;

// The encoded poses of the last snapshot's players by their place in its list, each with the
// exact bits it was encoded from: a pose whose bits are the same at the same place takes its bytes
// from here instead of being quantised again. Quantising is a function of those bits alone, so a
// pose found here is the bytes it would be encoded to.
struct PoseMemo {
  static constexpr usize kBytes = 24;
  struct Key {
    std::array<u32, 10> bits;
    i8 intent_x;
    i8 intent_z;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct Entry {
    Key key;
    std::array<u8, kBytes> bytes;
  };
  using Table = std::array<Entry, list_limits::kMaxPlayers>;
  // Two tables in turn: the last snapshot's and the one being written.
  std::array<Table, 2> tables{};
  usize last_index = 0;
  usize last_count = 0;
  usize next_count = 0;
  // Within a snapshot: the place of the next pose, and whether it is a player's (kept for the next
  // snapshot) or a frame's.
  bool active = false;
  bool recording = false;
  usize cursor = 0;

  void begin_players() {
    active = recording = true;
    cursor = next_count = 0;
  }
  void begin_frames() {
    recording = false;
    cursor = 0;
  }
  const Table& last() const { return tables[last_index]; }
  Table& next() { return tables[1 - last_index]; }
  void end_snapshot() {
    last_index = 1 - last_index;
    last_count = next_count;
    active = recording = false;
  }
};

template <class V, class Q, class I>
PoseMemo::Key pose_key(const Pose<V, Q, I>& p) {
  PoseMemo::Key key;
  std::memcpy(key.bits.data(), &p.position, 12);
  std::memcpy(key.bits.data() + 3, &p.rotation, 16);
  std::memcpy(key.bits.data() + 7, &p.velocity, 12);
  key.intent_x = p.intent_x;
  key.intent_z = p.intent_z;
  return key;
}

template <class Io, class V, class Q, class I>
void walk(Io& io, Pose<V, Q, I>& p) {
  static_assert(sizeof(V) == 12 && sizeof(Q) == 16 && sizeof(I) == 1);
  PoseMemo* memo = nullptr;
  if constexpr (Io::kPass == Pass::Write) {
    if (io.poses != nullptr && io.poses->active && io.poses->cursor < list_limits::kMaxPlayers) memo = io.poses;
  }
  if (memo == nullptr) return io(Pos{p.position}, Rot{p.rotation}, Vel{p.velocity}, p.intent_x, p.intent_z);
  if constexpr (Io::kPass == Pass::Write) {
    const usize at = memo->cursor++;
    const PoseMemo::Key key = pose_key(p);
    u8* const out = io.out;
    if (at < memo->last_count && memo->last()[at].key == key) {
      io.put(memo->last()[at].bytes.data(), PoseMemo::kBytes);
    } else {
      io(Pos{p.position}, Rot{p.rotation}, Vel{p.velocity}, p.intent_x, p.intent_z);
    }
    if (memo->recording) {
      PoseMemo::Entry& kept = memo->next()[at];
      kept.key = key;
      std::memcpy(kept.bytes.data(), out, PoseMemo::kBytes);
      memo->next_count = at + 1;
    }
  }
}

}  // namespace varlen::game::protocol::wire
