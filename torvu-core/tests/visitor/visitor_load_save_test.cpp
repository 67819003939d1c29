// Loading from memory by magic, saving to strings, and whole trees through both encodings.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

#include "torvu-core/log.hpp"
#include "torvu-core/uuid.hpp"
#include "torvu-core/visitor/cell.hpp"
#include "torvu-core/visitor/range.hpp"
#include "torvu-core/visitor/visit_blob.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-core/visitor/visit_path.hpp"
#include "torvu-core/visitor/visit_shared.hpp"
#include "torvu-core/visitor/visitor.hpp"
#include "torvu-core/visitor/visitor_node.hpp"

namespace torvu {
namespace visitor_load_save_test {

std::expected<Visitor, VisitError> load(std::string_view bytes) { return Visitor::load_from_memory(bytes); }

TEST(VisitorLoadTest, FormatIsChosenByTheFirstFourBytes) {
  const auto of = [](std::string_view s) {
    return Visitor::detect_format(std::span<const u8>(reinterpret_cast<const u8*>(s.data()), s.size()));
  };
  EXPECT_EQ(of("QXBN...."), VisitorFormat::Binary);
  EXPECT_EQ(of("QXTN:0;"), VisitorFormat::Ascii);
  EXPECT_EQ(of("QXT"), VisitorFormat::Unknown);
  EXPECT_EQ(of("qxtn"), VisitorFormat::Unknown);

  // Two inputs stop before four bytes and one has other letters there, so no format is chosen. The
  // next two have a full magic but end too early: the binary one gives two of the version's four
  // bytes, the text one ends before its version. The last has a complete version, but the minus
  // sign is no digit of an unsigned number.
  const std::pair<std::string, std::string> cases[] = {
      {"", "not supported format"},
      {"QXB", "not supported format"},
      {"RIFF0000", "not supported format"},
      {"QXBN\x01\x02", "io error: failed to fill whole buffer"},
      {"QXTN", "io error: failed to fill whole buffer"},
      {"QXTN:-1;\nA[]{}", "unable to parse integer: ParseIntError { kind: InvalidDigit }"},
  };
  for (const auto& [bytes, error] : cases) {
    const auto loaded = load(bytes);
    ASSERT_FALSE(loaded) << bytes;
    EXPECT_EQ(loaded.error().to_string(), error) << bytes;
  }
}

TEST(VisitorLoadTest, LoadedVisitorsReadAndCarryTheFilesVersion) {
  // Text after the magic is skipped up to the colon, then the digits before the semicolon give
  // version 7. Loading stops at the root's closing brace, so the invalid UTF-8 bytes after it
  // cause no error.
  const auto text = load("QXTN anything, even spaces:7;\n__ROOT__[]{}\nnot read: \xff\xff").value();
  EXPECT_TRUE(text.is_reading());
  EXPECT_EQ(text.version(), 7u);
  EXPECT_EQ(text.current_node_handle(), text.root_node_handle());
  EXPECT_EQ(text.flags(), 0u);
  EXPECT_EQ(text.next_shared_id(), 1u);
  EXPECT_EQ(text.node_count(), 1u);

  std::string binary = "QXBN";
  // The lengths 4 and 13 are passed because the literals contain zero bytes, at which a plain
  // conversion to std::string would stop. These four bytes are the version, lowest byte first: 5.
  binary += std::string("\x05\x00\x00\x00", 4);
  // One node in 13 bytes: four for the name length 1, one for the letter R, and eight zero bytes
  // for a node with no fields and no children.
  binary += std::string("\x01\x00\x00\x00R\x00\x00\x00\x00\x00\x00\x00\x00", 13);
  binary += "garbage after the root";
  const auto loaded = load(binary).value();
  EXPECT_TRUE(loaded.is_reading());
  EXPECT_EQ(loaded.version(), 5u);
  // The root takes its name from the data; it need not be __ROOT__.
  EXPECT_EQ(loaded.node(loaded.root_node_handle()).name, "R");
}

// Something of every shape the visitor saves.
struct Everything {
  bool flag = false;
  i8 tiny = 0;
  u16 port = 0;
  i64 big = 0;
  usize count = 0;
  f32 ratio = 0;
  f64 precise = 0;
  std::string name;
  Uuid id;
  glm::vec3 position{};
  glm::dvec4 colour{};
  glm::i64vec2 cell{};
  glm::mat3 basis{};
  glm::quat rotation{1, 0, 0, 0};
  std::filesystem::path file;
  std::vector<u8> raw;
  std::vector<f32> pod;
  std::vector<std::string> tags;
  std::array<u32, 2> pair{};
  std::optional<glm::vec2> offset;
  // Starts filled, unlike the value sample() writes, so a read that left it alone would fail the
  // comparison.
  std::optional<u32> absent = 3;
  std::map<std::string, f32> sent_at;
  Range<isize> span;
  Cell<u32> cell_value;
  std::shared_ptr<Locked<u32>> shared_a;
  std::shared_ptr<Locked<u32>> shared_b;

