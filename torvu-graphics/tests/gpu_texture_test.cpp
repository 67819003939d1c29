/*
 * Checks the plain arithmetic and texts of the graphics library: image sizes in bytes, texture
 * dimensions, error messages and the counters for statistics. The expected values are written out
 * by hand, and overflow is expected to end the process and not to wrap.
 */
#include "torvu-graphics/gpu_texture.hpp"

#include <gtest/gtest.h>

#include "torvu-graphics/error.hpp"
#include "torvu-graphics/stats.hpp"

namespace torvu {
namespace {

TEST(ImageSizeTest, PixelAndBlockKinds) {
  // Block formats round each side up to whole blocks of 4 by 4 pixels: 5 by 5 needs 2 by 2 blocks
  // of 8 bytes, which is 32. RGB8 has no row padding, so 3 by 3 pixels of 3 bytes make 27.
  EXPECT_EQ(image_2d_size_bytes(PixelKind::DXT1RGB, 5, 5), 32u);
  EXPECT_EQ(image_2d_size_bytes(PixelKind::RGB8, 3, 3), 27u);
  EXPECT_EQ(image_2d_size_bytes(PixelKind::RGBA32F, 2, 2), 64u);
  EXPECT_EQ(image_1d_size_bytes(PixelKind::R8RGTC, 1), 8u);
  EXPECT_EQ(image_1d_size_bytes(PixelKind::DXT5RGBA, 0), 0u);
  EXPECT_EQ(image_3d_size_bytes(PixelKind::DXT5RGBA, 8, 8, 6), 128u);
  EXPECT_EQ(image_3d_size_bytes(PixelKind::R11G11B10F, 2, 2, 2), 32u);
  EXPECT_EQ(image_3d_size_bytes(PixelKind::RGB10A2, 1, 1, 1), 4u);
  // A cube counts six faces: 6 * 2 * 2 pixels of 2 bytes are 48.
  EXPECT_EQ(image_size_bytes(PixelKind::RG8, GpuTextureKind::cube(2)), 48u);
  EXPECT_DEATH(image_2d_size_bytes(PixelKind::RGBA8, ~usize(0) / 2, 4), "overflow");
}

TEST(ImageSizeTest, KindsAndLevels) {
  EXPECT_EQ(GpuTextureKind::rectangle(256, 64).largest_dimension(), 256u);
  // The answer is at least 1, even for a volume without extent.
  EXPECT_EQ(GpuTextureKind::volume(0, 0, 0).largest_dimension(), 1u);
  EXPECT_EQ(GpuTextureKind::rectangle(4, 2).level(2), GpuTextureKind::rectangle(1, 0));
  EXPECT_EQ(pixel_kind_name(PixelKind::RGB10A2), "RGB10A2");
  EXPECT_EQ(cube_map_face_name(CubeMapFace::NegativeZ), "NegativeZ");
}

TEST(FrameworkErrorTest, DisplayAndDebugTexts) {
  struct Case {
    FrameworkError error;
    std::string text;
    std::string debug;
  };
  const std::vector<Case> cases{
      {FrameworkError::invalid_texture_data(1024, 1000),
       "Texture has invalid data (insufficent size): expected 1024, actual: 1000",
       "InvalidTextureData { expected_data_size: 1024, actual_data_size: 1000 }"},
      {FrameworkError::shader_compilation_failed("Sky_FragmentShader", "error"),
       "Compilation of \"Sky_FragmentShader\" shader has failed: error",
       "ShaderCompilationFailed { shader_name: \"Sky_FragmentShader\", error_message: \"error\" }"},
      {FrameworkError::custom("Unable to create Query object"), "Custom error: Unable to create Query object",
       "Custom(\"Unable to create Query object\")"},
      {FrameworkError::invalid_element_range(0, 12, 6),
       "Tried to draw element from GeometryBuffer that does not have enough elements: start: 0, end: 12, total: 6",
       "InvalidElementRange { start: 0, end: 12, total: 6 }"},
      {FrameworkError::graphics_server_unavailable(), "Graphics server disconnected.", "GraphicsServerUnavailable"},
  };
  // Both texts are matched whole, so changing a single character in either one breaks this test.
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.to_string(), c.text);
    EXPECT_EQ(c.error.debug(), c.debug);
  }
}

TEST(StatisticsTest, SumsAndDifferencesAreChecked) {
  RenderPassStatistics pass;
  // Each addition counts one draw call and adds its number to the sum, so two calls of 12 give 2
  // and 24.
  pass += DrawCallStatistics{12};
  pass += DrawCallStatistics{12};
  EXPECT_EQ(pass, (RenderPassStatistics{2, 24}));
  PipelineStatistics later{5, 4, 3, 2, 1};
  EXPECT_EQ(later - (PipelineStatistics{1, 1, 1, 1, 1}), (PipelineStatistics{4, 3, 2, 1, 0}));
  // Every counter in later is above zero, so taking it from a fresh object would go below zero.
  EXPECT_DEATH(PipelineStatistics{} - later, "overflow");
  EXPECT_EQ((ServerCapabilities{65536, 16, 15.0f}).debug(),
            "ServerCapabilities { max_uniform_block_size: 65536, uniform_buffer_offset_alignment: 16, max_lod_bias: "
            "15.0 }");
}

}  // namespace
}  // namespace torvu
