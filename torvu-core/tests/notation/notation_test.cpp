// The engine's files in the notation, laid out exactly as they are written: the resource
// registry, the metadata side file and the import-options side files, with the reading rules
// of each. The records here are stand-ins with the fields of the real ones.
#include "torvu-core/notation/notation.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "torvu-core/uuid.hpp"

namespace torvu {
namespace notation_files_test {

// The parse result is dereferenced unchecked, so the text must be a valid UUID. It is meant for
// literals; texts that should be rejected go through the readers instead.
Uuid uuid(std::string_view text) { return *Uuid::parse(text); }

// ---- Metadata side file ----

struct Metadata {
  Uuid resource_id;
  friend bool operator==(const Metadata&, const Metadata&) = default;
};

// ---- Model import options: a variant with a value ----

struct MaterialSearch {
  // The order is tied to kNames in the traits below: writing uses the value as an index there, and
  // reading casts the index back. MaterialsDirectory must stay first, because the reading code
  // tests for index 0 and name 0.
  enum class Kind : u8 { MaterialsDirectory, RecursiveUp, WorkingDirectory, UsePathDirectly };
  // Also the result of reading a record that lacks the field, as "()" does.
  Kind kind = Kind::RecursiveUp;
  // Has a meaning only with MaterialsDirectory. For the other kinds it is not written and comes
  // back empty, so a value with a stray path would not equal itself after a round trip.
  std::filesystem::path directory;
  friend bool operator==(const MaterialSearch&, const MaterialSearch&) = default;
};

struct ModelOptions {
  MaterialSearch material_search_options;
  friend bool operator==(const ModelOptions&, const ModelOptions&) = default;
};

// ---- Texture, sound and font import options ----

enum class MinFilter : u8 { Nearest, NearestMipMapNearest, NearestMipMapLinear, Linear, LinearMipMapNearest, LinearMipMapLinear };
// Files hold the names from the NotationEnumNames tables below, not these numbers.
enum class MagFilter : u8 { Nearest, Linear };
enum class WrapMode : u8 { Repeat, ClampToEdge, ClampToBorder, MirroredRepeat, MirrorClampToEdge };
enum class Compression : u8 { NoCompression, Speed, Quality };
enum class MipFilter : u8 { Nearest, Bilinear, Hamming, CatmullRom, Lanczos };

// The initialisers serve twice: they are what a fresh record writes and what most absent fields
// keep when reading. Changing one therefore changes the meaning of side files that leave the field
// out. Anisotropy is the exception, handled in the traits.
struct TextureOptions {
  MinFilter minification_filter = MinFilter::LinearMipMapLinear;
  MagFilter magnification_filter = MagFilter::Linear;
  WrapMode s_wrap_mode = WrapMode::Repeat;
  WrapMode t_wrap_mode = WrapMode::Repeat;
  WrapMode r_wrap_mode = WrapMode::Repeat;
  f32 anisotropy = 16.0f;
  Compression compression = Compression::NoCompression;
  MipFilter mip_filter = MipFilter::Bilinear;
  bool flip_green_channel = false;
  // Unsigned, so a negative level in a file is an error and does not wrap to a huge number.
  u64 base_level = 0;
  u64 max_level = 1000;
  f32 min_lod = -1000.0f;
  f32 max_lod = 1000.0f;
  f32 lod_bias = 0.0f;
  friend bool operator==(const TextureOptions&, const TextureOptions&) = default;
};

struct SoundOptions {
  bool stream = false;
  friend bool operator==(const SoundOptions&, const SoundOptions&) = default;
};

// Font references are UUIDs in their text form.
struct FontOptions {
  u64 page_size = 1024;
  // Empty is written as None. A missing field also leaves it empty, so both spellings read the
  // same.
  std::optional<Uuid> bold;
  std::optional<Uuid> italic;
  std::optional<Uuid> bold_italic;
  // An entry may itself be empty and keeps its place in the list as None.
  std::vector<std::optional<Uuid>> fallbacks;
  friend bool operator==(const FontOptions&, const FontOptions&) = default;
};

}  // namespace notation_files_test

namespace files = notation_files_test;

// Specialisations have to stand in the namespace of their template, which is why the records'
// namespace is closed above and reached through the alias `files`. They also have to come before
// the first use that would instantiate them, hence ahead of the tests.
template <>
struct NotationEnumNames<files::MinFilter> {
  static constexpr NotationEnumEntry<files::MinFilter> entries[] = {
      {files::MinFilter::Nearest, "Nearest"},
      {files::MinFilter::NearestMipMapNearest, "NearestMipMapNearest"},
      {files::MinFilter::NearestMipMapLinear, "NearestMipMapLinear"},
      {files::MinFilter::Linear, "Linear"},
      {files::MinFilter::LinearMipMapNearest, "LinearMipMapNearest"},
      {files::MinFilter::LinearMipMapLinear, "LinearMipMapLinear"},
  };
};
template <>
struct NotationEnumNames<files::MagFilter> {
  static constexpr NotationEnumEntry<files::MagFilter> entries[] = {
      {files::MagFilter::Nearest, "Nearest"},
      {files::MagFilter::Linear, "Linear"},
  };
};
// One table serves the three wrap fields of TextureOptions. An enumerator added to WrapMode needs
// a row here as well, since the rows are written out by hand.
template <>
struct NotationEnumNames<files::WrapMode> {
  static constexpr NotationEnumEntry<files::WrapMode> entries[] = {
      {files::WrapMode::Repeat, "Repeat"},
      {files::WrapMode::ClampToEdge, "ClampToEdge"},
      {files::WrapMode::ClampToBorder, "ClampToBorder"},
      {files::WrapMode::MirroredRepeat, "MirroredRepeat"},
      {files::WrapMode::MirrorClampToEdge, "MirrorClampToEdge"},
  };
};
template <>
struct NotationEnumNames<files::Compression> {
  static constexpr NotationEnumEntry<files::Compression> entries[] = {
      {files::Compression::NoCompression, "NoCompression"},
      {files::Compression::Speed, "Speed"},
      {files::Compression::Quality, "Quality"},
  };
};
// "Bilinear" is a name here but not in the MinFilter table, so the same word is valid for one
// texture field and an unknown variant for the other.
template <>
struct NotationEnumNames<files::MipFilter> {
  static constexpr NotationEnumEntry<files::MipFilter> entries[] = {
      {files::MipFilter::Nearest, "Nearest"},       {files::MipFilter::Bilinear, "Bilinear"},
      {files::MipFilter::Hamming, "Hamming"},       {files::MipFilter::CatmullRom, "CatmullRom"},
      {files::MipFilter::Lanczos, "Lanczos"},
  };
};

template <>
struct NotationTraits<files::Metadata> {
  static std::expected<NotationValue, NotationError> to(const files::Metadata& m) {
    // The record name does not show in the pretty layout, which starts with a bare parenthesis.
    return NotationRecordWriter("ResourceMetadata").field("resource_id", m.resource_id).finish();
  }
  static std::expected<files::Metadata, NotationError> from(const NotationValue& value) {
    // The name in the text is optional, but if present it must be this one: "Metadata(...)" fails
    // with WrongRecordName. The same holds for the other records below.
    auto reader = NotationRecordReader::open(value, "ResourceMetadata");
    if (!reader) return std::unexpected(std::move(reader.error()));
    files::Metadata m;
    // The outcome of field() is not looked at on its own; a missing or bad field surfaces through
    // finish(). The record is returned only after finish() has succeeded, so a half-filled one
    // does not get out.
    if (auto done = reader->field("resource_id", m.resource_id, NotationPresence::Required).finish(); !done) {
      return std::unexpected(std::move(done.error()));
    }
    return m;
  }
};

template <>
struct NotationTraits<files::MaterialSearch> {
  using Kind = files::MaterialSearch::Kind;
  // Listed in the order of Kind. The unknown-variant message shows the names in this order too.
  static constexpr std::string_view kNames[] = {"MaterialsDirectory", "RecursiveUp", "WorkingDirectory",
                                                "UsePathDirectly"};

