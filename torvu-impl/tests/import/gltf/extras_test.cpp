/*
 * Checks that read_target_names takes morph target names from a JSON extras text, tells absent
 * names from unusable ones and reports malformed JSON as an error.
 */
#include "torvu-impl/import/gltf/extras.hpp"

#include <gtest/gtest.h>

namespace gltf_extras_test {

using namespace torvu;
using namespace torvu::gltf;

TEST(GltfExtras, TargetNames) {
  struct Case {
    const char* extras;
    std::vector<std::string> names;
    bool unusable;
  };
  const Case cases[] = {
      {R"({"targetNames": ["smile", "blink"]})", {"smile", "blink"}, false},
      {R"({"targetNames": []})", {}, false},
      {R"({"other": 1})", {}, false},
      {R"("just text")", {}, false},
      {R"([1, 2])", {}, false},
      {R"({"targetNames": "smile"})", {}, true},
      {R"({"targetNames": ["smile", 3]})", {}, true},
  };
  for (const Case& c : cases) {
    const auto names = read_target_names(c.extras);
    ASSERT_TRUE(names) << c.extras;
    EXPECT_EQ(names->names, c.names) << c.extras;
    // Set only when targetNames exists but is not a list of strings; a single 3 discards "smile"
    // too.
    EXPECT_EQ(names->unusable, c.unusable) << c.extras;
  }
  const auto broken = read_target_names("{\n\"targetNames\": [}");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().line, 2u);
  EXPECT_EQ(broken.error().column, 17u);
  EXPECT_FALSE(read_target_names(std::string(200, '[')));
}

}  // namespace gltf_extras_test
