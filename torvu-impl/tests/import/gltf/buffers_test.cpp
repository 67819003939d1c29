/*
 * Checks how a glTF file's buffers and images are found: in the binary chunk, in a data URI or in
 * a file near the model. The load helper turns the asynchronous buffer import into a plain call,
 * and TempFolder supplies real files where a test needs them. Buffers are loaded in full, while
 * images are only located, so an image file need not exist. The refusal tables pair each bad input
 * with the kind of error it must give, and for buffers mostly with the exact message too.
 */
#include "torvu-impl/import/gltf/buffers.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <random>

#include "torvu-core/task_pool.hpp"
#include "torvu-resource/fs_resource_io.hpp"

namespace gltf_buffers_test {

using namespace torvu;
using namespace torvu::gltf;
// Names the scene graph also has.
using torvu::gltf::Animation;
using torvu::gltf::Mesh;
using torvu::gltf::Node;
using torvu::gltf::Scene;
namespace fs = std::filesystem;

// A folder of its own under the system's temporary folder, removed afterwards.
class TempFolder {
 public:
  // The random number in the name keeps runs at the same time apart. models/crate is made here,
  // parents included, because an output stream does not create folders.
  TempFolder() {
    std::random_device random;
    path_ = fs::temp_directory_path() / ("gltf-buffers-" + std::to_string(random()));
    fs::create_directories(path_ / "models" / "crate");
  }
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }
  // The path is taken relative to the temporary folder, and the folder it names must exist
  // already.
  void write(const fs::path& relative, const std::vector<u8>& bytes) const {
    // Binary mode keeps bytes that look like line ends unchanged on every platform.
    std::ofstream out(path_ / relative, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  fs::path path_;
};

// Without a URI the buffer asks for the binary chunk. The length is the one declared, which may
// differ from the bytes really found.
Buffer buffer(std::optional<std::string> uri, usize length) {
  return Buffer{std::nullopt, std::move(uri), length};
}

std::expected<BufferData, GltfLoadError> load(std::vector<Buffer> buffers, std::optional<std::vector<u8>> bin,
                                              fs::path model = "models/crate/crate.gltf",
                                              std::optional<fs::path> root = std::nullopt) {
  // Waits for the import to finish. Without a root, files are limited to the model's own folder.
  // The default model path need not exist, since the cases that use it never get as far as opening
  // a file.
  return block_on(
      import_buffers(std::move(buffers), std::move(bin),
                     BufferSource{std::move(model), std::make_shared<FsResourceIo>(), std::move(root)}));
}

TEST(GltfBuffers, EmbeddedAndDataUriBuffers) {
  // The first buffer declares 2 bytes but keeps all 4 of the chunk, so surplus bytes are no error.
  // "data:,AQID" has no base64 marker and is decoded as Base64 all the same, giving 1, 2, 3.
  const auto loaded = load({buffer(std::nullopt, 2), buffer("data:application/octet-stream;base64,AAAA", 3),
                            buffer("data:,AQID", 3), buffer("data:application/gltf-buffer;base64,AQ==", 1)},
                           std::vector<u8>{5, 6, 0, 0});
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  EXPECT_EQ(*loaded, (BufferData{{5, 6, 0, 0}, {0, 0, 0}, {1, 2, 3}, {1}}));
}

TEST(GltfBuffers, RefusedBuffers) {
  struct Case {
    const char* name;
    std::vector<Buffer> buffers;
    // Whether a binary chunk of four bytes is passed along.
    bool with_bin;
    GltfLoadError::Kind kind;
    // The exact message, or null where only the kind is compared.
    const char* display;
  };
  // Only the first buffer may take the chunk, so a second one without a URI fails even when a
  // chunk is there. Messages quote the URI as written, with a backslash doubled, and "%2E%2E" is
  // decoded to ".." before the folder check. In the last case four Base64 characters make 3 bytes
  // where 4 are declared.
  const Case cases[] = {
      {"second buffer without URI",
       {buffer(std::nullopt, 1), buffer(std::nullopt, 1)},
       true,
       GltfLoadError::Kind::MissingEmbeddedBin,
       "Missing embedded bin"},
      {"no binary chunk",
       {buffer(std::nullopt, 1)},
       false,
       GltfLoadError::Kind::MissingEmbeddedBin,
       "Missing embedded bin"},
      {"data URI without comma",
       {buffer("data:AAAA", 3)},
       false,
       GltfLoadError::Kind::UnsupportedURI,
       R"(Unsupported URL "data:AAAA")"},
      {"file scheme",
       {buffer("file:///etc/passwd", 1)},
       false,
       GltfLoadError::Kind::UnsupportedURI,
       R"(Unsupported URL "file:///etc/passwd")"},
      {"network scheme",
       {buffer("https://example.com/a.bin", 1)},
       false,
       GltfLoadError::Kind::UnsupportedURI,
       R"(Unsupported URL "https://example.com/a.bin")"},
      {"drive letter",
       {buffer("C:\\a.bin", 1)},
       false,
       GltfLoadError::Kind::UnsupportedURI,
       R"(Unsupported URL "C:\\a.bin")"},
      {"absolute path",
       {buffer("/etc/passwd", 1)},
       false,
       GltfLoadError::Kind::UnsupportedURI,
       R"(Unsupported URL "/etc/passwd")"},
      {"outside the model folder",
       {buffer("../other/x.bin", 1)},
       false,
       GltfLoadError::Kind::UnsupportedURI,
       R"(Unsupported URL "../other/x.bin")"},
      {"encoded climb",
       {buffer("%2E%2E/x.bin", 1)},
       false,
       GltfLoadError::Kind::UnsupportedURI,
       R"(Unsupported URL "%2E%2E/x.bin")"},
      {"not Base64", {buffer("data:,A", 1)}, false, GltfLoadError::Kind::Base64, nullptr},
      {"shorter than declared",
       {buffer("data:,AAAA", 4)},
       false,
       GltfLoadError::Kind::Gltf,
       "glTF: /buffers/0: holds 3 bytes, 4 declared"},
  };
  for (const Case& c : cases) {
    const auto loaded = load(
        c.buffers, c.with_bin ? std::optional<std::vector<u8>>(std::vector<u8>{1, 0, 0, 0}) : std::nullopt);
    ASSERT_FALSE(loaded) << c.name;
    EXPECT_EQ(loaded.error().kind(), c.kind) << c.name << ": " << loaded.error().to_string();
    if (c.display) {
      EXPECT_EQ(loaded.error().to_string(), c.display) << c.name;
    }
  }
}

TEST(GltfBuffers, FilesNextToTheModel) {
  TempFolder folder;
  folder.write("models/crate/crate data.bin", {1, 2, 3, 4});
  folder.write("models/shared.bin", {9, 9});
  const fs::path model = folder.path() / "models" / "crate" / "crate.gltf";

  // The file's name has a space, so "%20" must be decoded before the file is opened.
  const auto loaded = load({buffer("crate%20data.bin", 4)}, std::nullopt, model);
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  EXPECT_EQ((*loaded)[0], (std::vector<u8>{1, 2, 3, 4}));

  // The path itself is allowed, so the failure comes from reading and has the kind File.
  const auto missing = load({buffer("gone.bin", 1)}, std::nullopt, model);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), GltfLoadError::Kind::File);

  // A neighbour folder is reachable only when the caller allows the wider folder.
  EXPECT_EQ(load({buffer("../shared.bin", 2)}, std::nullopt, model).error().kind(),
            GltfLoadError::Kind::UnsupportedURI);
  // The path still starts from the model's folder and leads to models/shared.bin; the root only
  // widens what is allowed.
  const auto shared = load({buffer("../shared.bin", 2)}, std::nullopt, model, folder.path() / "models");
  ASSERT_TRUE(shared) << shared.error().to_string();
  EXPECT_EQ((*shared)[0], (std::vector<u8>{9, 9}));

  // Appending an empty part leaves a path that ends in a separator and so names no model file.
  EXPECT_EQ(load({buffer("x.bin", 1)}, std::nullopt, folder.path() / "models" / "").error().kind(),
            GltfLoadError::Kind::InvalidPath);
}

TEST(GltfImages, ViewsDataAndFiles) {
  Document doc;
  doc.buffers = {buffer(std::nullopt, 8)};
  // Starts at byte 2 and is 4 bytes long, so it covers the bytes 2 to 5 of the buffer.
  doc.buffer_views = {BufferView{std::nullopt, 0, 2, 4, std::nullopt, std::nullopt}};
  // One image per source: a view, a data URI and a file. The second has no type of its own, so
  // "image/webp" must come from its URI.
  doc.images = {Image{std::nullopt, std::nullopt, 0, "image/png"},
                Image{std::nullopt, "data:image/webp;base64,AAAA", std::nullopt, std::nullopt},
                Image{std::nullopt, "tex/wood%20dark.png", std::nullopt, std::nullopt}};
  const BufferData buffers{{0, 1, 2, 3, 4, 5, 6, 7}};
  const auto images = import_images(doc, buffers);
  ASSERT_TRUE(images) << images.error().to_string();
  ASSERT_EQ(images->size(), 3u);
  EXPECT_EQ((*images)[0].kind, SourceImage::Kind::View);
  EXPECT_EQ(std::vector<u8>((*images)[0].bytes().begin(), (*images)[0].bytes().end()),
            (std::vector<u8>{2, 3, 4, 5}));
  EXPECT_EQ((*images)[0].mime_type, "image/png");
  EXPECT_EQ((*images)[1].kind, SourceImage::Kind::Data);
  EXPECT_EQ((*images)[1].data, (std::vector<u8>{0, 0, 0}));
  EXPECT_EQ((*images)[1].mime_type, "image/webp");
  EXPECT_EQ((*images)[2].kind, SourceImage::Kind::External);
  // The path is decoded for use on disk, while uri keeps the text of the file.
  EXPECT_EQ((*images)[2].path, fs::path("tex/wood dark.png"));
  EXPECT_EQ((*images)[2].uri, "tex/wood%20dark.png");
  // Nothing has been read yet: the file does not exist, and the import still succeeds.
  EXPECT_TRUE((*images)[2].bytes().empty());

  struct Case {
    const char* name;
    Image image;
    BufferData buffers;
    GltfMaterialError::Kind kind;
  };
  // The view needs 2 + 4 = 6 bytes, so a buffer of 5 is too short, and an empty list has no buffer
  // 0 at all. Both are checked against what was loaded, not against the 8 bytes the document
  // declares.
  const Case cases[] = {
      {"view on a buffer not loaded",
       Image{std::nullopt, std::nullopt, 0, "image/png"},
       {},
       GltfMaterialError::Kind::InvalidIndex},
      {"view beyond the loaded bytes",
       Image{std::nullopt, std::nullopt, 0, "image/png"},
       {{0, 1, 2, 3, 4}},
       GltfMaterialError::Kind::InvalidIndex},
      {"network URI", Image{std::nullopt, "http://x/a.png", std::nullopt, std::nullopt}, buffers,
       GltfMaterialError::Kind::UnsupportedURI},
      {"data URI without payload", Image{std::nullopt, "data:image/png", std::nullopt, std::nullopt}, buffers,
       GltfMaterialError::Kind::UnsupportedURI},
      {"climbing URI", Image{std::nullopt, "../a.png", std::nullopt, std::nullopt}, buffers,
       GltfMaterialError::Kind::UnsupportedURI},
      {"broken Base64", Image{std::nullopt, "data:image/png;base64,A", std::nullopt, std::nullopt}, buffers,
       GltfMaterialError::Kind::Base64},
  };
  for (const Case& c : cases) {
    // A copy keeps the buffer and the view but holds just this image, so the error can come from
    // nowhere else.
    Document one = doc;
    one.images = {c.image};
    const auto result = import_images(one, c.buffers);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().kind(), c.kind) << c.name;
  }
}

}  // namespace gltf_buffers_test
