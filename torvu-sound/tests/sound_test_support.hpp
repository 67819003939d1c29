/*
 * Builds WAV, Ogg Vorbis and HRIR files as byte vectors, and ready-made buffer resources, so the
 * tests need no sound files on disk. The small put functions append little-endian values, and the
 * WAV and HRIR writers are made from them. The Ogg writer runs the real Vorbis encoder, so its
 * samples come back only approximately.
 */
#pragma once

// Sound files and HRIR spheres written by the tests themselves.
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <glm/vec3.hpp>

#include "torvu-core/types.hpp"
#include "torvu-resource/resource.hpp"
#include "torvu-sound/buffer.hpp"

namespace torvu::sound::test {

// Shifts pick the bytes, low one first, so the result does not depend on the byte order of the
// machine: 0x1234 is stored as 34 12.
inline void put16(std::vector<u8>& out, u16 v) {
  out.push_back(static_cast<u8>(v));
  out.push_back(static_cast<u8>(v >> 8));
}
inline void put32(std::vector<u8>& out, u32 v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(v >> (8 * i)));
}
inline void putf(std::vector<u8>& out, f32 v) {
  u32 bits;
  // Copies the bit pattern, since reading a float through an integer pointer is undefined
  // behaviour.
  std::memcpy(&bits, &v, 4);
  put32(out, bits);
}

