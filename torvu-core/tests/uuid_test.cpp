/*
 * Checks the parser, the printer and the generator of UUIDs against each other. One text is parsed
 * at compile time and is the reference for each accepted spelling, while refused texts are held to
 * an exact error kind and debug text. Random values are checked for their fixed bits and sent
 * through print and parse. The last test draws values on a second thread and in a forked child,
 * neither of which may repeat what the calling thread draws.
 */
#include "torvu-core/uuid.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <unordered_set>

namespace torvu {
namespace uuid_test {

constexpr Uuid kTextureType = Uuid::parse("02c23a44-55fa-411a-bc39-eb7a5eadf15c").value();

TEST(UuidTest, ParsesEveryAcceptedFormToTheSameBytes) {
  const std::string expected = "02c23a44-55fa-411a-bc39-eb7a5eadf15c";
  for (const char* text : {"02c23a44-55fa-411a-bc39-eb7a5eadf15c", "02C23A44-55FA-411A-BC39-EB7A5EADF15C",
                           "02c23a4455fa411abc39eb7a5eadf15c", "{02c23a44-55fa-411a-bc39-eb7a5eadf15c}",
                           "urn:uuid:02c23a44-55fa-411a-bc39-eb7a5eadf15c"}) {
    const auto uuid = Uuid::parse(text);
    ASSERT_TRUE(uuid) << text << ": " << uuid.error().debug();
    EXPECT_EQ(uuid->to_string(), expected) << text;
    EXPECT_EQ(*uuid, kTextureType) << text;
  }
  EXPECT_EQ(kTextureType.as_bytes()[0], 0x02);
  EXPECT_EQ(kTextureType.as_bytes()[15], 0x5c);
}

TEST(UuidTest, RefusesMalformedTexts) {
  struct Case {
    const char* text;
    UuidError::Kind kind;
    const char* debug;
  };
  // Indices count from the start of the whole text: in the braced case the z is at 35 because the
  // opening brace takes 0. The hyphenless form is not accepted behind `urn:uuid:`, so 9 + 32 = 41
  // characters are refused by length before anything else.
  const Case cases[] = {
      {"", UuidError::Kind::InvalidLength, "InvalidLength { found: 0 }"},
      {"02c23a44", UuidError::Kind::InvalidLength, "InvalidLength { found: 8 }"},
      {"02c23a44-55fa-411a-bc39-eb7a5eadf15x", UuidError::Kind::InvalidCharacter,
       "InvalidCharacter { character: 'x', index: 35 }"},
      {"{02c23a44-55fa-411a-bc39-eb7a5eadf1z5}", UuidError::Kind::InvalidCharacter,
       "InvalidCharacter { character: 'z', index: 35 }"},
      {"02c23a44055fa0411a0bc390eb7a5eadf15c", UuidError::Kind::InvalidGroupCount, "InvalidGroupCount { found: 1 }"},
      {"02c23a4-455fa-411a-bc39-eb7a5eadf15c", UuidError::Kind::InvalidGroupLength,
       "InvalidGroupLength { group: 0, found: 7, expected: 8 }"},
      {"02c23a44-55fa-411a-bc39-eb7a5eadf15", UuidError::Kind::InvalidLength, "InvalidLength { found: 35 }"},
      {"urn:uuid:02c23a4455fa411abc39eb7a5eadf15c", UuidError::Kind::InvalidLength, "InvalidLength { found: 41 }"},
  };
  for (const auto& c : cases) {
    const auto uuid = Uuid::parse(c.text);
    ASSERT_FALSE(uuid) << c.text;
    EXPECT_EQ(uuid.error().kind, c.kind) << c.text;
    EXPECT_EQ(uuid.error().debug(), c.debug) << c.text;
    EXPECT_FALSE(uuid.error().to_string().empty());
  }
}

TEST(UuidTest, NilAndRandomVersionFour) {
  EXPECT_TRUE(Uuid().is_nil());
  EXPECT_EQ(Uuid::nil().to_string(), "00000000-0000-0000-0000-000000000000");

  std::unordered_set<Uuid> seen;
  for (int i = 0; i < 64; ++i) {
    const Uuid uuid = Uuid::new_v4();
    EXPECT_FALSE(uuid.is_nil());
    // The version is the high half of byte 6. The variant is the top two bits of byte 8, which
    // must be binary 10, so that byte lies between 0x80 and 0xBF.
    EXPECT_EQ(uuid.as_bytes()[6] >> 4, 4) << uuid.to_string();
    EXPECT_EQ(uuid.as_bytes()[8] & 0xC0, 0x80) << uuid.to_string();
    EXPECT_EQ(Uuid::parse(uuid.to_string()).value(), uuid);
    seen.insert(uuid);
  }
  EXPECT_EQ(seen.size(), 64u);
}

TEST(UuidTest, ThreadsAndForkedChildrenDrawTheirOwnValues) {
  (void)Uuid::new_v4();  // the calling thread holds fetched randomness from here on
  Uuid other;
  std::thread([&] { other = Uuid::new_v4(); }).join();
  const Uuid mine = Uuid::new_v4();
  EXPECT_NE(mine, other);

  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child answers through the pipe and leaves by `_exit`, so it never returns into its copy of
  // the test runner or flushes the output buffers it inherited.
  if (child == 0) {
    const Uuid uuid = Uuid::new_v4();
    const ssize_t written = write(pipe_ends[1], uuid.as_bytes().data(), uuid.as_bytes().size());
    _exit(written == 16 ? 0 : 1);
  }
  const Uuid parent = Uuid::new_v4();
  Uuid::Bytes from_child{};
  EXPECT_EQ(read(pipe_ends[0], from_child.data(), from_child.size()), 16);
  int status = 0;
  waitpid(child, &status, 0);
  close(pipe_ends[0]);
  close(pipe_ends[1]);
  EXPECT_NE(Uuid(from_child), parent);
}

}  // namespace uuid_test
}  // namespace torvu
