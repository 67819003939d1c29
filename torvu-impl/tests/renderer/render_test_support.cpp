/*
 * Turns a rendered frame into a top-first RGBA picture, saves it as a PNG and checks it against a
 * stored one. A test first points the renderer at an off-screen frame buffer, renders, reads the
 * pixels back and then compares. Read errors travel inside the picture as an empty pixel vector,
 * and later steps report failures as text, with an empty string for success.
 */
#include "renderer/render_test_support.hpp"

#include <cstdlib>

#include <fmt/format.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include "torvu-graphics/server.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-test/source_dir.hpp"

namespace torvu::test {

namespace render_test_support_cpp {
std::filesystem::path golden_dir() { return torvu::test::source_dir() / "torvu-impl/tests/renderer/golden"; }
std::filesystem::path output_dir() {
  const char* env = std::getenv("TEST_UNDECLARED_OUTPUTS_DIR");
  std::filesystem::path dir = env ? std::filesystem::path(env) : std::filesystem::temp_directory_path() / "torvu-renderer-frames";
  std::filesystem::create_directories(dir);
  return dir;
}
}  // namespace render_test_support_cpp

Picture read_picture(GpuFrameBufferTrait& frame_buffer, usize index, u32 width, u32 height) {
  Picture p{width, height, {}};
  auto bytes = frame_buffer.read_pixels(ReadTarget::color(index));
  // A failed or short read keeps the requested size but leaves rgba empty, so check that before
  // calling at().
  if (!bytes || bytes->size() < static_cast<usize>(width) * height * 4) return p;
  p.rgba.resize(static_cast<usize>(width) * height * 4);
  for (u32 y = 0; y < height; ++y) {
    // Rows arrive bottom first, so they are copied in reverse: at height 90, output row 0 comes
    // from source row 89.
    std::copy_n(bytes->data() + static_cast<usize>(height - 1 - y) * width * 4, width * 4,
                p.rgba.data() + static_cast<usize>(y) * width * 4);
  }
  return p;
}

std::string write_picture(const Picture& picture, const std::string& name) {
  const auto out = render_test_support_cpp::output_dir() / (name + ".png");
  if (picture.rgba.empty()) return fmt::format("no pixels for {}", out.string());
  if (stbi_write_png(out.c_str(), static_cast<int>(picture.width), static_cast<int>(picture.height), 4,
                     picture.rgba.data(), static_cast<int>(picture.width * 4)) == 0)
    return fmt::format("could not write {}", out.string());
  return {};
}

std::string compare_with_golden(const Picture& picture, const std::string& name) {
  using namespace render_test_support_cpp;
  const auto out = output_dir() / (name + ".png");
  // Saving comes first so that a mismatch leaves the frame on disk, and the update branch below
  // has a file to copy.
  if (std::string written = write_picture(picture, name); !written.empty()) return written;
  const auto golden = golden_dir() / (name + ".png");
  // Only the variable's presence counts, so even a value of 0 updates the golden.
  if (std::getenv("TORVU_UPDATE_GOLDENS") != nullptr) {
    std::filesystem::create_directories(golden_dir());
    std::filesystem::copy_file(out, golden, std::filesystem::copy_options::overwrite_existing);
    return {};
  }
  int w = 0, h = 0, n = 0;
  // Asking for 4 channels gives the layout of rgba whatever the file holds; n receives the file's
  // own count.
  u8* expected = stbi_load(golden.c_str(), &w, &h, &n, 4);
  if (expected == nullptr) return fmt::format("no golden {} (frame written to {})", golden.string(), out.string());
  std::string failure;
  // The loop below indexes both buffers alike, which needs equal sizes.
  if (static_cast<u32>(w) != picture.width || static_cast<u32>(h) != picture.height) {
    failure = fmt::format("golden is {}x{}, frame {}x{}", w, h, picture.width, picture.height);
  } else {
    usize outliers = 0;
    for (usize i = 0; i < picture.rgba.size(); i += 4) {
      for (usize c = 0; c < 4; ++c) {
        if (std::abs(int(picture.rgba[i + c]) - int(expected[i + c])) > 2) {
          ++outliers;
          // A pixel counts once, however many of its channels differ.
          break;
        }
      }
    }
    const usize pixels = picture.rgba.size() / 4;
    // For 160x90, or 14400 pixels, 14 outliers pass (14000) and 15 fail (15000).
    if (outliers * 1000 > pixels) failure = fmt::format("{} of {} pixels differ (frame {})", outliers, pixels, out.string());
  }
  stbi_image_free(expected);
  return failure;
}

GpuFrameBuffer redirect_frames(GraphicsServer& server, Renderer& renderer, u32 width, u32 height) {
  auto color = server.create_2d_render_target("Screen", PixelKind::RGBA8, width, height).value();
  auto depth = server.create_2d_render_target("ScreenDepth", PixelKind::D24S8, width, height).value();
  GpuFrameBuffer screen =
      server.create_frame_buffer(Attachment::depth_stencil(depth), {Attachment::color(color)}).value();
  renderer.set_back_buffer(screen);
  return screen;
}

}  // namespace torvu::test