// A WAV file: `format` 1 (PCM) or 3 (float); `data` already encoded. `extensible` writes the
// WAVE_FORMAT_EXTENSIBLE header with the format in its sub-format.
inline std::vector<u8> wav_file(u16 format, u16 channels, u32 rate, u16 bits, const std::vector<u8>& data,
                                bool extensible = false) {
  std::vector<u8> out;
  const u16 block_align = static_cast<u16>(channels * bits / 8);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // Counts everything after this field: the WAVE tag, the format chunk with its 8-byte header, and
  // the data chunk with its own. Eight data bytes under a plain header give 4 + 8 + 16 + 8 + 8 =
  // 44, in a file of 52 bytes.
  put32(out, static_cast<u32>(4 + 8 + (extensible ? 40 : 16) + 8 + data.size()));
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(out, extensible ? 40 : 16);
  put16(out, extensible ? 0xFFFE : format);
  put16(out, channels);
  put32(out, rate);
  put32(out, rate * block_align);
  put16(out, block_align);
  put16(out, bits);
  if (extensible) {
    // The extension is 22 bytes long: 2 for the valid bits, 4 for the channel mask and 16 for the
    // sub-format, which begins with the format code. With its own 2-byte size and the 16 basic
    // bytes this makes the 40 declared above.
    put16(out, 22);
    put16(out, bits);
    put32(out, 0);
    put16(out, format);
    out.insert(out.end(), {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
  }
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  put32(out, static_cast<u32>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

inline std::vector<u8> wav_s16(u16 channels, u32 rate, const std::vector<i16>& samples) {
  std::vector<u8> data;
  for (const i16 s : samples) put16(data, static_cast<u16>(s));
  return wav_file(1, channels, rate, 16, data);
}

// An Ogg Vorbis file of interleaved samples, encoded at quality 0.4.
inline std::vector<u8> ogg_file(int channels, long rate, const std::vector<f32>& interleaved) {
  std::vector<u8> out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  vorbis_encode_init_vbr(&vi, channels, rate, 0.4f);
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 7);
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  ogg_page page;
  const auto write_page = [&] {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  while (ogg_stream_flush(&os, &page) != 0) write_page();
  // Counts whole frames; a partial frame at the end is dropped.
  const long frames = static_cast<long>(interleaved.size()) / channels;
  long done = 0;
  bool eos = false;
  while (!eos) {
    const long chunk = std::min<long>(1024, frames - done);
    if (chunk > 0) {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(chunk));
      for (long i = 0; i < chunk; ++i) {
        // The encoder wants one array per channel. With two channels, done = 1024, i = 0 and c = 1
        // read element 2049.
        for (int c = 0; c < channels; ++c) buffer[c][i] = interleaved[static_cast<usize>((done + i) * channels + c)];
      }
      vorbis_analysis_wrote(&vd, static_cast<int>(chunk));
      done += chunk;
    } else {
      // Writing zero samples tells the encoder that the input has ended. It then marks the last
      // packet, and the page that carries it sets eos and ends the loop.
      vorbis_analysis_wrote(&vd, 0);
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      // No packet is passed here because the bitrate calls below deliver the packets.
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet) != 0) {
        ogg_stream_packetin(&os, &packet);
        while (!eos && ogg_stream_pageout(&os, &page) != 0) {
          write_page();
          if (ogg_page_eos(&page)) eos = true;
        }
      }
    }
  }
  ogg_stream_clear(&os);
  // The block refers to the encoder state and the state to the info, so they are cleared in that
  // order, with the info last.
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

inline std::vector<f32> sine(usize frames, int channels, f32 hz, f32 amplitude = 0.5f) {
  std::vector<f32> out;
  for (usize i = 0; i < frames; ++i) {
    // The frequency holds for playback at 44100 Hz, and all channels get the same value.
    const f32 v = amplitude * std::sin(6.2831855f * hz * static_cast<f32>(i) / 44100.0f);
    for (int c = 0; c < channels; ++c) out.push_back(v);
  }
  return out;
}

inline Resource<SoundBuffer> generic_resource(std::vector<f32> samples, usize channels = 1, usize rate = 44100) {
  GenericBuffer buffer;
  buffer.channel_count = channels;
  buffer.sample_rate = rate;
  // Must be computed before the samples are moved out below. The channel count must not be 0.
  buffer.channel_duration_in_samples = samples.size() / channels;
  buffer.samples.values = std::move(samples);
  return Resource<SoundBuffer>::new_ok(Uuid::new_v4(), ResourceKind::Embedded, SoundBuffer(std::move(buffer)));
}

struct SpherePoint {
  glm::vec3 pos;
  std::vector<f32> left;
  std::vector<f32> right;
};

// The length argument rules the layout: shorter responses are filled with zeros and longer ones
// cut, so the header always matches the data. The file takes 20 header bytes, 4 per index and 12 +
// 8 * length per point; the octahedron at length 4 needs 20 + 96 + 264 = 380. Indices are not
// checked, which lets tests write bad ones.
inline std::vector<u8> hrir_file(u32 rate, u32 length, const std::vector<SpherePoint>& points,
                                 const std::vector<u32>& indices) {
  std::vector<u8> out{'H', 'R', 'I', 'R'};
  put32(out, rate);
  put32(out, length);
  put32(out, static_cast<u32>(points.size()));
  put32(out, static_cast<u32>(indices.size()));
  for (const u32 i : indices) put32(out, i);
  for (const SpherePoint& p : points) {
    putf(out, p.pos.x);
    putf(out, p.pos.y);
    putf(out, p.pos.z);
    for (u32 i = 0; i < length; ++i) putf(out, i < p.left.size() ? p.left[i] : 0.0f);
    for (u32 i = 0; i < length; ++i) putf(out, i < p.right.size() ? p.right[i] : 0.0f);
  }
  return out;
}

// The octahedron of the six unit axes (+x, -x, +y, -y, +z, -z).
inline const std::vector<glm::vec3> kOctahedronPoints{{1, 0, 0}, {-1, 0, 0}, {0, 1, 0},
                                                      {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
// Three indices per face, the four faces around +z first and then the four around -z. Each face
// runs counter-clockwise seen from outside, as in 0, 2, 4, where +x x +y points to +z. Tests rely
// on this order for particular faces and edges.
inline const std::vector<u32> kOctahedronIndices{0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4,
                                                 2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5};

}  // namespace torvu::sound::test