  static std::expected<NotationValue, NotationError> to(const files::MaterialSearch& m) {
    const std::string name(kNames[static_cast<usize>(m.kind)]);
    // The kinds without a value become a bare name, such as RecursiveUp; `directory` is not looked
    // at for them.
    if (m.kind != Kind::MaterialsDirectory) return NotationValue::variant(name);
    // Turning a path into a value can fail, for instance on bytes that are not UTF-8. The error is
    // handed on and no variant is built.
    auto directory = to_notation(m.directory);
    if (!directory) return std::unexpected(std::move(directory.error()));
    return NotationValue::variant(name, {std::move(*directory)});
  }
  static std::expected<files::MaterialSearch, NotationError> from(const NotationValue& value) {
    // The one form with a value, MaterialsDirectory("data/maps"), arrives as a named tuple and is
    // taken out first. Everything else falls through to the lookup by name.
    if (value.is(NotationKind::Tuple) && value.name() == kNames[0]) {
      // Checked before items()[0] is used, so an empty pair of parentheses cannot index past the
      // end, and a second value is an error, not dropped.
      if (value.size() != 1) {
        return std::unexpected(NotationError(NotationErrorCode::InvalidValue,
                                             "MaterialsDirectory takes one path", value.position()));
      }
      auto directory = from_notation<std::filesystem::path>(value.items()[0]);
      if (!directory) return std::unexpected(std::move(directory.error()));
      return files::MaterialSearch{Kind::MaterialsDirectory, std::move(*directory)};
    }
    // The variants without a value; the message lists all four names.
    auto index = notation_variant_index(value, kNames);
    if (!index) return std::unexpected(std::move(index.error()));
    // The lookup accepts all four names, so a bare MaterialsDirectory gets this far with index 0.
    // It lacks its path and is refused with the same message as a wrong number of values.
    if (*index == 0) {
      return std::unexpected(NotationError(NotationErrorCode::InvalidValue, "MaterialsDirectory takes one path",
                                           value.position()));
    }
    // Valid only while Kind and kNames share their order; index 2 becomes WorkingDirectory.
    return files::MaterialSearch{static_cast<Kind>(*index), {}};
  }
};

template <>
struct NotationTraits<files::ModelOptions> {
  static std::expected<NotationValue, NotationError> to(const files::ModelOptions& o) {
    return NotationRecordWriter("ModelImportOptions").field("material_search_options", o.material_search_options).finish();
  }
  static std::expected<files::ModelOptions, NotationError> from(const NotationValue& value) {
    auto reader = NotationRecordReader::open(value, "ModelImportOptions");
    if (!reader) return std::unexpected(std::move(reader.error()));
    files::ModelOptions o;
    // Without a presence argument the field may be missing, and `o` then keeps RecursiveUp from
    // its initialiser.
    if (auto done = reader->field("material_search_options", o.material_search_options).finish(); !done) {
      return std::unexpected(std::move(done.error()));
    }
    return o;
  }
};

template <>
struct NotationTraits<files::TextureOptions> {
  // The calls give the order of the lines in the file, so moving one changes the written layout.
  // Reading goes by field name.
  static std::expected<NotationValue, NotationError> to(const files::TextureOptions& o) {
    return NotationRecordWriter("TextureImportOptions")
        .field("minification_filter", o.minification_filter)
        .field("magnification_filter", o.magnification_filter)
        .field("s_wrap_mode", o.s_wrap_mode)
        .field("t_wrap_mode", o.t_wrap_mode)
        .field("r_wrap_mode", o.r_wrap_mode)
        .field("anisotropy", o.anisotropy)
        .field("compression", o.compression)
        .field("mip_filter", o.mip_filter)
        .field("flip_green_channel", o.flip_green_channel)
        .field("base_level", o.base_level)
        .field("max_level", o.max_level)
        .field("min_lod", o.min_lod)
        .field("max_lod", o.max_lod)
        .field("lod_bias", o.lod_bias)
        .finish();
  }
  static std::expected<files::TextureOptions, NotationError> from(const NotationValue& value) {
    auto reader = NotationRecordReader::open(value, "TextureImportOptions");
    if (!reader) return std::unexpected(std::move(reader.error()));
    files::TextureOptions o;
    // Has to come before the field calls: set afterwards, it would wipe the value just read. The
    // other fields start from the initialisers of the struct.
    o.anisotropy = 0.0f;  // an absent anisotropy is 0.0, not the default 16.0
    // The chain's result is dropped and finish() is called on `reader` in a statement of its own.
    // That works because the calls act on the reader itself, which carries any failure along to
    // finish().
    reader->field("minification_filter", o.minification_filter)
        .field("magnification_filter", o.magnification_filter)
        .field("s_wrap_mode", o.s_wrap_mode)
        .field("t_wrap_mode", o.t_wrap_mode)
        .field("r_wrap_mode", o.r_wrap_mode)
        .field("anisotropy", o.anisotropy)
        .field("compression", o.compression)
        .field("mip_filter", o.mip_filter)
        .field("flip_green_channel", o.flip_green_channel)
        .field("base_level", o.base_level)
        .field("max_level", o.max_level)
        .field("min_lod", o.min_lod)
        .field("max_lod", o.max_lod)
        .field("lod_bias", o.lod_bias);
    if (auto done = reader->finish(); !done) return std::unexpected(std::move(done.error()));
    return o;
  }
};

template <>
struct NotationTraits<files::SoundOptions> {
  static std::expected<NotationValue, NotationError> to(const files::SoundOptions& o) {
    return NotationRecordWriter("SoundBufferImportOptions").field("stream", o.stream).finish();
  }
  static std::expected<files::SoundOptions, NotationError> from(const NotationValue& value) {
    auto reader = NotationRecordReader::open(value, "SoundBufferImportOptions");
    if (!reader) return std::unexpected(std::move(reader.error()));
    files::SoundOptions o;
    // Unlike the texture and model records, an empty "()" is an error here: there is no falling
    // back to false.
    if (auto done = reader->field("stream", o.stream, NotationPresence::Required).finish(); !done) {
      return std::unexpected(std::move(done.error()));
    }
    return o;
  }
};

template <>
struct NotationTraits<files::FontOptions> {
  static std::expected<NotationValue, NotationError> to(const files::FontOptions& o) {
    return NotationRecordWriter("FontImportOptions")
        .field("page_size", o.page_size)
        .field("bold", o.bold)
        .field("italic", o.italic)
        .field("bold_italic", o.bold_italic)
        .field("fallbacks", o.fallbacks)
        .finish();
  }
  // The page size and the three style references may be absent, but the list of fallbacks must be
  // given, even if it is empty. "(fallbacks: [])" is thus the shortest accepted text and reads as
  // the defaults.
  static std::expected<files::FontOptions, NotationError> from(const NotationValue& value) {
    auto reader = NotationRecordReader::open(value, "FontImportOptions");
    if (!reader) return std::unexpected(std::move(reader.error()));
    files::FontOptions o;
    reader->field("page_size", o.page_size)
        .field("bold", o.bold)
        .field("italic", o.italic)
        .field("bold_italic", o.bold_italic)
        .field("fallbacks", o.fallbacks, NotationPresence::Required);
    if (auto done = reader->finish(); !done) return std::unexpected(std::move(done.error()));
    return o;
  }
};

namespace notation_files_test {

// How side files are read: nothing but blanks and comments after the record, at most 128 levels.
template <class T>
std::expected<T, NotationError> read_side_file(std::string_view text) {
  // Both options are part of the file rules tested below: without require_end the texts with
  // something after the record would not be refused, and the limit counts the record itself as one
  // level.
  return parse_notation<T>(text, NotationReadOptions{.nesting_limit = 128, .require_end = true});
}

TEST(NotationFiles, RegistryLayout) {
  using Registry = std::map<Uuid, std::filesystem::path>;
  // Given in falling order on purpose: the map sorts its keys, so the file lists "0a3c..." before
  // "5d6e..." and does not depend on the order of insertion.
  const Registry registry{
      {uuid("5d6e7f80-91a2-4b3c-9d4e-5f60718293a4"), "data/textures/wall.png"},
      {uuid("0a3c5e7f-1b2d-4f60-8a9b-c0d1e2f3a4b5"), "data/sounds/step.ogg"},
  };
  EXPECT_EQ(write_notation(registry),
            "{\n"
            "    \"0a3c5e7f-1b2d-4f60-8a9b-c0d1e2f3a4b5\": \"data/sounds/step.ogg\",\n"
            "    \"5d6e7f80-91a2-4b3c-9d4e-5f60718293a4\": \"data/textures/wall.png\",\n"
            "}");
  // An empty map stays on one line, without the line break and trailing comma that entries bring.
  EXPECT_EQ(write_notation(Registry{}), "{}");
  // Double quote, backslash and single quote are all escaped in a written path.
  EXPECT_EQ(write_notation(Registry{{uuid("00000000-0000-4000-8000-000000000001"), "data/a\"b\\c'.png"}}),
            "{\n    \"00000000-0000-4000-8000-000000000001\": \"data/a\\\"b\\\\c\\'.png\",\n}");

  // Hex digits compare as the bytes do: "a" sorts after "9" in both.
  const Registry ordered{{uuid("a0000000-0000-4000-8000-000000000000"), "a"},
                         {uuid("90000000-0000-4000-8000-000000000000"), "b"}};
  EXPECT_EQ(write_notation(ordered, PrettyConfig::compact_form()),
            "{\"90000000-0000-4000-8000-000000000000\":\"b\",\"a0000000-0000-4000-8000-000000000000\":\"a\"}");

  // 0xFF is not valid UTF-8. One such path makes the whole write fail, so the caller gets an error
  // and no partial registry.
  const auto bad = write_notation(Registry{{Uuid(), std::filesystem::path("data/\xFF.png")}});
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().to_string(), "path contains invalid UTF-8 characters");
}

TEST(NotationFiles, MetadataLayoutAndReading) {
  const Metadata meta{uuid("5d6e7f80-91a2-4b3c-9d4e-5f60718293a4")};
  const auto text = write_notation(meta);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, "(\n    resource_id: \"5d6e7f80-91a2-4b3c-9d4e-5f60718293a4\",\n)");
  // The size in parts: 2 for the parenthesis and line break, 4 blanks, 11 for the name, 2 for
  // colon and blank, 38 for the quoted UUID, 3 for comma, line break and closing parenthesis.
  EXPECT_EQ(text->size(), 60u);

