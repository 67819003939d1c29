// glTF reading: a generated GLB of a few megabytes (one mesh of positions, normals, texture
// coordinates and 32-bit indices, plus a skin and an animation) parsed and all of its
// accessors read, as the importer does. Throughput is reported per byte of the file.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstring>
#include <string>
#include <vector>

#include "torvu-core/task_pool.hpp"
#include "torvu-impl/import/gltf/accessor.hpp"
#include "torvu-impl/import/gltf/buffers.hpp"
#include "torvu-impl/import/gltf/document.hpp"

namespace gltf_bench {

using namespace torvu;

// Builds a GLB in memory and times a glTF reader over it. make_glb lays seven tightly packed
// streams one after another in a single binary blob, noting where each begins, then writes JSON
// whose buffer views and accessors are numbered in that same order, and wraps both in GLB chunks.
// The benchmark builds the file once, before timing, and in each iteration parses it, hands over
// the binary chunk as the buffer and reads accessors 0 to 6. Those numbers are the only link
// between the two functions, so a change to the stream order must be made in both.
template <class T>
void append(std::vector<u8>& out, const T& value) {
  // The bytes are copied in the host's own order, which matches glTF's little-endian data only on
  // a little-endian machine. The size written is sizeof(T), so callers must pass exactly f32 or
  // u32: a double literal would write 8 bytes and shift every later stream.
  const auto* raw = reinterpret_cast<const u8*>(&value);
  out.insert(out.end(), raw, raw + sizeof(T));
}

// Fixes the width at four bytes whatever integer type the caller has, as with the plain literal 2
// in the header.
void put_u32(std::vector<u8>& out, u32 value) { append(out, value); }

// A grid mesh of `side` x `side` vertices, with a 64-joint skin and a 256-key animation.
std::vector<u8> make_glb(u32 side) {
  const u32 vertices = side * side;
  const u32 triangles = (side - 1) * (side - 1) * 2;
  std::vector<u8> bin;
  for (u32 y = 0; y < side; ++y) {
    for (u32 x = 0; x < side; ++x) {
      append(bin, static_cast<f32>(x));
      append(bin, static_cast<f32>(y));
      append(bin, static_cast<f32>((x * 7 + y * 3) % 5));
    }
  }
  // Each offset is the blob's size before its stream is written, so it also ends the stream before
  // it. With side 256 the positions take 65536 * 12 = 786432 bytes, and the normals start there.
  const usize normals_at = bin.size();
  for (u32 i = 0; i < vertices; ++i) {
    append(bin, 0.0f);
    append(bin, 0.0f);
    append(bin, 1.0f);
  }
  const usize uvs_at = bin.size();
  for (u32 i = 0; i < vertices; ++i) {
    append(bin, static_cast<f32>(i % side) / static_cast<f32>(side));
    append(bin, static_cast<f32>(i / side) / static_cast<f32>(side));
  }
  const usize indices_at = bin.size();
  // Comparing y + 1 with side keeps the last row and column from starting a cell, so no index goes
  // past side * side - 1. With side 4, the cell at x = 1, y = 0 has a = 1 and gives the triangles
  // 1, 2, 5 and 2, 6, 5.
  for (u32 y = 0; y + 1 < side; ++y) {
    for (u32 x = 0; x + 1 < side; ++x) {
      const u32 a = y * side + x;
      for (u32 index : {a, a + 1, a + side, a + 1, a + side + 1, a + side}) put_u32(bin, index);
    }
  }
  const usize matrices_at = bin.size();
  for (u32 joint = 0; joint < 64; ++joint) {
    // Elements 0, 5, 10 and 15 are the diagonal, so each joint gets an identity matrix.
    for (u32 i = 0; i < 16; ++i) append(bin, (i % 5 == 0) ? 1.0f : 0.0f);
  }
  const usize times_at = bin.size();
  // The last key is 255 / 30 = 8.5, the "max" written by hand in accessor 5; changing the key
  // count or rate means changing that too.
  for (u32 key = 0; key < 256; ++key) append(bin, static_cast<f32>(key) / 30.0f);
  const usize rotations_at = bin.size();
  for (u32 key = 0; key < 256; ++key) {
    // Identity quaternions, with w last as glTF stores them.
    for (f32 v : {0.0f, 0.0f, 0.0f, 1.0f}) append(bin, v);
  }
  const usize end = bin.size();

  std::string joints;
  std::string nodes = R"({"mesh": 0, "skin": 0, "children": [1]})";
  // Node 0 is the mesh, so joint j is node j + 1 and its child is node j + 2. Joint 0 is node 1
  // with child 2, and joint 63 is node 64, which gets no child, so the chain ends inside the node
  // list.
  for (u32 joint = 0; joint < 64; ++joint) {
    joints += fmt::format("{}{}", joint ? "," : "", joint + 1);
    nodes += fmt::format(R"(, {{"name": "joint{}", "translation": [0, 1, 0]{}}})", joint,
                         joint + 1 < 64 ? fmt::format(R"(, "children": [{}])", joint + 2) : "");
  }
  // Doubled braces come out as single ones in the JSON. The buffer has no "uri", which in a GLB
  // makes it refer to the binary chunk.
  const std::string json = fmt::format(
      R"({{"asset": {{"version": "2.0"}}, "scene": 0, "scenes": [{{"nodes": [0]}}],
          "nodes": [{nodes}],
          "meshes": [{{"primitives": [{{"attributes": {{"POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2}}, "indices": 3}}]}}],
          "skins": [{{"joints": [{joints}], "inverseBindMatrices": 4}}],
          "animations": [{{"channels": [{{"sampler": 0, "target": {{"node": 1, "path": "rotation"}}}}],
                          "samplers": [{{"input": 5, "output": 6}}]}}],
          "accessors": [
            {{"bufferView": 0, "componentType": 5126, "count": {v}, "type": "VEC3"}},
            {{"bufferView": 1, "componentType": 5126, "count": {v}, "type": "VEC3"}},
            {{"bufferView": 2, "componentType": 5126, "count": {v}, "type": "VEC2"}},
            {{"bufferView": 3, "componentType": 5125, "count": {i}, "type": "SCALAR"}},
            {{"bufferView": 4, "componentType": 5126, "count": 64, "type": "MAT4"}},
            {{"bufferView": 5, "componentType": 5126, "count": 256, "type": "SCALAR", "max": [8.5]}},
            {{"bufferView": 6, "componentType": 5126, "count": 256, "type": "VEC4"}}],
          "bufferViews": [
            {{"buffer": 0, "byteOffset": 0, "byteLength": {b0}}},
            {{"buffer": 0, "byteOffset": {o1}, "byteLength": {b1}}},
            {{"buffer": 0, "byteOffset": {o2}, "byteLength": {b2}}},
            {{"buffer": 0, "byteOffset": {o3}, "byteLength": {b3}}},
            {{"buffer": 0, "byteOffset": {o4}, "byteLength": {b4}}},
            {{"buffer": 0, "byteOffset": {o5}, "byteLength": {b5}}},
            {{"buffer": 0, "byteOffset": {o6}, "byteLength": {b6}}}],
          "buffers": [{{"byteLength": {total}}}]}})",
      fmt::arg("nodes", nodes), fmt::arg("joints", joints), fmt::arg("v", vertices),
      fmt::arg("i", triangles * 3), fmt::arg("b0", normals_at), fmt::arg("o1", normals_at),
      fmt::arg("b1", uvs_at - normals_at), fmt::arg("o2", uvs_at), fmt::arg("b2", indices_at - uvs_at),
      fmt::arg("o3", indices_at), fmt::arg("b3", matrices_at - indices_at), fmt::arg("o4", matrices_at),
      fmt::arg("b4", times_at - matrices_at), fmt::arg("o5", times_at),
      fmt::arg("b5", rotations_at - times_at), fmt::arg("o6", rotations_at),
      fmt::arg("b6", end - rotations_at), fmt::arg("total", end));

  // GLB chunks must be multiples of four bytes long, with JSON padded by spaces and binary data by
  // zeros. The padding has to come before the lengths below are taken. The buffer's "byteLength"
  // keeps the unpadded size.
  std::string json_chunk = json;
  while (json_chunk.size() % 4 != 0) json_chunk += ' ';
  while (bin.size() % 4 != 0) bin.push_back(0);
  std::vector<u8> file;
  put_u32(file, 0x46546C67);
  put_u32(file, 2);
  // The total covers the 12-byte file header and an 8-byte length and type header before each of
  // the two chunks.
  put_u32(file, static_cast<u32>(12 + 8 + json_chunk.size() + 8 + bin.size()));
  put_u32(file, static_cast<u32>(json_chunk.size()));
  put_u32(file, 0x4E4F534A);
  file.insert(file.end(), json_chunk.begin(), json_chunk.end());
  put_u32(file, static_cast<u32>(bin.size()));
  put_u32(file, 0x004E4942);
  file.insert(file.end(), bin.begin(), bin.end());
  return file;
}

// Parse, take the binary chunk as the buffer, read every stream the importer reads.
void BM_GltfParseAndReadAccessors(benchmark::State& state) {
  const std::vector<u8> file = make_glb(static_cast<u32>(state.range(0)));
  for (auto _ : state) {
    auto parsed = gltf::read_gltf(file);
    if (!parsed) {
      // SkipWithError does not leave the loop by itself, so the return is needed to keep the
      // failed result from being used.
      state.SkipWithError(parsed.error().to_string().c_str());
      return;
    }
    // A reference into `parsed`, which therefore has to live to the end of the iteration; only its
    // `bin` is moved out below.
    const gltf::Document& doc = parsed->document;
    auto buffers = block_on(gltf::import_buffers(doc.buffers, std::move(parsed->bin), gltf::BufferSource{}));
    if (!buffers) {
      state.SkipWithError(buffers.error().to_string().c_str());
      return;
    }
    auto positions = gltf::read_positions(doc, 0, *buffers);
    auto normals = gltf::read_normals(doc, 1, *buffers);
    auto uvs = gltf::read_tex_coords(doc, 2, *buffers);
    auto indices = gltf::read_indices(doc, 3, *buffers);
    // Needs both earlier reads: the indices are checked against the number of positions actually
    // read.
    auto checked = gltf::check_indices(*indices, positions->size());
    auto matrices = gltf::read_matrices(doc, 4, *buffers);
    auto times = gltf::read_key_times(doc, 5, *buffers);
    auto rotations = gltf::read_rotations(doc, 6, *buffers);
    // Keeps the optimizer from dropping reads whose results are not used otherwise.
    benchmark::DoNotOptimize(positions);
    benchmark::DoNotOptimize(normals);
    benchmark::DoNotOptimize(uvs);
    benchmark::DoNotOptimize(checked);
    benchmark::DoNotOptimize(matrices);
    benchmark::DoNotOptimize(times);
    benchmark::DoNotOptimize(rotations);
  }
  state.SetBytesProcessed(static_cast<i64>(state.iterations()) * static_cast<i64>(file.size()));
  state.counters["file_MB"] = static_cast<f64>(file.size()) / 1e6;
}
// 256 x 256 vertices: about 3 MB; 512 x 512: about 12 MB.
BENCHMARK(BM_GltfParseAndReadAccessors)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);

}  // namespace gltf_bench
