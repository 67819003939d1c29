/*
 * Saves a filesystem path as a region holding a "Length" field and a "Data" blob of UTF-8 text,
 * and reads it back.
 */
#include "torvu-core/visitor/visit_path.hpp"

#include <algorithm>

#include "torvu-core/visitor/visit_blob.hpp"
#include "visitor/visit_text.hpp"

namespace torvu {

VisitResult VisitTraits<std::filesystem::path>::visit(std::string_view name, std::filesystem::path& value,
                                                      Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());

  std::vector<u8> bytes;
  u32 length = 0;
  if (!visitor.is_reading()) {
    std::string portable = visit_text::utf8_lossy(value.native());
    // One separator is saved whatever the platform, so a\b and a/b both become a/b.
    std::replace(portable.begin(), portable.end(), '\\', '/');
    bytes.assign(portable.begin(), portable.end());
    length = static_cast<u32>(bytes.size());
  }
  TORVU_VISIT_TRY(torvu::visit("Length", length, visitor));
  BinaryBlob<u8> blob(bytes);
  TORVU_VISIT_TRY(torvu::visit("Data", blob, visitor));
  if (visitor.is_reading()) {
    std::string text(bytes.begin(), bytes.end());
    // The check comes before the assignment, so value keeps its old path when the bytes are not
    // UTF-8.
    if (!visit_text::is_valid_utf8(text)) return std::unexpected(VisitError::invalid_name());
    value = std::filesystem::path(std::move(text));
  }
  return {};
}

}  // namespace torvu