  const std::string_view accepted[] = {
      "(resource_id: \"5d6e7f80-91a2-4b3c-9d4e-5f60718293a4\")",
      "ResourceMetadata(resource_id: \"5d6e7f80-91a2-4b3c-9d4e-5f60718293a4\")",
      "// made by hand\nResourceMetadata /* name */ (\n  resource_id : \"5d6e7f80-91a2-4b3c-9d4e-5f60718293a4\" ,\n"
      "  comment: \"fields other than resource_id are ignored\",\n) \n\n",
  };
  // Comparing the result with a plain record is true only if the read succeeded, so a failure is
  // reported here without a separate check.
  for (const auto& t : accepted) EXPECT_EQ(read_side_file<Metadata>(t), meta) << t;

  struct Rejected {
    std::string_view text;
    NotationErrorCode code;
  };
  // Neighbouring cases keep similar mistakes apart. A string that is no UUID is InvalidValue, but
  // a number in its place is WrongKind. A record that never closes is UnexpectedEnd, while text
  // after a closed one is TrailingCharacters.
  const Rejected rejected[] = {
      {"()", NotationErrorCode::MissingField},
      {"Metadata(resource_id: \"5d6e7f80-91a2-4b3c-9d4e-5f60718293a4\")", NotationErrorCode::WrongRecordName},
      {"(resource_id: \"5d6e7f80-91a2-4b3c-9d4e\")", NotationErrorCode::InvalidValue},
      {"(resource_id: 5)", NotationErrorCode::WrongKind},
      {"(resource_id: \"5d6e7f80-91a2-4b3c-9d4e-5f60718293a4\") x", NotationErrorCode::TrailingCharacters},
      {"(resource_id: \"5d6e7f80-91a2-4b3c-9d4e-5f60718293a4\"", NotationErrorCode::UnexpectedEnd},
      {"", NotationErrorCode::UnexpectedEnd},
  };
  for (const auto& r : rejected) {
    const auto result = read_side_file<Metadata>(r.text);
    // Asserted because error() may be called only on a result without a value.
    ASSERT_FALSE(result.has_value()) << r.text;
    EXPECT_EQ(result.error().code(), r.code) << r.text << ": " << result.error().to_string();
  }
  // The position is that of the value, not of the record: "(resource_id: " takes 14 columns, so
  // the string starts at 15.
  EXPECT_EQ(read_side_file<Metadata>("(resource_id: \"xyz\")").error().to_string(),
            "1:15: \"xyz\" is not a UUID: invalid length: expected 32 or 36 characters, found 3");
}

