/*
 * Checks the sound buffer options, a record with one boolean, in both directions between value and
 * text. The accepted texts yield the same streaming value, and the refused ones are matched by
 * error code, so a text failing for the wrong reason is noticed.
 */
#include "torvu-resource/options/sound_buffer_import_options.hpp"

#include <gtest/gtest.h>

namespace torvu {
namespace sound_buffer_import_options_test {

TEST(SoundBufferImportOptions, LayoutAndReading) {
  EXPECT_EQ(import_options_to_text(SoundBufferImportOptions{}), "(\n    stream: false,\n)");
  EXPECT_EQ(import_options_to_text(SoundBufferImportOptions{true}), "(\n    stream: true,\n)");

  // The expected value is true, which differs from the default false, so a reader that ignored the
  // field could not pass.
  const SoundBufferImportOptions streaming{true};
  EXPECT_EQ(import_options_from_text<SoundBufferImportOptions>("(stream: true)"), streaming);
  EXPECT_EQ(import_options_from_text<SoundBufferImportOptions>("SoundBufferImportOptions(stream: true,)"), streaming);
  EXPECT_EQ(import_options_from_text<SoundBufferImportOptions>("(volume: 3, stream: true) // note"), streaming);

  struct Case {
    std::string_view text;
    NotationErrorCode code;
  };
  // Although a default-built record has stream set to false, the text must name the field: an
  // empty record is MissingField. The bare word yes is not a boolean, and a semicolon after the
  // record counts as trailing text, unlike the comment accepted above.
  const Case rejected[] = {
      {"()", NotationErrorCode::MissingField},
      {"TextureImportOptions(stream: true)", NotationErrorCode::WrongRecordName},
      {"(stream: true, stream: false)", NotationErrorCode::DuplicateField},
      {"(stream: yes)", NotationErrorCode::WrongKind},
      {"(stream: true);", NotationErrorCode::TrailingCharacters},
  };
  for (const auto& c : rejected) {
    const auto result = import_options_from_text<SoundBufferImportOptions>(c.text);
    ASSERT_FALSE(result.has_value()) << c.text;
    EXPECT_EQ(result.error().code(), c.code) << c.text << ": " << result.error().to_string();
  }
}

}  // namespace sound_buffer_import_options_test
}  // namespace torvu
