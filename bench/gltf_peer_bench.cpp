// The generated map's GLB read by our importer and by two general-purpose glTF readers, in one
// process on the same bytes, so that the ratios hold for one machine and one moment. Every reader
// starts from the bytes in memory; destroying the result is not timed for any of them. The sides
// do not do the same work, and each pair says how:
// - Block maps, textures left undecoded (the server imports maps without them):
//   BM_GltfPeerOurs imports into a fresh scene graph (the document read and checked, every
//   accessor read, surfaces built from it, nodes, meshes and materials made);
//   BM_GltfPeerTinygltf only parses into its model (JSON into records, buffers copied, images kept
//   encoded); BM_GltfPeerAssimp reads into its scene without post-processing steps. The like-for-
//   like pair with tinygltf is BM_GltfPeerOursDocument (our document reader alone, the binary
//   chunk copied out as tinygltf copies its buffers) against BM_GltfPeerTinygltf.
// - Yard, the default map, with its textures: BM_GltfPeerOursYardTextures imports into a scene
//   graph as above, decodes each embedded PNG and builds the whole mip chain of each whose sampler
//   asks for mip-mapped minification (all but the nearest-filtered ones);
//   BM_GltfPeerTinygltfYardImages parses the file and decodes each PNG with its stb_image loader,
//   and builds no scene and no mips. Both decode the same PNGs with stb_image; ours does the rest
//   on top.
// Built only when both peer libraries are installed (scripts/bench installs them); nothing of
// the product links them.
#include <benchmark/benchmark.h>

#include <assimp/scene.h>
#include <tiny_gltf.h>
#include <assimp/Importer.hpp>
#include <optional>
#include <string>
#include <vector>

#include "gltf_map_import.hpp"
#include "torvu-impl/import/gltf/document.hpp"
#include "varlen-tools/glb_writer.hpp"
#include "varlen-tools/map_description.hpp"

namespace gltf_peer_bench {

using namespace torvu;

// The GLB of a block map of `shapes` shapes, made once per size.
const std::vector<u8>& map_glb(usize shapes) {
  static std::vector<std::pair<usize, std::vector<u8>>> made;
  for (const auto& [count, bytes] : made) {
    if (count == shapes) return bytes;
  }
  auto bytes = varlen::tools::write_map_glb(varlen::tools::make_block_map(shapes));
  made.emplace_back(shapes, bytes ? std::move(*bytes) : std::vector<u8>{});
  return made.back().second;
}

// Yard's GLB, lightmap and surface textures embedded, made once.
const std::vector<u8>& yard_glb() {
  static const std::vector<u8> bytes = [] {
    auto made = varlen::tools::write_map_glb(varlen::tools::default_map());
    return made ? std::move(*made) : std::vector<u8>{};
  }();
  return bytes;
}

void report(benchmark::State& state, const std::vector<u8>& bytes) {
  state.SetBytesProcessed(static_cast<i64>(state.iterations()) * static_cast<i64>(bytes.size()));
  state.counters["file_MB"] = static_cast<f64>(bytes.size()) / 1e6;
}

void BM_GltfPeerOurs(benchmark::State& state) {
  const auto& bytes = map_glb(static_cast<usize>(state.range(0)));
  if (bytes.empty()) return state.SkipWithError("the map was not written");
  if (gltf_map_import::time_imports(state, bytes)) report(state, bytes);
}

// Our document reader alone: the JSON chunk read and checked into the document's records.
void BM_GltfPeerOursDocument(benchmark::State& state) {
  const auto& bytes = map_glb(static_cast<usize>(state.range(0)));
  if (bytes.empty()) return state.SkipWithError("the map was not written");
  std::optional<gltf::GltfFile> file;
  for (auto _ : state) {
    auto read = gltf::read_gltf(bytes);
    if (!read) return state.SkipWithError(read.error().to_string().c_str());
    file.emplace(std::move(*read));
    state.PauseTiming();
    file.reset();
    state.ResumeTiming();
  }
  report(state, bytes);
}

// Images are kept as their encoded bytes, as the other readers are asked to.
bool keep_image_undecoded(tinygltf::Image*, const int, std::string*, std::string*, int, int,
                          const unsigned char*, int, void*) {
  return true;
}

// Times tinygltf's parse of `bytes` with `loader`; `check` refuses a parsed model (the text of
// the refusal) or accepts it (nullptr). False when a parse failed or was refused.
bool time_tinygltf(benchmark::State& state, tinygltf::TinyGLTF& loader, const std::vector<u8>& bytes,
                   const char* (*check)(const tinygltf::Model&)) {
  std::optional<tinygltf::Model> model;
  for (auto _ : state) {
    model.emplace();
    std::string error;
    std::string warning;
    if (!loader.LoadBinaryFromMemory(&*model, &error, &warning, bytes.data(),
                                     static_cast<unsigned>(bytes.size()))) {
      state.SkipWithError(error.c_str());
      return false;
    }
    if (const char* refused = check ? check(*model) : nullptr) {
      state.SkipWithError(refused);
      return false;
    }
    state.PauseTiming();
    model.reset();
    state.ResumeTiming();
  }
  return true;
}

void BM_GltfPeerTinygltf(benchmark::State& state) {
  const auto& bytes = map_glb(static_cast<usize>(state.range(0)));
  if (bytes.empty()) return state.SkipWithError("the map was not written");
  tinygltf::TinyGLTF loader;
  loader.SetImageLoader(keep_image_undecoded, nullptr);
  if (time_tinygltf(state, loader, bytes, nullptr)) report(state, bytes);
}

void BM_GltfPeerAssimp(benchmark::State& state) {
  const auto& bytes = map_glb(static_cast<usize>(state.range(0)));
  if (bytes.empty()) return state.SkipWithError("the map was not written");
  Assimp::Importer importer;
  for (auto _ : state) {
    // No post-processing steps: the scene as read.
    const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, "glb");
    if (scene == nullptr) return state.SkipWithError(importer.GetErrorString());
    state.PauseTiming();
    importer.FreeScene();
    state.ResumeTiming();
  }
  report(state, bytes);
}

// Yard with its textures: every image decoded, and a mip chain built for each mip-mapped one.
void BM_GltfPeerOursYardTextures(benchmark::State& state) {
  const auto& bytes = yard_glb();
  if (bytes.empty()) return state.SkipWithError("the map was not written");
  if (gltf_map_import::time_imports(state, bytes, true)) report(state, bytes);
}

// Yard parsed with tinygltf's own image loader: each PNG decoded to pixels, no mips.
void BM_GltfPeerTinygltfYardImages(benchmark::State& state) {
  const auto& bytes = yard_glb();
  if (bytes.empty()) return state.SkipWithError("the map was not written");
  tinygltf::TinyGLTF loader;
  const auto decoded = [](const tinygltf::Model& model) -> const char* {
    return model.images.empty() || model.images.front().image.empty() ? "tinygltf left the images undecoded"
                                                                      : nullptr;
  };
  if (time_tinygltf(state, loader, bytes, decoded)) report(state, bytes);
}

// 14 000 shapes make a file of about 25 MB (1 MB of it the two textures).
BENCHMARK(BM_GltfPeerOurs)->Arg(14000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GltfPeerOursDocument)->Arg(14000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GltfPeerTinygltf)->Arg(14000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GltfPeerAssimp)->Arg(14000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GltfPeerOursYardTextures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GltfPeerTinygltfYardImages)->Unit(benchmark::kMillisecond);

}  // namespace gltf_peer_bench
