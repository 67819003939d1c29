/*
 * Feeds HRIR files built in memory to HrirSphere::read, then loads one through the resource
 * manager. The read tests cover exact values at the target rate, resampling to it, and the error
 * text for each kind of damaged file. The resource test needs real files, so it works in a
 * temporary directory of its own.
 */
#include "torvu-sound/hrir.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "sound_test_support.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"

namespace torvu::sound {
namespace {

// Point i starts its left response with 0.1 * i and ends its right one with -0.25, so swapped
// ears, shifted samples or reordered points show up. The length must be at least 1.
std::vector<test::SpherePoint> octahedron(u32 length) {
  std::vector<test::SpherePoint> points;
  for (usize i = 0; i < test::kOctahedronPoints.size(); ++i) {
    std::vector<f32> left(length, 0.0f);
    std::vector<f32> right(length, 0.0f);
    left[0] = 0.1f * static_cast<f32>(i);
    right[length - 1] = -0.25f;
    points.push_back({test::kOctahedronPoints[i], left, right});
  }
  return points;
}

TEST(HrirSphereTest, ReadsAFileAtTheTargetRateBitForBit) {
  const auto bytes = test::hrir_file(44100, 16, octahedron(16), test::kOctahedronIndices);
  auto sphere = HrirSphere::read(bytes, 44100);
  ASSERT_TRUE(sphere) << sphere.error().to_string();
  EXPECT_EQ(sphere->length, 16u);
  ASSERT_EQ(sphere->points.size(), 6u);
  ASSERT_EQ(sphere->faces.size(), 8u);
  EXPECT_EQ(sphere->faces[1], (Face{2, 1, 4}));
  EXPECT_EQ(sphere->points[3].pos, glm::vec3(0, -1, 0));
  // Exact equality is intended: with equal rates the samples must not pass through a resampler.
  // The product repeats the one in octahedron(), so both round alike.
  EXPECT_EQ(sphere->points[3].left_hrir[0], 0.1f * 3.0f);
  EXPECT_EQ(sphere->points[3].right_hrir[15], -0.25f);
}

TEST(HrirSphereTest, ResamplesToTheTargetRate) {
  std::vector<test::SpherePoint> points = octahedron(96);
  auto sphere = HrirSphere::read(test::hrir_file(88200, 96, points, test::kOctahedronIndices), 44100);
  ASSERT_TRUE(sphere) << sphere.error().to_string();
  // Half the rate needs half the samples for the same duration: 96 * 44100 / 88200 = 48.
  EXPECT_EQ(sphere->length, 48u) << "a file above 44.1 kHz gets shorter responses";
  for (const HrirPoint& p : sphere->points) {
    EXPECT_EQ(p.left_hrir.size(), 48u);
    EXPECT_EQ(p.right_hrir.size(), 48u);
  }
}

TEST(HrirSphereTest, RefusesBrokenFilesBeforeAllocating) {
  struct Case {
    const char* name;
    std::vector<u8> bytes;
    std::string text;
  };
  const auto good = test::hrir_file(44100, 4, octahedron(4), test::kOctahedronIndices);
  std::vector<u8> magic = good;
  magic[3] = 'X';
  std::vector<u8> cut = good;
  // Points come last in the file, so dropping 10 bytes cuts into the 16-byte right response of the
  // sixth point.
  cut.resize(cut.size() - 10);
  // Overwrites one 32-bit header field of a valid file: the rate is at offset 4, the length at 8,
  // the point count at 12 and the index count at 16.
  auto patch = [&](usize offset, u32 value) {
    std::vector<u8> bytes = good;
    std::memcpy(bytes.data() + offset, &value, 4);
    return bytes;
  };
  std::vector<u32> bad_index = test::kOctahedronIndices;
  // Six points allow indices 0 to 5, so 6 is the first one out of range.
  bad_index[5] = 6;
  // The huge index count 0x7ffffffe is divisible by 3, so it gets past the multiple-of-3 rule and
  // fails on missing data instead. In the last row 4096 is accepted as stored, but 4096 * 44.1
  // comes to 180634 after resampling, so the limit applies to the new length as well.
  const Case cases[] = {
      {"magic", magic, "Invalid file format"},
      {"zero length", patch(8, 0), "Invalid length 0"},
      {"huge length", patch(8, 100000), "Invalid length 100000"},
      {"zero rate", patch(4, 0), "Invalid file format"},
      {"cut in a point", cut, "failed to fill whole buffer"},
      {"huge vertex count", patch(12, 0x7fffffff), "failed to fill whole buffer"},
      {"huge index count", patch(16, 0x7ffffffe), "failed to fill whole buffer"},
      {"index count not a multiple of 3", patch(16, 23), "Invalid file format"},
      {"index beyond the points", test::hrir_file(44100, 4, octahedron(4), bad_index), "Invalid file format"},
      {"resampled past the limit", test::hrir_file(1000, 4096, {}, {}), "Invalid length 180634"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto sphere = HrirSphere::read(c.bytes, 44100);
    ASSERT_FALSE(sphere);
    EXPECT_EQ(sphere.error().to_string(), c.text);
  }
  EXPECT_TRUE(HrirSphere::read(test::hrir_file(44100, 4, octahedron(4), {}), 44100)) << "no faces reads fine";
}

TEST(HrirSphereTest, LoadsAsAResource) {
  const auto previous = std::filesystem::current_path();
  // The process id keeps test processes that run at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("torvu-sound-hrir-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "data");
  // The resource paths below are relative, so the working directory must change before the manager
  // is created.
  std::filesystem::current_path(dir);
  const auto bytes = test::hrir_file(44100, 8, octahedron(8), test::kOctahedronIndices);
  std::ofstream("data/set.hrir", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::ofstream("data/bad.hrir", std::ios::binary) << "HRIX";
  {
    // The inner scope destroys the manager and its handles before the working directory is
    // restored and the files are deleted.
    ResourceManager manager(std::make_shared<FsResourceIo>(), std::make_shared<TaskPool>(1));
    manager.add_loader<HrirSphereLoader>();
    manager.update_or_load_registry();
    auto loaded = block_on(manager.request<HrirSphereResourceData>("data/set.hrir").wait());
    ASSERT_TRUE(loaded) << loaded.error().to_string();
    EXPECT_EQ(loaded->data_ref()->hrir_sphere->points.size(), 6u);
    // The file holds only four bytes, and the error of the reader must reach the waiting request
    // unchanged.
    auto bad = block_on(manager.request<HrirSphereResourceData>("data/bad.hrir").wait());
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().to_string(), "Invalid file format");
  }
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(dir);
  HrirSphereResourceData data;
  EXPECT_EQ(data.reflect().type_name(), "torvu_sound::renderer::hrtf::HrirSphereResourceData");
  EXPECT_FALSE(data.can_be_saved());
  EXPECT_EQ(data.save("x").error().to_string(), "Saving is not supported!");
}

}  // namespace
}  // namespace torvu::sound
