#include "varlen-tools/hrir_set.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include <glm/geometric.hpp>

#include "torvu-sound/face_bsp.hpp"
#include "torvu-sound/frame.hpp"
#include "torvu-sound/hrir.hpp"
#include "torvu-sound/hrtf.hpp"

namespace varlen::tools {
namespace {

using torvu::f32;
using torvu::usize;
using torvu::sound::HrirSphere;
using torvu::sound::HrtfProcessor;

// Built once: the file is the same every time and takes a moment to make.
const std::vector<u8>& hrir_file() {
  static const std::vector<u8> bytes = build_hrir_file();
  return bytes;
}

TEST(HrirSet, IcosphereHasItsCountsAndNeighboursAbout8DegreesApart) {
  const Icosphere s = icosphere(3);
  EXPECT_EQ(s.points.size(), 642u);
  EXPECT_EQ(s.faces.size(), 1280u);
  f32 widest = 0.0f;
  for (const auto& f : s.faces) {
    for (int e = 0; e < 3; ++e) {
      const f32 angle = std::acos(std::clamp(glm::dot(s.points[f[e]], s.points[f[(e + 1) % 3]]), -1.0f, 1.0f));
      widest = std::max(widest, angle);
    }
    // Wound counter-clockwise seen from outside.
    const glm::vec3 n = glm::cross(s.points[f[1]] - s.points[f[0]], s.points[f[2]] - s.points[f[0]]);
    EXPECT_GT(glm::dot(n, s.points[f[0]]), 0.0f);
  }
  // Edges run from about 7 to 9.5 degrees; the longest sit around the twelve first vertices.
  EXPECT_LT(widest * 180.0f / 3.14159265f, 9.5f);
}

TEST(HrirSet, LoadsThroughTheEngineWithUnitDcGain) {
  auto sphere = HrirSphere::read(hrir_file(), 44100);
  ASSERT_TRUE(sphere) << sphere.error().to_string();
  EXPECT_EQ(sphere->length, 512u);
  ASSERT_EQ(sphere->points.size(), 642u);
  EXPECT_EQ(sphere->faces.size(), 1280u);
  for (const auto& p : sphere->points) {
    EXPECT_NEAR(glm::length(p.pos), 1.0f, 1e-5f);
    ASSERT_EQ(p.left_hrir.size(), 512u);
    EXPECT_NEAR(std::accumulate(p.left_hrir.begin(), p.left_hrir.end(), 0.0), 1.0, 0.05);
    EXPECT_NEAR(std::accumulate(p.right_hrir.begin(), p.right_hrir.end(), 0.0), 1.0, 0.05);
    // Faded out at the end.
    EXPECT_LT(std::fabs(p.left_hrir.back()), 1e-4f);
  }
  EXPECT_EQ(build_hrir_file(), hrir_file());
}

// Every direction of a dense set falls inside a face of the engine's face tree.
TEST(HrirSet, TrianglesCoverTheSphere) {
  auto sphere = HrirSphere::read(hrir_file(), 44100);
  ASSERT_TRUE(sphere);
  auto processor = HrtfProcessor::create(*sphere, 1, 512);
  ASSERT_TRUE(processor) << processor.error();
  std::vector<torvu::sound::Complex> left, right;
  constexpr int kCount = 4000;
  int missed = 0;
  for (int i = 0; i < kCount; ++i) {
    // A Fibonacci sphere.
    const f32 y = 1.0f - 2.0f * (i + 0.5f) / kCount;
    const f32 r = std::sqrt(1.0f - y * y);
    const f32 a = 2.39996323f * i;
    missed += !processor->hrtf_sphere().sample_bilinear(left, right, {r * std::cos(a), y, r * std::sin(a)});
  }
  EXPECT_EQ(missed, 0);
}

// A source on the listener's right, rendered by the engine's HRTF processor, reaches the right
// ear first and louder; on the left, the other way round.
TEST(HrirSet, ASourceOnTheRightIsHeardEarlierAndLouderOnTheRight) {
  auto sphere = HrirSphere::read(hrir_file(), 44100);
  ASSERT_TRUE(sphere);
  auto processor = HrtfProcessor::create(*sphere, torvu::sound::kHrtfInterpolationSteps, torvu::sound::kHrtfBlockLen);
  ASSERT_TRUE(processor) << processor.error();
  struct Ears {
    usize left_onset, right_onset;
    double left_energy, right_energy;
  };
  auto render = [&](glm::vec3 source) {
    // The engine's sampling vector: from the source to the listener (at the origin, identity basis).
    const glm::vec3 dir = glm::normalize(-source);
    std::vector<torvu::sound::Frame> input(torvu::sound::kHrtfRenderFrames), output(input.size());
    input[0].left = 1.0f;
    std::vector<f32> history;
    EXPECT_TRUE(processor->process(input, output, dir, dir, 1.0f, 1.0f, history));
    Ears e{};
    f32 lmax = 0, rmax = 0;
    for (usize i = 0; i < output.size(); ++i) {
      e.left_energy += double(output[i].left) * output[i].left;
      e.right_energy += double(output[i].right) * output[i].right;
      lmax = std::max(lmax, std::fabs(output[i].left));
      rmax = std::max(rmax, std::fabs(output[i].right));
    }
    auto onset = [&](auto member, f32 m) {
      for (usize i = 0; i < output.size(); ++i)
        if (std::fabs(output[i].*member) >= 0.5f * m) return i;
      return output.size();
    };
    e.left_onset = onset(&torvu::sound::Frame::left, lmax);
    e.right_onset = onset(&torvu::sound::Frame::right, rmax);
    return e;
  };
  const Ears right = render({1, 0, 0});
  EXPECT_LT(right.right_onset + 10, right.left_onset);
  EXPECT_GT(right.right_energy, right.left_energy * 2.0);
  const Ears left = render({-1, 0, 0});
  EXPECT_LT(left.left_onset + 10, left.right_onset);
  EXPECT_GT(left.left_energy, left.right_energy * 2.0);
  // Straight ahead both ears hear the same.
  const Ears front = render({0, 0, 1});
  EXPECT_EQ(front.left_onset, front.right_onset);
  EXPECT_NEAR(front.left_energy / front.right_energy, 1.0, 0.01);
}

}  // namespace
}  // namespace varlen::tools