  // One function serves both directions: the visitor's mode decides whether the members are
  // written out or filled in. The region guard lives until the return, so the members land inside
  // this region.
  VisitResult visit(std::string_view region_name, Visitor& visitor) {
    auto region = visitor.enter_region(region_name);
    if (!region) return std::unexpected(std::move(region).error());
    TORVU_VISIT_TRY(torvu::visit("Flag", flag, visitor));
    TORVU_VISIT_TRY(torvu::visit("Tiny", tiny, visitor));
    TORVU_VISIT_TRY(torvu::visit("Port", port, visitor));
    TORVU_VISIT_TRY(torvu::visit("Big", big, visitor));
    TORVU_VISIT_TRY(torvu::visit("Count", count, visitor));
    TORVU_VISIT_TRY(torvu::visit("Ratio", ratio, visitor));
    TORVU_VISIT_TRY(torvu::visit("Precise", precise, visitor));
    TORVU_VISIT_TRY(torvu::visit("Name", name, visitor));
    TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
    TORVU_VISIT_TRY(torvu::visit("Position", position, visitor));
    TORVU_VISIT_TRY(torvu::visit("Colour", colour, visitor));
    TORVU_VISIT_TRY(torvu::visit("Cell", cell, visitor));
    TORVU_VISIT_TRY(torvu::visit("Basis", basis, visitor));
    TORVU_VISIT_TRY(torvu::visit("Rotation", rotation, visitor));
    TORVU_VISIT_TRY(torvu::visit("File", file, visitor));
    // Wraps the vector instead of replacing it: a read has to fill raw through the wrapper, since
    // expect_same compares the vector itself. pod_view does the same for pod.
    BinaryBlob raw_blob(raw);
    TORVU_VISIT_TRY(torvu::visit("Raw", raw_blob, visitor));
    PodVecView pod_view(pod);
    TORVU_VISIT_TRY(torvu::visit("Pod", pod_view, visitor));
    TORVU_VISIT_TRY(torvu::visit("Tags", tags, visitor));
    TORVU_VISIT_TRY(torvu::visit("Pair", pair, visitor));
    TORVU_VISIT_TRY(torvu::visit("Offset", offset, visitor));
    TORVU_VISIT_TRY(torvu::visit("Absent", absent, visitor));
    TORVU_VISIT_TRY(torvu::visit("SentAt", sent_at, visitor));
    TORVU_VISIT_TRY(torvu::visit("Span", span, visitor));
    TORVU_VISIT_TRY(torvu::visit("CellValue", cell_value, visitor));
    TORVU_VISIT_TRY(torvu::visit("SharedA", shared_a, visitor));
    return torvu::visit("SharedB", shared_b, visitor);
  }

