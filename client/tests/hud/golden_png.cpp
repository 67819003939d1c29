/*
 * Writes a raw RGBA picture as a PNG and checks it against a stored one. The compare function
 * first rejects a buffer of the wrong length, then writes the picture out, and only then either
 * copies it over the golden or decodes the golden and compares. The comparison runs on decoded
 * pixels, so two PNG files that are compressed differently still match. An empty string is the
 * only sign of success; each failure comes back as text for the test to print.
 */
#include "golden_png.hpp"

#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include "torvu-test/source_dir.hpp"

namespace varlen::client::test {

namespace golden_png_cpp {

std::filesystem::path golden_dir() { return torvu::test::source_dir() / "client/tests/hud/golden"; }

std::filesystem::path output_dir() {
  const char* env = std::getenv("TEST_UNDECLARED_OUTPUTS_DIR");
  // The variable is the one Bazel sets for files a test wants to keep; elsewhere the pictures go
  // to a fixed folder under the system's temporary one, where a later run overwrites them.
  std::filesystem::path dir = env ? std::filesystem::path(env) : std::filesystem::temp_directory_path() / "varlen-hud-pictures";
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace golden_png_cpp

std::filesystem::path write_png_output(std::span<const game::u8> rgba, game::u32 width, game::u32 height,
                                       const std::string& name) {
  const auto out = golden_png_cpp::output_dir() / (name + ".png");
  // A name may hold a slash, so the folder made by output_dir() is not always the one the file
  // goes into.
  std::filesystem::create_directories(out.parent_path());
  stbi_write_png(out.c_str(), static_cast<int>(width), static_cast<int>(height), 4, rgba.data(),
                 static_cast<int>(width * 4));
  return out;
}

std::string compare_with_png_golden(std::span<const game::u8> rgba, game::u32 width, game::u32 height,
                                    const std::string& name) {
  using namespace golden_png_cpp;
  // Must come before the write, which reads width × height × 4 bytes from the pointer without
  // knowing the span's length: a 2 × 2 picture needs 16. The cast makes the product std::size_t
  // instead of 32 bits.
  if (rgba.size() != static_cast<std::size_t>(width) * height * 4) return "the picture's size does not match its bytes";
  const auto out = write_png_output(rgba, width, height, name);
  const auto golden = golden_dir() / (name + ".png");
  // Being set is enough, whatever the value, even an empty one.
  if (std::getenv("TORVU_UPDATE_GOLDENS") != nullptr) {
    std::filesystem::create_directories(golden.parent_path());
    std::filesystem::copy_file(out, golden, std::filesystem::copy_options::overwrite_existing);
    return {};
  }
  int w = 0, h = 0, n = 0;
  // The last argument makes stb deliver four channels whatever the file holds, so both buffers
  // have the same layout; n only receives the file's own channel count.
  game::u8* expected = stbi_load(golden.c_str(), &w, &h, &n, 4);
  if (expected == nullptr) return fmt::format("no golden {} (picture written to {})", golden.string(), out.string());
  std::string failure;
  // The loop below indexes the golden by the picture's length, so it may run only when both
  // dimensions agree.
  if (static_cast<game::u32>(w) != width || static_cast<game::u32>(h) != height) {
    failure = fmt::format("golden is {}x{}, picture {}x{}", w, h, width, height);
  } else {
    std::size_t differing = 0, first = 0;
    // The counter is raised only for bytes that differ, so `first` is set once, at the first of
    // them.
    for (std::size_t i = 0; i < rgba.size(); ++i)
      if (rgba[i] != expected[i] && differing++ == 0) first = i;
    // Turns the byte index into a pixel: at width 10, byte 46 is pixel 11, so (1, 1), channel 2.
    if (differing != 0)
      failure = fmt::format("{} bytes differ, the first at pixel ({}, {}) channel {}: {} against the golden's {} ({})",
                            differing, first / 4 % width, first / 4 / width, first % 4, rgba[first], expected[first],
                            out.string());
  }
  stbi_image_free(expected);
  return failure;
}

}  // namespace varlen::client::test
