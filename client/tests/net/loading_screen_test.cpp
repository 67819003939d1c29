/*
 * Checks how a map's loading image is looked for, measured and placed in the window. Candidate
 * names and the cover fit are worked out from values alone, while host map lookup and image sizes
 * are tested against files in a temporary folder. The last checks cover turning float results into
 * 32-bit integers at the ends of their ranges.
 */
#include "client/net/loading_screen.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace varlen::client {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own and leaves the working directory alone, so tests join
// root_ to the names they use.
class ImageFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("varlen-loading-screen-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

void write_image(const fs::path& path, int w, int h) {
  const std::vector<unsigned char> pixels(static_cast<size_t>(w * h * 3), 128);
  if (path.extension() == ".png")
    ASSERT_NE(stbi_write_png(path.c_str(), w, h, 3, pixels.data(), w * 3), 0);
  else
    ASSERT_NE(stbi_write_jpg(path.c_str(), w, h, 3, pixels.data(), 90), 0);
}

TEST(LoadingScreen, CandidatesFollowTheStemThenTheStemWithoutBaked) {
  const std::vector<fs::path> baked = loading_image_candidates("maps/harbor/harbor_baked.glb");
  const std::vector<fs::path> expected = {"maps/harbor/harbor_baked.jpg",  "maps/harbor/harbor_baked.png",
                                          "maps/harbor/harbor_baked.jpeg", "maps/harbor/harbor.jpg",
                                          "maps/harbor/harbor.png",        "maps/harbor/harbor.jpeg"};
  // The comparison includes the order: all three extensions of the full stem come before those of
  // the stem without _baked.
  EXPECT_EQ(baked, expected);
  const std::vector<fs::path> bare = {"./yard.jpg", "./yard.png", "./yard.jpeg"};
  EXPECT_EQ(loading_image_candidates("yard.glb"), bare) << "no directory: the working one";
  // A leading dot belongs to the stem, so .hidden has no extension to replace and .jpg is added to
  // it.
  EXPECT_EQ(loading_image_candidates("a/.hidden")[0], fs::path("a/.hidden.jpg"));
}

TEST_F(ImageFolder, AHostedPathStandsForItselfOrTheMapBesideIt) {
  fs::create_directories(root_ / "only_plain");
  std::ofstream(root_ / "only_plain/map.glb") << "x";
  fs::create_directories(root_ / "both");
  std::ofstream(root_ / "both/map.glb") << "x";
  std::ofstream(root_ / "both/map_baked.glb") << "x";
  fs::create_directories(root_ / "none");
  std::ofstream(root_ / "source.blend") << "x";
  // This file exists and is returned as it is. No level.blend below exists, so the maps in its
  // folder decide: map_baked.glb wins over map.glb, and is also the answer when the folder holds
  // neither.
  EXPECT_EQ(resolve_host_map_for_loading(root_ / "source.blend"), root_ / "source.blend");
  EXPECT_EQ(resolve_host_map_for_loading(root_ / "only_plain/level.blend"), root_ / "only_plain/map.glb");
  EXPECT_EQ(resolve_host_map_for_loading(root_ / "both/level.blend"), root_ / "both/map_baked.glb");
  EXPECT_EQ(resolve_host_map_for_loading(root_ / "none/level.blend"), root_ / "none/map_baked.glb");
  EXPECT_EQ(resolve_host_map_for_loading("missing.blend"), std::nullopt);
}

TEST_F(ImageFolder, SizesComeFromPngAndJpegHeadersByExtension) {
  write_image(root_ / "a.png", 64, 32);
  write_image(root_ / "b.jpg", 40, 30);
  write_image(root_ / "c.jpeg", 7, 9);
  std::ofstream(root_ / "broken.png") << "not a png at all, but long enough";
  // Just the two-byte JPEG start marker, so the file ends before any size.
  std::ofstream(root_ / "short.jpg") << "\xff\xd8";
  // PNG bytes under a .jpg name: the extension picks the header format, so a valid image is still
  // refused.
  fs::copy_file(root_ / "a.png", root_ / "named_wrong.jpg");
  EXPECT_EQ(read_image_size(root_ / "a.png"), (std::pair<u32, u32>{64, 32}));
  EXPECT_EQ(read_image_size(root_ / "b.jpg"), (std::pair<u32, u32>{40, 30}));
  EXPECT_EQ(read_image_size(root_ / "c.jpeg"), (std::pair<u32, u32>{7, 9}));
  for (const char* bad : {"broken.png", "short.jpg", "named_wrong.jpg", "missing.png"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(read_image_size(root_ / bad));
  }
}

TEST(LoadingScreen, CoverFitFillsTheWindowAndCentresTheOverhang) {
  struct Case {
    const char* name;
    u32 iw, ih;
    f32 sw, sh;
    std::optional<CoverFit> fit;
  };
  // The larger of the two scales is used, so the window is filled. For 2000×1000 on 1920×1080 that
  // is max(0.96, 1.08) = 1.08, giving 2160×1080; the 240 extra pixels are split evenly, so x is
  // -120.
  const Case cases[] = {
      {"2:1 on 16:9", 2000, 1000, 1920, 1080, CoverFit{2160, 1080, -120, 0}},
      {"4:3 on 16:9", 800, 600, 1920, 1080, CoverFit{1920, 1440, 0, -180}},
      {"same aspect", 1920, 1080, 1920, 1080, CoverFit{1920, 1080, 0, 0}},
      {"zero image width", 0, 600, 1920, 1080, std::nullopt},
      {"zero image height", 800, 0, 1920, 1080, std::nullopt},
      {"zero window", 800, 600, 0, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto fit = cover_fit(c.iw, c.ih, c.sw, c.sh);
    // Both must agree on having a value before either is read; the refused cases then stop at the
    // continue.
    ASSERT_EQ(fit.has_value(), c.fit.has_value());
    if (!fit) continue;
    EXPECT_FLOAT_EQ(fit->width, c.fit->width);
    EXPECT_FLOAT_EQ(fit->height, c.fit->height);
    EXPECT_FLOAT_EQ(fit->x, c.fit->x);
    EXPECT_FLOAT_EQ(fit->y, c.fit->y);
  }
  // Converting a float outside the integer's range with a plain cast is undefined in C++, so these
  // values must be held to the nearest limit.
  EXPECT_EQ(saturate_u32(-5.0f), 0u);
  EXPECT_EQ(saturate_u32(1e12f), 0xFFFF'FFFFu);
  EXPECT_EQ(saturate_i32(-120.0f), -120);
  EXPECT_EQ(saturate_i32(-1e12f), std::numeric_limits<i32>::min());
}

}  // namespace
}  // namespace varlen::client
