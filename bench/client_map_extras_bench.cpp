// The light-probe pictures: one captured 1280 x 720 frame cropped, resized and encoded as a
// face (goal: at most 5 ms), and a probe's six 256 x 256 face files loaded as textures (goal:
// at most 5 ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "client/map/capture_ibl.hpp"
#include "client/map/face_image.hpp"
#include "client/map/hdri_probes.hpp"
#include "torvu-core/panic.hpp"

namespace {

using namespace varlen::client;

// A frame with smooth gradients and some edges, as a rendered scene has.
std::vector<u8> scene_like_frame(u32 width, u32 height) {
  std::vector<u8> rgba(static_cast<usize>(width) * height * 4);
  for (u32 y = 0; y < height; ++y)
    for (u32 x = 0; x < width; ++x) {
      u8* p = rgba.data() + (static_cast<usize>(y) * width + x) * 4;
      p[0] = static_cast<u8>(x * 255 / width);
      p[1] = static_cast<u8>(y * 255 / height);
      p[2] = static_cast<u8>(((x / 40 + y / 40) % 2) * 120 + 60);
      p[3] = 255;
    }
  return rgba;
}

void BM_CapturedFrameToFace(benchmark::State& state) {
  const std::vector<u8> frame = scene_like_frame(1280, 720);
  for (auto _ : state) {
    const RgbImage face = face_from_rgba(1280, 720, frame);
    benchmark::DoNotOptimize(encode_jpeg(face, kCaptureJpegQuality));
  }
}
BENCHMARK(BM_CapturedFrameToFace)->Unit(benchmark::kMillisecond);

void BM_LoadSixProbeFaces(benchmark::State& state) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("varlen-bench-faces-" + std::to_string(::getpid()));
  const std::vector<u8> frame = scene_like_frame(kCaptureFaceSize, kCaptureFaceSize);
  for (const CaptureFace& face : kCaptureFaces) {
    const std::string path = capture_face_path(folder.string(), "hdri_default", face.name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (auto saved = save_face_from_rgba(path, kCaptureFaceSize, kCaptureFaceSize, frame); !saved)
      torvu::panic(saved.error());
  }
  for (auto _ : state)
    for (const CaptureFace& face : kCaptureFaces) {
      auto loaded = load_hdr_face(capture_face_path(folder.string(), "hdri_default", face.name), "hdri_default",
                                  face.name);
      if (!loaded) torvu::panic(loaded.error().message);
      benchmark::DoNotOptimize(loaded);
    }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_LoadSixProbeFaces)->Unit(benchmark::kMillisecond);

}  // namespace
