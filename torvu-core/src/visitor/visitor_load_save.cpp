/*
 * Turns a byte buffer into a Visitor tree, and a tree back into text or bytes. Loading picks the
 * format from the first four bytes, reads the version from the header, then lets that format's
 * reader fill the visitor's nodes; the root handle is set once the whole tree has been read.
 * Saving writes the header and then the tree from the root. Errors travel back as values, except
 * in save_ascii_to_string, which panics.
 */
#include <fmt/format.h>

#include "torvu-core/panic.hpp"

#include "torvu-core/visitor/ascii_format.hpp"
#include "torvu-core/visitor/binary_format.hpp"
#include "torvu-core/visitor/visitor.hpp"
#include "torvu-core/visitor/visitor_node.hpp"

namespace torvu {

VisitorFormat Visitor::detect_format(std::span<const u8> bytes) {
  // The view below takes four bytes without a check of its own, so shorter input, an empty buffer
  // included, has to leave here.
  if (bytes.size() < 4) return VisitorFormat::Unknown;
  const std::string_view magic(reinterpret_cast<const char*>(bytes.data()), 4);
  if (magic == kBinaryMagic) return VisitorFormat::Binary;
  if (magic == kAsciiMagic) return VisitorFormat::Ascii;
  return VisitorFormat::Unknown;
}

std::expected<Visitor, VisitError> Visitor::load_from_memory(std::string_view bytes) {
  return load_from_memory(std::span<const u8>(reinterpret_cast<const u8*>(bytes.data()), bytes.size()));
}

std::expected<Visitor, VisitError> Visitor::load_from_memory(std::span<const u8> bytes) {
  const bool large = bytes.size() >= kLargeObjectTreeFileBytes;
  switch (detect_format(bytes)) {
    case VisitorFormat::Unknown:
      return std::unexpected(VisitError::not_supported_format());
    case VisitorFormat::Binary: {
      BinaryReader reader(bytes);
      // The reader starts again at byte 0, so the magic that detect_format compared must be
      // consumed before the version can be read.
      u8 magic[4];
      if (auto r = reader.read_exact(magic); !r) return std::unexpected(std::move(r).error());
      auto version = reader.read_u32();
      if (!version) return std::unexpected(std::move(version).error());
      Visitor visitor(ReadingTag{}, *version);
      if (large) visitor.nodes_.expect_many();
      auto root = reader.read_node(visitor);
      if (!root) return std::unexpected(std::move(root).error());
      visitor.set_root_node(*root);
      visitor.nodes_.trim();
      return visitor;
    }
    case VisitorFormat::Ascii: {
      ByteReader reader(bytes);
      for (const char expected : kAsciiMagic) {
        auto byte = reader.take();
        if (!byte) return std::unexpected(std::move(byte).error());
        if (*byte != static_cast<u8>(expected)) return std::unexpected(VisitError::not_supported_format());
      }
      // Whatever stands between the magic and the first colon is skipped.
      for (;;) {
        auto byte = reader.take();
        if (!byte) return std::unexpected(std::move(byte).error());
        if (*byte == ':') break;
      }
      // For "QXTN:0;" the loop above stops after the colon, and this reads the digits up to the
      // semicolon, giving version 0.
      auto version = reader.read_num_until<u32>(';');
      if (!version) return std::unexpected(std::move(version).error());
      Visitor visitor(ReadingTag{}, *version);
      if (large) visitor.nodes_.expect_many();
      auto root = AsciiReader::read_node(reader, visitor);
      if (!root) return std::unexpected(std::move(root).error());
      visitor.set_root_node(*root);
      visitor.nodes_.trim();
      return visitor;
    }
  }
  return std::unexpected(VisitError::not_supported_format());
}

std::expected<std::string, VisitError> Visitor::try_save_ascii_to_string() const {
  std::string out = fmt::format("{}:{};\n", kAsciiMagic, version_);
  TORVU_VISIT_TRY(AsciiWriter::write_node(*this, node(root_node_), 0, out));
  return out;
}

// A tree the text encoding refuses, such as one nested too deep, ends in a panic here; callers
// that must survive it use try_save_ascii_to_string.
std::string Visitor::save_ascii_to_string() const {
  auto out = try_save_ascii_to_string();
  if (!out) panic(out.error().to_string());
  return std::move(*out);
}

std::expected<std::vector<u8>, VisitError> Visitor::save_binary_to_vec() const {
  std::vector<u8> out;
  TORVU_VISIT_TRY(BinaryWriter::write(*this, out));
  return out;
}

}  // namespace torvu