TEST(NotationFiles, ModelOptionsLayoutAndReading) {
  EXPECT_EQ(write_notation(ModelOptions{}), "(\n    material_search_options: RecursiveUp,\n)");
  const ModelOptions maps{{MaterialSearch::Kind::MaterialsDirectory, "data/maps"}};
  EXPECT_EQ(write_notation(maps), "(\n    material_search_options: MaterialsDirectory(\"data/maps\"),\n)");

  struct Case {
    std::string_view text;
    MaterialSearch::Kind kind;
  };
  // The first case has no field at all and gets the default; the last shows that an unknown field
  // before the known one is skipped.
  const Case accepted[] = {
      {"()", MaterialSearch::Kind::RecursiveUp},
      {"(material_search_options: WorkingDirectory)", MaterialSearch::Kind::WorkingDirectory},
      {"ModelImportOptions(material_search_options: UsePathDirectly,)", MaterialSearch::Kind::UsePathDirectly},
      {"(unknown_field: 1.5, material_search_options: UsePathDirectly)", MaterialSearch::Kind::UsePathDirectly},
  };
  for (const auto& c : accepted) {
    const auto o = read_side_file<ModelOptions>(c.text);
    ASSERT_TRUE(o.has_value()) << c.text << ": " << o.error().to_string();
    EXPECT_EQ(o->material_search_options.kind, c.kind) << c.text;
  }

  // In turn: names are case-sensitive, an empty text is not an empty record, a second record may
  // not follow, a field may not appear twice, MaterialsDirectory needs its path, and a given
  // record name must match.
  const std::string_view rejected[] = {
      "(material_search_options: recursiveup)",
      "",
      "() ()",
      "(material_search_options: RecursiveUp, material_search_options: RecursiveUp)",
      "(material_search_options: MaterialsDirectory)",
      "Model(material_search_options: RecursiveUp)",
  };
  for (const auto& t : rejected) EXPECT_FALSE(read_side_file<ModelOptions>(t).has_value()) << t;
  // Column 30 is where the value begins: 4 blanks, 23 characters of field name, a colon and a
  // blank come before it.
  EXPECT_EQ(read_side_file<ModelOptions>("(\n    material_search_options: recursiveup,\n)").error().to_string(),
            "2:30: unknown variant `recursiveup`, expected one of `MaterialsDirectory`, `RecursiveUp`, "
            "`WorkingDirectory`, `UsePathDirectly`");

  // Quotes and backslashes in the folder survive writing and reading.
  const ModelOptions odd{{MaterialSearch::Kind::MaterialsDirectory, "data/\"odd\"\\dir'"}};
  // The written string is a temporary that lives until the end of this statement, long enough for
  // the view the reader gets. The result compared with `odd` owns its own path.
  EXPECT_EQ(read_side_file<ModelOptions>(*write_notation(odd)), odd);
  EXPECT_EQ(write_notation(ModelOptions{{MaterialSearch::Kind::MaterialsDirectory, "bad\xFF"}}).error().to_string(),
            "path contains invalid UTF-8 characters");
}

