/*
 * Checks how loaders are chosen by file extension or data type and how a loader converts a source
 * file into its binary form. The container tests work on loaders in memory, while the conversion
 * tests run real files through a fixture that blocks until the asynchronous convert is done.
 * Conversion goes by the extension first and the leading bytes second: a native text tree is
 * rewritten as binary, and other accepted content is copied.
 */
#include "torvu-resource/loader.hpp"

#include <gtest/gtest.h>

#include "resource_test_support.hpp"
#include "test_loaders.hpp"
#include "torvu-core/visitor/visitor_file.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/import_options.hpp"

namespace torvu {
namespace {

using namespace resource_testing;

// A loader of the engine's own object-tree files with the extension "tree".
class TreeLoader final : public ResourceLoader {
 public:
  // "copied" is supported but not native, which gives the conversion tests a file type that the
  // loader accepts and yet must not parse.
  static constexpr std::string_view kExtensions[] = {"tree", "copied"};
  std::span<const std::string_view> extensions() const override { return kExtensions; }
  bool is_native_extension(std::string_view extension) const override {
    return cmp_strings_case_insensitive(extension, "tree");
  }
  Uuid data_type_uuid() const override { return TextData::kTypeUuid; }
  Task<LoadResult> load(std::filesystem::path, SharedResourceIo) const override {
    return ready_task(LoadResult(std::unexpected(LoadError("unused"))));
  }
};

TEST(ResourceLoader, ExtensionTestIgnoresCaseButNotLength) {
  const NumberLoader loader;
  struct Case {
    std::string_view extension;
    bool supported;
  };
  // Whole extensions are compared: "numb" lies between the supported "num" and "number" and
  // matches neither, and the leading dot in ".num" makes it a different string. The last entry has
  // a two-byte UTF-8 letter in the middle.
  const Case cases[] = {{"num", true},  {"NUM", true},   {"NuMbEr", true}, {".num", false},
                        {"nu", false},  {"", false},     {"numb", false},  {"n\xC3\xBCm", false}};
  for (const Case& c : cases) EXPECT_EQ(loader.supports_extension(c.extension), c.supported) << c.extension;
  EXPECT_FALSE(loader.is_native_extension("num"));
}

TEST(ResourceLoadersContainer, SearchesInOrderAndReplacesByType) {
  ResourceLoadersContainer container;
  auto& first = container.add<TextLoader>();
  container.add<NumberLoader>();
  EXPECT_EQ(container.loader_for_extension("TXT"), &first);
  EXPECT_EQ(container.loader_for_path("data/a.num")->data_type_uuid(), NumberData::kTypeUuid);
  EXPECT_EQ(container.loader_for_path("data/noext"), nullptr);

  // A second loader of a registered type takes the old one's place.
  auto replaced = container.set(std::make_unique<TextLoader>());
  // The displaced loader is handed back to the caller, so `first` still refers to a live object
  // while `replaced` holds it.
  EXPECT_EQ(replaced.get(), &first);
  EXPECT_EQ(container.len(), 2u);
  // The new loader sits at index 0, so replacing does not change the search order.
  EXPECT_EQ(container.loaders()[0]->data_type_uuid(), TextData::kTypeUuid);
  EXPECT_NE(container.find<TextLoader>(), nullptr);
  EXPECT_EQ(container.find<LinkLoader>(), nullptr);

  EXPECT_TRUE(container.is_extension_matches_type("data/a.NUM", NumberData::kTypeUuid));
  EXPECT_FALSE(container.is_extension_matches_type("data/a.num", TextData::kTypeUuid));
  // A name whose sole dot is its first character has no extension in std::filesystem, so ".num"
  // matches no loader.
  EXPECT_FALSE(container.is_extension_matches_type("data/.num", NumberData::kTypeUuid));
  EXPECT_FALSE(container.is_extension_matches_type("data/a.png", NumberData::kTypeUuid));
}

class ResourceLoaderConvertTest : public ScratchDirTest {
 protected:
  SharedResourceIo io = std::make_shared<FsResourceIo>();
  TreeLoader loader;

  std::expected<void, io::FileError> convert(const char* source, const char* destination) {
    return block_on(loader.convert(source, destination, io));
  }
};

TEST_F(ResourceLoaderConvertTest, TextTreesBecomeBinaryAndEverythingElseIsCopied) {
  Visitor tree;
  u32 value = 7;
  ASSERT_TRUE(torvu::visit("Value", value, tree));
  write("scene.tree", tree.save_ascii_to_string());
  ASSERT_TRUE(convert("scene.tree", "scene.bin"));
  const std::string binary = read("scene.bin");
  ASSERT_GE(binary.size(), 4u);
  EXPECT_EQ(binary.substr(0, 4), "QXBN");
  auto reread = Visitor::load_from_memory(binary);
  ASSERT_TRUE(reread);
  u32 back = 0;
  ASSERT_TRUE(torvu::visit("Value", back, *reread));
  EXPECT_EQ(back, 7u);

  // Already binary: a byte-for-byte copy.
  ASSERT_TRUE(convert("scene.bin", "again.tree"));
  // "again.tree" has the native extension, so here it is the leading QXBN that selects the copy;
  // the step before copied because "bin" is not native.
  ASSERT_TRUE(convert("again.tree", "copy.bin"));
  EXPECT_EQ(read("copy.bin"), binary);

  // Not native (another extension, or a name with no extension): copied unread.
  write("plain.copied", "QXTN not really");
  ASSERT_TRUE(convert("plain.copied", "plain.out"));
  EXPECT_EQ(read("plain.out"), "QXTN not really");
  write(".tree", "anything");
  ASSERT_TRUE(convert(".tree", "dot.out"));
  EXPECT_EQ(read("dot.out"), "anything");
}

TEST_F(ResourceLoaderConvertTest, ConversionFailuresAreResults) {
  // Two bytes cannot hold the four-byte marker, so the format is rejected before parsing.
  write("short.tree", "QX");
  auto short_file = convert("short.tree", "out.bin");
  ASSERT_FALSE(short_file);
  EXPECT_EQ(short_file.error().to_string(), "Unknown format!");

  // The QXTN marker is enough to be taken for a text tree; the parser then fails, and no
  // destination file is left.
  write("broken.tree", "QXTN{{{ not a tree");
  auto broken = convert("broken.tree", "broken.bin");
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().to_string().starts_with("Unable to load broken.tree. Reason: ")) << broken.error().to_string();
  EXPECT_FALSE(std::filesystem::exists("broken.bin"));

  auto missing = convert("missing.tree", "m.bin");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), io::FileError::Kind::Io);

  // A failed binary write names the file that could not be written.
  Visitor tree;
  u32 value = 1;
  ASSERT_TRUE(torvu::visit("Value", value, tree));
  write("good.tree", tree.save_ascii_to_string());
  auto unsaved = convert("good.tree", "no_folder/good.bin");
  ASSERT_FALSE(unsaved);
  EXPECT_TRUE(unsaved.error().to_string().starts_with("Unable to save no_folder/good.bin. Reason: "))
      << unsaved.error().to_string();
}

TEST_F(ResourceLoaderConvertTest, LoadersWithoutOptionsGiveNone) {
  // The side file exists, yet this loader type defines no options of its own, so the file has no
  // effect on the result.
  write("a.tree.options", "(value: 1)");
  EXPECT_EQ(block_on(loader.try_load_import_settings("a.tree", io)), nullptr);
  EXPECT_EQ(loader.default_import_options(), nullptr);
}

}  // namespace
}  // namespace torvu
