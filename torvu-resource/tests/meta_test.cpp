/*
 * Checks the small metadata record that ties a resource to its UUID, from its text form up to its
 * side file on disk. The first three tests work on plain values: writing, reading with the
 * accepted and refused spellings, and deriving the side file's path. The last one drives the
 * asynchronous save and load through a file-system io in a scratch directory. A fixed UUID is
 * shared by them, so expected texts can be written out literally.
 */
#include "torvu-resource/meta.hpp"

#include <gtest/gtest.h>

#include <string>

#include "resource_test_support.hpp"
#include "torvu-resource/fs_resource_io.hpp"

namespace torvu {
namespace meta_test {

const Uuid kId = *Uuid::parse("5d6e7f80-91a2-4b3c-9d4e-5f60718293a4");

// The size follows from the layout: 2 bytes for the opening line, 4 of indent, 13 for the field
// name with colon and space, 38 for the quoted UUID, 2 for the comma and newline, 1 for the
// closing parenthesis, 60 together. It is the same for any UUID, since the text form has a fixed
// length.
TEST(ResourceMetadata, WrittenAsSixtyBytes) {
  const std::string text = ResourceMetadata{kId}.to_text();
  EXPECT_EQ(text, "(\n    resource_id: \"5d6e7f80-91a2-4b3c-9d4e-5f60718293a4\",\n)");
  EXPECT_EQ(text.size(), 60u);

  const auto fresh = ResourceMetadata::new_with_random_id();
  EXPECT_EQ(fresh.to_text().size(), 60u);
  // The version sits in the high half of byte 6, the first byte of the third group: in kId that
  // byte is 4b, and 0x4b >> 4 gives 4.
  EXPECT_EQ(fresh.resource_id.as_bytes()[6] >> 4, 4) << "version 4";
  EXPECT_NE(fresh, ResourceMetadata::new_with_random_id());
  EXPECT_EQ(ResourceMetadata::from_text(fresh.to_text()), fresh);
}

TEST(ResourceMetadata, ReadingRules) {
  // The record name may be left out, comments may surround the record, unknown fields are skipped
  // with their values, and upper-case hex digits give the same UUID.
  const std::string_view accepted[] = {
      "(resource_id: \"5d6e7f80-91a2-4b3c-9d4e-5f60718293a4\")",
      "ResourceMetadata(resource_id: \"5d6e7f80-91a2-4b3c-9d4e-5f60718293a4\")",
      "// copied by hand\n(\n  other: [1, 2],\n  resource_id: \"5D6E7F80-91A2-4B3C-9D4E-5F60718293A4\",\n) /* end */\n",
  };
  for (const auto text : accepted) EXPECT_EQ(ResourceMetadata::from_text(text), ResourceMetadata{kId}) << text;

  // A foreign record name, a missing field, a shortened UUID, text after the record, an unclosed
  // record and a byte that is not UTF-8 all fail the whole read.
  const std::string_view rejected[] = {
      "",
      "()",
      "Meta(resource_id: \"5d6e7f80-91a2-4b3c-9d4e-5f60718293a4\")",
      "(resource_id: \"5d6e7f80\")",
      "(resource_id: \"5d6e7f80-91a2-4b3c-9d4e-5f60718293a4\") trailing",
      "(resource_id: \"5d6e7f80-91a2-4b3c-9d4e-5f60718293a4\"",
      "(resource_id: \"\xFF\")",
  };
  for (const auto text : rejected) EXPECT_FALSE(ResourceMetadata::from_text(text).has_value()) << text;

  const auto bad = ResourceMetadata::from_bytes("(resource_id: 5)");
  ASSERT_FALSE(bad.has_value());
  // A text that does not parse is reported as Custom with a fixed prefix, which keeps it apart
  // from errors of the file system.
  EXPECT_EQ(bad.error().kind(), io::FileError::Kind::Custom);
  EXPECT_TRUE(bad.error().to_string().starts_with("Unable to deserialize the resource metadata. Reason: "))
      << bad.error().to_string();
}

TEST(ResourceMetadata, SideFilePaths) {
  struct Case {
    const char* resource;
    const char* side_file;
  };
  // The extension is appended to the full file name and does not replace the old one, so wall.png
  // and wall.ogg would get different side files. A trailing slash is dropped first. Paths that end
  // in no usable file name, such as the empty path, a final ".." or the root, come back unchanged.
  const Case cases[] = {
      {"data/textures/wall.png", "data/textures/wall.png.meta"},
      {"data/maps/pack.tar.gz", "data/maps/pack.tar.gz.meta"},
      {"data/Barrel.FBX", "data/Barrel.FBX.meta"},
      {"data/notes", "data/notes.meta"},
      {"data/.hidden", "data/.hidden.meta"},
      {"data/file.", "data/file..meta"},
      {"data/dir/", "data/dir.meta"},
      {"/abs/x.ogg", "/abs/x.ogg.meta"},
      {"", ""},
      {"data/..", "data/.."},
      {"/", "/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResourceMetadata::side_file_path(c.resource).generic_string(), c.side_file) << c.resource;
  }
  EXPECT_EQ(append_side_file_extension("data/sounds/step", "options").generic_string(), "data/sounds/step.options");
}

class ResourceMetadataFile : public resource_testing::ScratchDirTest {
 protected:
  SharedResourceIo io_ = std::make_shared<FsResourceIo>();
};

TEST_F(ResourceMetadataFile, SaveAndLoad) {
  // The old content differs from the record's text, so the next check can tell an untouched file
  // from one already written.
  write("wall.png.meta", "an old side file");
  auto save = ResourceMetadata{kId}.save_async("wall.png.meta", io_);
  EXPECT_EQ(read("wall.png.meta"), "an old side file") << "nothing is written before the task is driven";
  ASSERT_TRUE(block_on(std::move(save)).has_value());
  EXPECT_EQ(read("wall.png.meta"), ResourceMetadata{kId}.to_text());
  EXPECT_EQ(block_on(ResourceMetadata::load_async("wall.png.meta", io_)), ResourceMetadata{kId});

  const auto missing = block_on(ResourceMetadata::load_async("none.meta", io_));
  ASSERT_FALSE(missing.has_value());
  // An absent file keeps its system error code, so a caller can tell "not there" from "there but
  // malformed", which the end of this test shows as Custom.
  EXPECT_EQ(missing.error().code(), std::errc::no_such_file_or_directory);

  write("bad.meta", "(resource_id: 1)");
  const auto bad = block_on(ResourceMetadata::load_async("bad.meta", io_));
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().kind(), io::FileError::Kind::Custom);
}

}  // namespace meta_test
}  // namespace torvu
