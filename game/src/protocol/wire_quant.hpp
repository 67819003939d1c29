#pragma once

// The quantised fields of the replicated records, as adapters a walker wraps a field in:
// `io(wire::Pos{s.position}, wire::Rot{s.rotation}, wire::Vel{s.velocity}, wire::Score{s.score})`.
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

}  // namespace varlen::game::protocol::wire
