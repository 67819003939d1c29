/*
 * Packs a CrosshairConfig into a fixed 67-byte record and writes it as URL-safe base64 behind a
 * prefix, and does the reverse for incoming text. Writer and Reader each move a cursor as fields
 * pass, and the record holds no names or tags, so a field is known by its position alone. The
 * encoder and the decoder must therefore list the same fields, with the same widths, in the same
 * order. Decoding gives a full configuration or nothing.
 */
#include "client/config/crosshair_share_code.hpp"

#include <array>
#include <bit>
#include <span>
#include <vector>

#include "torvu-core/base64.hpp"

namespace varlen::client::crosshair {

namespace share_code_cpp {

class Writer {
 public:
  void bytes(const Rgba& c) {
    for (const u8 b : c) out_[at_++] = b;
  }
  void flag(bool b) { out_[at_++] = b ? 1 : 0; }
  // Least significant byte first, whatever the machine's byte order: 0x01020304 goes out as 04 03
  // 02 01.
  void word(u32 v) {
    for (int i = 0; i < 4; ++i) out_[at_++] = static_cast<u8>(v >> (8 * i));
  }
  void real(f32 v) { word(std::bit_cast<u32>(v)); }
  const std::array<u8, kShareRecordBytes>& record() const { return out_; }

 private:
  std::array<u8, kShareRecordBytes> out_{};
  usize at_ = 0;
};

// Reads in record order; the caller has checked that all 67 bytes are there.
class Reader {
 public:
  explicit Reader(std::span<const u8> in) : in_(in) {}
  Rgba bytes() {
    Rgba c;
    for (u8& b : c) b = in_[at_++];
    return c;
  }
  std::optional<bool> flag() {
    const u8 b = in_[at_++];
    // Values other than 0 and 1 are refused, so a bool has one spelling in the record.
    if (b > 1) return std::nullopt;
    return b == 1;
  }
  u32 word() {
    u32 v = 0;
    for (int i = 0; i < 4; ++i) v |= u32{in_[at_++]} << (8 * i);
    return v;
  }
  f32 real() { return std::bit_cast<f32>(word()); }

 private:
  std::span<const u8> in_;
  usize at_ = 0;
};

}  // namespace share_code_cpp

std::string encode_share_code(const CrosshairConfig& c) {
  share_code_cpp::Writer w;
  w.bytes(c.color);
  w.flag(c.outline);
  w.real(c.outline_thickness);
  w.flag(c.plus);
  w.flag(c.x);
  w.flag(c.dot);
  w.flag(c.ring);
  w.flag(c.hide_top_arm);
  w.real(c.arm_length);
  w.real(c.arm_thickness);
  w.real(c.gap);
  w.real(c.dot_size);
  w.real(c.ring_radius);
  w.real(c.ring_thickness);
  w.word(static_cast<u32>(c.dynamic));
  w.real(c.expand_max);
  w.real(c.expand_decay);
  w.flag(c.spread_ring);
  w.bytes(c.spread_ring_color);
  w.real(c.spread_ring_thickness);
  w.real(c.spread_ring_fade_in);
  w.real(c.center_fade_on_move);
  std::string code(kShareCodePrefix);
  torvu::base64::encode_url_into(w.record(), code);
  return code;
}

std::optional<CrosshairConfig> decode_share_code(std::string_view text) {
  if (!text.starts_with(kShareCodePrefix)) return std::nullopt;
  const auto decoded = torvu::base64::decode_url(text.substr(kShareCodePrefix.size()));
  // Bytes past the record are ignored; a shorter input is refused here because Reader does no
  // bounds check of its own.
  if (!decoded || decoded->size() < kShareRecordBytes) return std::nullopt;
  // Reader holds just a view, so decoded has to outlive it.
  share_code_cpp::Reader r(*decoded);
  CrosshairConfig c;
  bool ok = true;
  // A bad flag clears ok but reading goes on, so one test after the last field covers all the
  // flags.
  const auto flag = [&](bool& out) {
    const std::optional<bool> b = r.flag();
    ok = ok && b.has_value();
    out = b.value_or(false);
  };
  c.color = r.bytes();
  flag(c.outline);
  c.outline_thickness = r.real();
  flag(c.plus);
  flag(c.x);
  flag(c.dot);
  flag(c.ring);
  flag(c.hide_top_arm);
  c.arm_length = r.real();
  c.arm_thickness = r.real();
  c.gap = r.real();
  c.dot_size = r.real();
  c.ring_radius = r.real();
  c.ring_thickness = r.real();
  const u32 mode = r.word();
  // Tested before the cast, so that dynamic ends up with a value from 0 to 3.
  if (mode > 3) return std::nullopt;
  c.dynamic = static_cast<DynamicMode>(mode);
  c.expand_max = r.real();
  c.expand_decay = r.real();
  flag(c.spread_ring);
  c.spread_ring_color = r.bytes();
  c.spread_ring_thickness = r.real();
  c.spread_ring_fade_in = r.real();
  c.center_fade_on_move = r.real();
  if (!ok) return std::nullopt;
  return c;
}

}  // namespace varlen::client::crosshair