TEST(NotationFiles, TextureOptionsLayoutAndReading) {
  // Floats keep a decimal point even when whole (16.0), integers have none (1000). Enum values are
  // bare names without quotes.
  EXPECT_EQ(write_notation(TextureOptions{}),
            "(\n"
            "    minification_filter: LinearMipMapLinear,\n"
            "    magnification_filter: Linear,\n"
            "    s_wrap_mode: Repeat,\n"
            "    t_wrap_mode: Repeat,\n"
            "    r_wrap_mode: Repeat,\n"
            "    anisotropy: 16.0,\n"
            "    compression: NoCompression,\n"
            "    mip_filter: Bilinear,\n"
            "    flip_green_channel: false,\n"
            "    base_level: 0,\n"
            "    max_level: 1000,\n"
            "    min_lod: -1000.0,\n"
            "    max_lod: 1000.0,\n"
            "    lod_bias: 0.0,\n"
            ")");

  TextureOptions absent;
  // Expected values are built from the defaults with this one change, because a missing anisotropy
  // reads as 0.0 while a fresh record has 16.0.
  absent.anisotropy = 0.0f;
  EXPECT_EQ(read_side_file<TextureOptions>("()"), absent);
  absent.anisotropy = 4.0f;
  // Giving one field leaves the rest at their defaults, and this record is named where the one
  // above is not.
  EXPECT_EQ(read_side_file<TextureOptions>("TextureImportOptions(anisotropy: 4.0)"), absent);

  TextureOptions changed;
  changed.minification_filter = MinFilter::Nearest;
  changed.s_wrap_mode = WrapMode::MirrorClampToEdge;
  // 0.1 has no exact binary form, so the round trip succeeds only if enough digits are written to
  // get the same f32 back.
  changed.anisotropy = 0.1f;
  changed.compression = Compression::Quality;
  changed.mip_filter = MipFilter::Lanczos;
  changed.flip_green_channel = true;
  changed.max_level = 3;
  changed.lod_bias = -0.25f;
  EXPECT_EQ(read_side_file<TextureOptions>(*write_notation(changed)), changed);

  // Bilinear is a MipFilter name, so this checks that a field accepts the names of its own enum
  // only.
  const auto wrong_enum = read_side_file<TextureOptions>("(minification_filter: Bilinear)");
  ASSERT_FALSE(wrong_enum.has_value());
  EXPECT_EQ(wrong_enum.error().code(), NotationErrorCode::UnknownVariant);
  // A repeated field is refused; neither the first nor the last value wins.
  EXPECT_FALSE(read_side_file<TextureOptions>("(anisotropy: 1.0, anisotropy: 2.0)").has_value());
  EXPECT_FALSE(read_side_file<TextureOptions>("(base_level: -1)").has_value());
}

