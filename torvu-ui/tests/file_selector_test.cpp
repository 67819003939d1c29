#include "torvu-ui/file_selector.hpp"

#include <gtest/gtest.h>

#include "editors_test_support.hpp"
#include "torvu-ui/button.hpp"

namespace torvu {
namespace {

TEST(FileSelector, ShowsRequestedPathsAndReportsTheChoiceOrTheCancel) {
  UserInterface ui(glm::vec2(800.0f, 600.0f));
  const PathFilter filter{true, {FileType{"Sounds", "ogg"}, FileType{"Waves", "wav"}}};
  const Handle<UiNode> h = FileSelectorBuilder(WindowBuilder(WidgetBuilder()).with_title(WindowTitle::text("Pick")))
                               .with_filter(filter)
                               .build(BuildContext(ui));
  ui_test::drain(ui);
  const FileSelector& s = *ui.try_get_of<FileSelector>(h);
  EXPECT_EQ(s.filter, filter);
  ui.send(h, FileSelectorMessage(FileSelectorMessage::Path{"data/sounds"}));
  ui_test::drain(ui);
  EXPECT_EQ(editors_test::shown_text(ui, s.path_field), "data/sounds");
  ui.post(s.ok, ButtonMessage(ButtonMessage::Click{}));
  EXPECT_EQ(controls_test::drain_of<FileSelectorMessage>(ui), std::vector<std::string>{"From Commit(\"data/sounds\")"});

  ui.send(h, WindowMessage(WindowMessage::Open{}));
  ui.post(s.cancel, ButtonMessage(ButtonMessage::Click{}));
  EXPECT_EQ(controls_test::drain_of<FileSelectorMessage>(ui), std::vector<std::string>{"From Cancel"});
  EXPECT_FALSE(ui.node(h).widget().visibility.get());

  PathFilter read_filter;
  Visitor writer;
  PathFilter source = filter;
  ASSERT_TRUE(source.visit("Filter", writer).has_value());
  Visitor reader = ui_test::reader_of(writer, false);
  ASSERT_TRUE(read_filter.visit("Filter", reader).has_value());
  EXPECT_EQ(read_filter, filter);
}

}  // namespace
}  // namespace torvu
