#include "torvu-core/variable/value_equality.hpp"

#include <glm/gtc/quaternion.hpp>

namespace torvu {

namespace value_equality_detail {
namespace {

// Walks the components of a path text: a leading "/" is one component, a leading "." another;
// empty components (repeated or trailing separators) and later "." components are skipped.
class PathComponents {
 public:
  explicit PathComponents(std::string_view text) : text_(text) {}

  // The next component, or false at the end.
  bool next(std::string_view& component) {
    if (at_ == 0 && !text_.empty()) {
      if (text_.front() == '/') {
        at_ = 1;
        component = text_.substr(0, 1);
        return true;
      }
      if (text_ == "." || text_.starts_with("./")) {
        at_ = 1;
        component = text_.substr(0, 1);
        return true;
      }
    }
    while (at_ < text_.size()) {
      const std::size_t end = std::min(text_.find('/', at_), text_.size());
      const std::string_view part = text_.substr(at_, end - at_);
      at_ = end + 1;
      if (part.empty() || part == ".") continue;
      component = part;
      return true;
    }
    return false;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

bool path_texts_equal(std::string_view a, std::string_view b) {
  PathComponents left(a);
  PathComponents right(b);
  std::string_view l;
  std::string_view r;
  while (true) {
    const bool has_left = left.next(l);
    const bool has_right = right.next(r);
    if (has_left != has_right) return false;
    if (!has_left) return true;
    if (l != r) return false;
  }
}

}  // namespace value_equality_detail

bool ValueEquality<glm::quat>::equal(const glm::quat& a, const glm::quat& b) {
  const bool same = a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
  const bool negated = a.x == -b.x && a.y == -b.y && a.z == -b.z && a.w == -b.w;
  return same || negated;
}

}  // namespace torvu
