/*
 * Follows a reflection probe from camera axes to finished preview: six face rotations, a frame
 * cropped and resized to a 256-pixel square, JPEG files, and one equirectangular image stitched
 * from them. Faces are matched by their index in kCaptureFaces, so the order posx, negx, posy,
 * negy, posz, negz is shared by every table here. The first test ties the data tool to the same
 * axes, names, size and quality. The file test has to save its six faces before it stitches,
 * because stitching reads them back from disk. Exact comparisons are kept for images that have not
 * been through JPEG.
 */
#include "client/map/capture_ibl.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <glm/gtc/quaternion.hpp>

#include "client/map/face_image.hpp"
#include "map_test_support.hpp"
#include "torvu-core/io.hpp"
#include "varlen-tools/probe_faces.hpp"

namespace varlen::client::capture_ibl_test {
namespace {

// The data tool draws the faces a first hosting would otherwise capture: the same axes in the
// same order, under the same file names.
TEST(CaptureFaces, TheDataToolDrawsTheFacesTheCaptureWrites) {
  // This must stop the test on failure, since the loop indexes both arrays by the same counter.
  ASSERT_EQ(tools::kProbeFaces.size(), kCaptureFaces.size());
  for (game::usize i = 0; i < kCaptureFaces.size(); ++i) {
    EXPECT_EQ(tools::kProbeFaces[i].name, kCaptureFaces[i].name);
    EXPECT_EQ(tools::kProbeFaces[i].yaw, kCaptureFaces[i].yaw) << kCaptureFaces[i].name;
    EXPECT_EQ(tools::kProbeFaces[i].pitch, kCaptureFaces[i].pitch) << kCaptureFaces[i].name;
    // The tool takes the bare probe name and a path below data/, while the capture takes the map
    // folder and the name with its "hdri_" prefix. Both must end at the same file.
    EXPECT_EQ("data/" + tools::probe_face_path("yard", "soft.001", kCaptureFaces[i].name),
              capture_face_path("data/maps/yard", "hdri_soft.001", kCaptureFaces[i].name));
  }
  EXPECT_EQ(tools::kProbeFaceSize, kCaptureFaceSize);
  EXPECT_EQ(tools::kProbeFaceJpegQuality, kCaptureJpegQuality);
}

using game::usize;

RgbImage solid(u32 size, glm::u8vec3 c) {
  RgbImage image{size, size, {}};
  for (u32 i = 0; i < size * size; ++i) image.pixels.insert(image.pixels.end(), {c.r, c.g, c.b});
  return image;
}

// Rows are packed with 3 bytes a pixel and no padding. There is no bounds check, so x and y must
// lie inside the image.
glm::u8vec3 pixel(const RgbImage& image, u32 x, u32 y) {
  const u8* p = image.pixels.data() + (static_cast<usize>(y) * image.width + x) * 3;
  return {p[0], p[1], p[2]};
}

TEST(CaptureIbl, FacesLookAlongTheSixAxes) {
  const f32 pi = std::numbers::pi_v<f32>;
  struct Case {
    std::string_view face;
    glm::vec3 forward;  // where the camera's +Z ends up
  };
  const Case cases[] = {{"posx", {1, 0, 0}}, {"negx", {-1, 0, 0}}, {"posy", {0, 1, 0}},
                        {"negy", {0, -1, 0}}, {"posz", {0, 0, 1}},  {"negz", {0, 0, -1}}};
  for (usize i = 0; i < 6; ++i) {
    SCOPED_TRACE(cases[i].face);
    EXPECT_EQ(kCaptureFaces[i].name, cases[i].face);
    const glm::quat q = capture_face_rotation(kCaptureFaces[i].yaw, kCaptureFaces[i].pitch);
    const glm::vec3 forward = q * glm::vec3(0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(glm::length(forward - cases[i].forward), 0.0f, 1e-5f);
  }
  // The half-angle form, component by component.
  const glm::quat q = capture_face_rotation(0.6f, 0.3f);
  // Quaternions hold half angles: yaw 0.6 gives 0.3 and pitch 0.3 gives 0.15. The products are
  // those of yaw times pitch, so the pitch turns the camera first; the opposite order would flip
  // the sign of z.
  const f32 cy = std::cos(0.3f), sy = std::sin(0.3f), cp = std::cos(0.15f), sp = std::sin(0.15f);
  EXPECT_FLOAT_EQ(q.x, cy * sp);
  EXPECT_FLOAT_EQ(q.y, sy * cp);
  EXPECT_FLOAT_EQ(q.z, -sy * sp);
  EXPECT_FLOAT_EQ(q.w, cy * cp);
  EXPECT_NEAR(kCaptureFaces[5].yaw, pi, 1e-6f);
  EXPECT_EQ(capture_face_path("data/maps/yard", "hdri_hall", "negz"), "data/maps/yard/hdris/hall_negz.jpg");
  // A name without the "hdri_" prefix is used unchanged.
  EXPECT_EQ(equirect_path("data/maps/yard", "probe"), "data/maps/yard/hdris/probe_equirect.jpg");
}

TEST(CaptureIbl, AFrameBecomesItsCentredSquareAt256) {
  // 1280 × 720: columns left of 280 and right of 1000 red, the square between them green.
  std::vector<u8> wide(1280 * 720 * 4);
  for (u32 y = 0; y < 720; ++y)
    for (u32 x = 0; x < 1280; ++x) {
      u8* p = wide.data() + (static_cast<usize>(y) * 1280 + x) * 4;
      // The square is as wide as the frame is high: (1280 - 720) / 2 = 280, and 280 + 720 = 1000.
      const bool inside = x >= 280 && x < 1000;
      p[0] = inside ? 0 : 255, p[1] = inside ? 255 : 0, p[2] = 0, p[3] = 255;
    }
  const RgbImage face = face_from_rgba(1280, 720, wide);
  ASSERT_EQ(face.width, 256u);
  ASSERT_EQ(face.height, 256u);
  // The outermost columns matter most: a filter that read past the crop would mix red into columns
  // 0 and 255.
  for (u32 x : {0u, 1u, 128u, 254u, 255u}) EXPECT_EQ(pixel(face, x, 128), glm::u8vec3(0, 255, 0)) << x;

  // 256 × 256 is written as it is, alpha dropped.
  std::vector<u8> exact(256 * 256 * 4);
  // The values wrap at 256 and differ between neighbouring bytes, so a resample or a shifted
  // channel would show.
  for (usize i = 0; i < exact.size(); ++i) exact[i] = static_cast<u8>(i * 7);
  const RgbImage same = face_from_rgba(256, 256, exact);
  for (usize i = 0; i < 256 * 256; ++i)
    for (usize k = 0; k < 3; ++k) ASSERT_EQ(same.pixels[i * 3 + k], exact[i * 4 + k]);

  // An empty frame gives a black face at full size rather than an error.
  EXPECT_EQ(face_from_rgba(0, 0, {}), solid(256, glm::u8vec3(0)));
}

TEST(CaptureIbl, TheResizeIsCatmullRom) {
  // A step from 0 to 255: a cubic overshoots at the edge and clamps; a flat image stays flat.
  RgbImage step{8, 1, {}};
  // The bright half is 200, which leaves room below 255 for the overshoot to be seen; a full 255
  // would clamp it away.
  for (u32 x = 0; x < 8; ++x) step.pixels.insert(step.pixels.end(), 3, x < 4 ? 0 : 200);
  const RgbImage up = resize_catmull_rom(step, 16, 1);
  EXPECT_EQ(up.pixels[0], 0);
  EXPECT_EQ(up.pixels[15 * 3], 200);
  bool overshoot = false;
  // Linear interpolation stays between 0 and 200, so a value above 200 shows that the kernel has
  // negative lobes.
  for (u32 x = 0; x < 16; ++x) overshoot |= up.pixels[x * 3] > 200;
  EXPECT_TRUE(overshoot);
  // A flat colour survives exactly only if the weights are normalised to sum to one, at the
  // borders too.
  EXPECT_EQ(resize_catmull_rom(solid(720, {10, 20, 30}), 256, 256), solid(256, {10, 20, 30}));
}

TEST(CaptureIbl, FacesAreWrittenAsJpegAndStitched) {
  map_test::ShaderFolder folder;
  std::filesystem::create_directories("data/maps/m/hdris");
  // In face order: +X red, -X green, +Y blue, -Y yellow, +Z cyan, -Z magenta.
  const glm::u8vec3 colours[6] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
  for (usize i = 0; i < 6; ++i) {
    std::vector<u8> rgba;
    for (u32 p = 0; p < 256 * 256; ++p) rgba.insert(rgba.end(), {colours[i].r, colours[i].g, colours[i].b, u8{255}});
    ASSERT_TRUE(save_face_from_rgba(capture_face_path("data/maps/m", "hdri_x", kCaptureFaces[i].name), 256, 256, rgba));
  }
  auto read = read_rgb_image("data/maps/m/hdris/x_posx.jpg");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->width, 256u);
  const std::vector<u8> bytes = *torvu::io::load_file("data/maps/m/hdris/x_posx.jpg");
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xD8);
  EXPECT_EQ(bytes[3], 0xE0);  // JFIF: a baseline file

