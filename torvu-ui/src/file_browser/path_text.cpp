#include "torvu-ui/file_browser/path_text.hpp"

#include <string_view>

#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/utf8.hpp"

namespace torvu {

namespace path_text_cpp {

// Walks the components of a path's text: the root ("/") when there is one, then each non-empty
// part but a "." that is not the first component.
class ComponentCursor {
 public:
  explicit ComponentCursor(std::string_view text) : text_(text) {}

  // The next component, or false at the end.
  bool next(std::string_view& out) {
    if (at_ == 0 && !text_.empty() && text_.front() == '/') {
      at_ = 1;
      first_ = false;
      out = text_.substr(0, 1);
      return true;
    }
    while (at_ < text_.size()) {
      const std::size_t end = std::min(text_.find('/', at_), text_.size());
      const std::string_view part = text_.substr(at_, end - at_);
      at_ = end + 1;
      if (part.empty() || (part == "." && !first_)) continue;
      first_ = false;
      out = part;
      return true;
    }
    return false;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  bool first_ = true;
};

}  // namespace path_text_cpp

std::string path_text(const std::filesystem::path& path) { return utf8::to_lossy(path.native()); }

bool same_path_components(const std::filesystem::path& a, const std::filesystem::path& b) {
  path_text_cpp::ComponentCursor left(a.native());
  path_text_cpp::ComponentCursor right(b.native());
  for (;;) {
    std::string_view x;
    std::string_view y;
    const bool more_left = left.next(x);
    const bool more_right = right.next(y);
    if (more_left != more_right) return false;
    if (!more_left) return true;
    if (x != y) return false;
  }
}

std::string quoted_path_text(const std::filesystem::path& path) { return debug_text::quoted(path_text(path)); }

}  // namespace torvu
