/*
 * Tests how styles are merged, looked up and read back. A style holds named entries and may point
 * to a parent style resource; merging walks that chain, with the style's own entries winning over
 * inherited ones. The awkward inputs are covered too: parents still loading, chains that loop, and
 * saved entries that are unsorted or repeated. Several tests open a log listener before they act,
 * because the warnings are part of what they check.
 */
#include "torvu-ui/style.hpp"

#include <gtest/gtest.h>

#include "torvu-core/log.hpp"
#include "ui_test_support.hpp"

namespace torvu {
namespace {

// Wraps a style in a resource that is already loaded, under a fresh UUID, so that it can serve as
// a parent at once.
StyleResource resource_of(Style style) { return StyleResource::new_ok(Uuid::new_v4(), ResourceKind::Embedded, std::move(style)); }

// Empties the listener and returns the messages above or below Info alike, so a second call sees
// only what was logged since.
std::vector<std::string> warnings(LogReceiver& log) {
  std::vector<std::string> out;
  while (auto m = log.try_recv()) {
    if (m->level != LogLevel::Info) out.push_back(m->text);
  }
  return out;
}

TEST(Style, OwnEntriesLieOverTheParentChain) {
  StyleResource base = resource_of(Style().with("A", 1.0f).with("B", 2.0f));
  Style child = Style().with("B", 3.0f);
  child.parent = base;
  const Style all = child.all_properties();
  EXPECT_EQ(*all.find(ImmutableString("A"))->get<f32>(), 1.0f);
  EXPECT_EQ(*all.find(ImmutableString("B"))->get<f32>(), 3.0f);
  // A raw lookup covers the style's own entries and does not climb to the parent, unlike the
  // merged result above.
  EXPECT_FALSE(child.get_raw(ImmutableString("A")).has_value());

  // A pending parent counts as empty.
  Style orphan = Style().with("C", 4.0f);
  orphan.parent = StyleResource(UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::Embedded));
  EXPECT_EQ(orphan.all_properties().properties.size(), 1u);
}

TEST(Style, AStyleThatIsItsOwnAncestorIsWalkedOnce) {
  auto log = Log::add_listener();
  StyleResource a = resource_of(Style().with("A", 1.0f));
  StyleResource b = resource_of(Style().with("B", 2.0f));
  // Ties a and b into a ring, each the parent of the other.
  b.data_ref()->parent = a;
  a.data_ref()->parent = b;
  {
    // The caller holds a's lock while it asks: the walk must not wait for it.
    auto data = a.data_ref();
    // The style cannot tell which resource holds it, so the caller passes that identity. The walk
    // can then recognise a when b leads back to it, and stops with the entries of a and b.
    const Style all = data->all_properties(a.untyped.identity());
    EXPECT_EQ(all.properties.size(), 2u);
  }
  // A plain style whose chain loops back into itself.
  Style loose = Style().with("C", 3.0f);
  loose.parent = b;
  // The loose style adds C to the B and A of the ring, which makes three entries with neither of
  // the others counted twice.
  EXPECT_EQ(loose.all_properties().properties.size(), 3u);
  const auto lines = warnings(*log);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("its own ancestor"), std::string::npos);
  a.data_ref()->parent.reset();  // the two would otherwise keep each other alive
}

TEST(Style, EntriesReadOutOfOrderAreSortedAndTheLaterOfTwoWins) {
  auto log = Log::add_listener();
  Style written;
  // Out of key order and repeated, as a hand-edited file can hold them.
  written.properties = {StylePropertyContainer{ImmutableString("Z"), 1.0f},
                        StylePropertyContainer{ImmutableString("A"), 2.0f},
                        StylePropertyContainer{ImmutableString("Z"), 3.0f}};
  Visitor writer;
  ASSERT_TRUE(written.visit("Style", writer).has_value());
  Visitor reader = ui_test::reader_of(writer, false);
  Style read;
  ASSERT_TRUE(read.visit("Style", reader).has_value());
  // Three entries were written and two remain: the second Z replaces the first, so Z is 3 and not
  // 1.
  ASSERT_EQ(read.properties.size(), 2u);
  EXPECT_EQ(*read.find(ImmutableString("Z"))->get<f32>(), 3.0f);
  EXPECT_EQ(*read.find(ImmutableString("A"))->get<f32>(), 2.0f);
  // The order is that of the name's key, which need not be alphabetical.
  EXPECT_LT(read.properties[0].name.key(), read.properties[1].name.key());
  const auto lines = warnings(*log);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Style entry Z is listed twice; the later value is used.\n");
}

TEST(Style, LookupsBindTheNameEvenWhileTheStyleLoads) {
  auto log = Log::add_listener();
  const StyledProperty<f32> size = style_number(default_style().resource, "Global.Font.Size");
  EXPECT_EQ(size.get(), 14.0f);
  EXPECT_EQ(size.name.as_str(), "Global.Font.Size");
  // A name the loaded style lacks gives opaque white.
  EXPECT_EQ(style_brush(default_style().resource, "No.Such.Entry").get(), Brush::solid(Color(255, 255, 255, 255)));

  StyleResource pending(UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::Embedded));
  const StyledProperty<f32> bound = style_number(pending, "Global.Font.Size");
  EXPECT_EQ(bound.name.as_str(), "Global.Font.Size");
  // Repeats the lookup on the same pending style to show that the warning does not come again. The
  // count below takes in everything logged since the start of the test, so the earlier lookups
  // have to be quiet as well.
  style_number(pending, "Global.Font.Size");
  EXPECT_EQ(warnings(*log).size(), 1u) << "said once per style";

  // The built-in styles differ where light and dark do.
  const Brush dark = style_brush_or_default(default_style().resource, "Global.Brush.Text");
  const Brush light = style_brush_or_default(light_style().resource, "Global.Brush.Text");
  EXPECT_EQ(dark, Brush::solid(Color(190, 190, 190, 255)));
  EXPECT_EQ(light, Brush::solid(Color(0, 0, 0, 255)));
}

}  // namespace
}  // namespace torvu