  // Dereferences shared_a on both sides, so it must be non-null in both objects.
  void expect_same(const Everything& o) const {
    EXPECT_EQ(flag, o.flag);
    EXPECT_EQ(tiny, o.tiny);
    EXPECT_EQ(port, o.port);
    EXPECT_EQ(big, o.big);
    EXPECT_EQ(count, o.count);
    EXPECT_EQ(ratio, o.ratio);
    EXPECT_EQ(precise, o.precise);
    EXPECT_EQ(name, o.name);
    EXPECT_EQ(id, o.id);
    EXPECT_EQ(position, o.position);
    EXPECT_EQ(colour, o.colour);
    EXPECT_EQ(cell, o.cell);
    EXPECT_EQ(basis, o.basis);
    EXPECT_EQ(rotation, o.rotation);
    EXPECT_EQ(file, o.file);
    EXPECT_EQ(raw, o.raw);
    EXPECT_EQ(pod, o.pod);
    EXPECT_EQ(tags, o.tags);
    EXPECT_EQ(pair, o.pair);
    EXPECT_EQ(offset, o.offset);
    EXPECT_EQ(absent, o.absent);
    EXPECT_EQ(sent_at, o.sent_at);
    EXPECT_EQ(span.start, o.span.start);
    EXPECT_EQ(span.end, o.span.end);
    EXPECT_EQ(cell_value.get(), o.cell_value.get());
    EXPECT_EQ(*shared_a->lock(), *o.shared_a->lock());
    // Addresses differ between the written and the read object, so what is compared is whether the
    // two members point to one value.
    EXPECT_EQ(shared_a == shared_b, o.shared_a == o.shared_b);
  }
};

// Several values break under a careless encoding: big needs more than 32 bits, ratio and precise
// need enough digits to come back bit for bit, and name has quotes, line breaks, tabs and
// backslashes that text must escape.
Everything sample() {
  Everything e;
  e.flag = true;
  e.tiny = -7;
  e.port = 27015;
  e.big = -1234567890123ll;
  e.count = 42;
  e.ratio = 0.1f;
  e.precise = 1.0 / 3.0;
  e.name = "quote \" newline \n backslash \\ tab \t done \\\"";
  e.id = Uuid::new_v4();
  e.position = {1.0f, -2.5f, 1e-7f};
  e.colour = {0.1, 0.2, 0.3, 1e300};
  e.cell = {-5, 6};
  e.basis = glm::mat3(glm::vec3(1, 2, 3), glm::vec3(4, 5, 6), glm::vec3(7, 8, 9));
  // Already of unit length, 4 x 0.25 = 1, so a reader that normalises leaves it as it is and the
  // exact comparison holds.
  e.rotation = glm::quat(0.5f, 0.5f, 0.5f, 0.5f);
  e.file = "maps/de_dust/level.glb";
  e.raw = {0, 1, 2, 253, 254, 255};
  e.pod = {1.5f, -0.0f};
  e.tags = {"a", "", "ccc"};
  e.pair = {1, 2};
  e.offset = glm::vec2(3, 4);
  e.absent = std::nullopt;
  e.sent_at = {{"x", 0.5f}, {"y", 1e20f}};
  e.span = {-1, 10};
  e.cell_value.set(99);
  e.shared_a = std::make_shared<Locked<u32>>(5u);
  // Same pointer, not an equal copy; the read must rebuild that sharing.
  e.shared_b = e.shared_a;
  return e;
}

TEST(VisitorRoundTripTest, MixedTreeThroughBothEncodings) {
  Everything original = sample();
  Visitor writer;
  ASSERT_TRUE(torvu::visit("Everything", original, writer));
  const std::string text = writer.save_ascii_to_string();
  const std::vector<u8> binary = writer.save_binary_to_vec().value();

  Visitor from_text = Visitor::load_from_memory(text).value();
  Visitor from_binary = Visitor::load_from_memory(std::span<const u8>(binary)).value();
  // Text keeps the tree exactly; binary twice restores the children's order.
  EXPECT_EQ(from_text.save_ascii_to_string(), text);
  Visitor twice = Visitor::load_from_memory(std::span<const u8>(from_binary.save_binary_to_vec().value())).value();
  EXPECT_EQ(twice.save_ascii_to_string(), text);
  // Converting binary to text and back loses nothing either.
  Visitor converted = Visitor::load_from_memory(from_binary.save_ascii_to_string()).value();
  EXPECT_EQ(converted.save_binary_to_vec().value(), from_binary.save_binary_to_vec().value());

  // Regions and fields are looked up by name, so a reader whose children come in another order
  // still yields equal values. read starts from defaults in each round, so nothing carries over
  // from the previous reader.
  for (Visitor* reader : {&from_text, &from_binary, &converted}) {
    Everything read;
    ASSERT_TRUE(torvu::visit("Everything", read, *reader));
    read.expect_same(original);
    EXPECT_EQ(read.shared_a, read.shared_b);
  }
}

TEST(VisitorRoundTripTest, FailedVisitsAreLoggedThroughVerify) {
  // Must exist before verify runs, so that the message reaches it.
  const auto log = Log::add_listener();
  Visitor reader = Visitor::load_from_memory(std::string_view("QXTN:0;\n__ROOT__[]{}")).value();
  u32 health = 0;
  Log::verify(torvu::visit("Health", health, reader));
  const auto message = log->try_recv();
  ASSERT_TRUE(message);
  EXPECT_EQ(message->level, LogLevel::Error);
  EXPECT_EQ(message->text, "Operation failed! Reason: field does not exist: __ROOT__ > Health\n");
}

}  // namespace visitor_load_save_test
}  // namespace torvu