TEST(NotationFiles, SoundOptionsLayoutAndReading) {
  EXPECT_EQ(write_notation(SoundOptions{}), "(\n    stream: false,\n)");
  EXPECT_EQ(read_side_file<SoundOptions>("(stream: true)"), SoundOptions{true});
  EXPECT_EQ(read_side_file<SoundOptions>("SoundBufferImportOptions(stream: true)"), SoundOptions{true});
  // The field is required here, in contrast to "()" for textures, which reads as a record of
  // defaults.
  EXPECT_EQ(read_side_file<SoundOptions>("()").error().code(), NotationErrorCode::MissingField);
  EXPECT_EQ(read_side_file<SoundOptions>("TextureImportOptions(stream: true)").error().code(),
            NotationErrorCode::WrongRecordName);
  // A line comment may end the file without a line break after it, whereas the semicolon in the
  // next case counts as trailing text.
  EXPECT_EQ(read_side_file<SoundOptions>("(stream: true) /* fine */ // fine").value(), SoundOptions{true});
  EXPECT_EQ(read_side_file<SoundOptions>("(stream: true);").error().code(), NotationErrorCode::TrailingCharacters);
}

TEST(NotationFiles, FontOptionsLayoutAndReading) {
  EXPECT_EQ(write_notation(FontOptions{}),
            "(\n"
            "    page_size: 1024,\n"
            "    bold: None,\n"
            "    italic: None,\n"
            "    bold_italic: None,\n"
            "    fallbacks: [],\n"
            ")");
  FontOptions full;
  full.page_size = 512;
  full.bold = uuid("0a3c5e7f-1b2d-4f60-8a9b-c0d1e2f3a4b5");
  // An empty entry ahead of a filled one shows that positions are kept and that None and Some can
  // be mixed in a list.
  full.fallbacks = {std::nullopt, uuid("5d6e7f80-91a2-4b3c-9d4e-5f60718293a4")};
  EXPECT_EQ(write_notation(full),
            "(\n"
            "    page_size: 512,\n"
            "    bold: Some(\"0a3c5e7f-1b2d-4f60-8a9b-c0d1e2f3a4b5\"),\n"
            "    italic: None,\n"
            "    bold_italic: None,\n"
            "    fallbacks: [\n"
            "        None,\n"
            "        Some(\"5d6e7f80-91a2-4b3c-9d4e-5f60718293a4\"),\n"
            "    ],\n"
            ")");
  EXPECT_EQ(read_side_file<FontOptions>(*write_notation(full)), full);
  // No page size is given, so it stays at 1024 and the result equals a default record.
  EXPECT_EQ(read_side_file<FontOptions>("(fallbacks: [])"), FontOptions{});
  EXPECT_EQ(read_side_file<FontOptions>("(bold: Some(\"0a3c5e7f-1b2d-4f60-8a9b-c0d1e2f3a4b5\",), fallbacks: [])")->bold,
            full.bold)
      << "a comma inside Some";
  EXPECT_EQ(read_side_file<FontOptions>("(page_size: 1024)").error().code(), NotationErrorCode::MissingField);
  // Some(...) does not hide the bad value inside: the code is the one a plain UUID field gives.
  EXPECT_EQ(read_side_file<FontOptions>("(bold: Some(\"not a uuid\"), fallbacks: [])").error().code(),
            NotationErrorCode::InvalidValue);
}

TEST(NotationFiles, SideFilesAreReadWithTheNestingLimit) {
  // Builds a valid font record with `lists` empty lists nested in a field the record does not
  // know. Together with the record that makes lists + 1 levels.
  const auto font_with_extra = [](int lists) {
    return "(fallbacks: [], extra: " + std::string(lists, '[') + std::string(lists, ']') + ")";
  };
  EXPECT_TRUE(read_side_file<FontOptions>(font_with_extra(127)).has_value()) << "128 levels with the record";
  // 128 lists and the record are 129 levels, one too many. The nesting sits in an ignored field,
  // so the limit applies to skipped values as well.
  EXPECT_EQ(read_side_file<FontOptions>(font_with_extra(128)).error().code(), NotationErrorCode::NestingTooDeep);
  // 0xC3 opens a two-byte character, but a quote follows. The text is also the wrong kind for a
  // bool, yet the reported code is the one for the encoding.
  EXPECT_EQ(read_side_file<SoundOptions>("(stream: \"\xC3\")").error().code(), NotationErrorCode::InvalidUtf8);
}

}  // namespace notation_files_test
}  // namespace torvu