  ASSERT_TRUE(stitch_equirect("data/maps/m", "hdri_x"));
  auto preview = read_rgb_image("data/maps/m/hdris/x_equirect.jpg");
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->width, 2048u);
  EXPECT_EQ(preview->height, 1024u);
  // A full channel is 1.0 in linear light, 0.5 after the tone curve: 188 in sRGB.
  const glm::u8vec3 centre = pixel(*preview, 1024, 512), top = pixel(*preview, 1024, 0);
  EXPECT_TRUE(centre.r > 170 && centre.g < 40 && centre.b < 40);  // posx
  EXPECT_TRUE(top.b > 170 && top.r < 40 && top.g < 40);   // posy
  // Built in memory from 4-pixel faces, so no JPEG loss blurs the equality checks below.
  const RgbImage stitched = stitch_equirect_image({solid(4, colours[0]), solid(4, colours[1]), solid(4, colours[2]),
                                                   solid(4, colours[3]), solid(4, colours[4]), solid(4, colours[5])});
  EXPECT_EQ(pixel(stitched, 1024, 1023), pixel(stitched, 0, 1023));  // negy along the bottom row
  // A quarter turn is 2048 / 4 = 512 columns, so +Z lies at 1024 + 512 = 1536.
  EXPECT_EQ(pixel(stitched, 1536, 512).b, pixel(stitched, 1536, 512).g);  // +Z: cyan

  // Failures carry the path.
  const auto missing = stitch_equirect("data/maps/m", "hdri_none");
  ASSERT_FALSE(missing);
  // posx is named because it is the first face to be opened.
  EXPECT_TRUE(missing.error().starts_with("FATAL: stitch_equirect cannot open 'data/maps/m/hdris/none_posx.jpg': "));
  // Four bytes are a complete 1 × 1 RGBA frame, so the failure comes from the absent folder, which
  // saving does not create.
  const auto unwritable = save_face_from_rgba("data/maps/nowhere/x.jpg", 1, 1, std::vector<u8>(4));
  ASSERT_FALSE(unwritable);
  EXPECT_EQ(unwritable.error(), "FATAL: cannot create 'data/maps/nowhere/x.jpg': No such file or directory");
}

}  // namespace
}  // namespace varlen::client::capture_ibl_test
