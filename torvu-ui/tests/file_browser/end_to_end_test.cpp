// The file widgets driven as a person drives them, through the user interface's input path, in a
// child process whose home and working directory are a scratch home.
#include <gtest/gtest.h>

#include <cstdlib>

#include "file_browser_test_support.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/file_browser/field.hpp"
#include "torvu-ui/file_browser/selector.hpp"
#include "torvu-ui/messagebox.hpp"

namespace torvu {
namespace {

using namespace file_browser_test;

// Holds a user interface and the messages it has routed. Nothing empties seen, so a later check
// sees the messages of earlier steps too.
struct Driven {
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  std::vector<UiMessage> seen;

  // Each frame updates and then polls until the queue is empty, so messages queued while routing
  // are handled in the same frame. Polling is what routes a message; without it the widgets would
  // never get their requests.
  void frames(int n = 4) {
    for (int i = 0; i < n; ++i) {
      ui.update(ui.screen_size, 0.016f);
      while (auto message = ui.poll_message()) seen.push_back(std::move(*message));
    }
  }
  // Needs at least one frame after the widget was linked or shown, because the point to hit comes
  // from its laid-out screen bounds. The move, the press and the release get frames of their own,
  // as from a real pointer, and the three frames at the end let the widgets' follow-up messages
  // settle.
  void click(Handle<UiNode> h) {
    const Rect<f32> r = ui.node(h).widget().screen_bounds();
    ui.process_os_event(UiInputEvent::CursorMoved{r.position + r.size * 0.5f});
    frames(1);
    ui.process_os_event(UiInputEvent::MouseInput{MouseButton::left(), ButtonState::Pressed});
    frames(1);
    ui.process_os_event(UiInputEvent::MouseInput{MouseButton::left(), ButtonState::Released});
    frames(3);
  }
  // Looks through everything seen since construction, in routing order, and keeps the payloads of
  // type M for one widget and one direction. Comparing the whole result with a one-element list
  // therefore also proves that nothing was sent twice.
  template <class M>
  std::vector<std::string> texts_to(Handle<UiNode> destination, MessageDirection direction) const {
    std::vector<std::string> out;
    for (const UiMessage& m : seen) {
      if (m.destination() != destination || m.direction() != direction) continue;
      if (const M* payload = m.data<M>()) out.push_back(payload->debug());
    }
    return out;
  }
};

// Each failed step exits with its own code, so that the parent names it.
#define E2E_STEP(condition, code) \
  if (!(condition)) std::_Exit(code)

class EndToEnd : public FileScratch {};

TEST_F(EndToEnd, PickingAFileThroughTheFieldsSelector) {
  // The folder and the file are made before the child starts, so the parent's paths hold in both
  // processes.
  const std::filesystem::path home = folder("home");
  const std::filesystem::path file = touch("home/notes.txt");
  // HOME and the working directory change in the child alone. The handles browser and ok are
  // copied out first, because clicking ok removes the selector that s points to. Exit 5 means that
  // picking the file left ok disabled, 6 that the selector outlived the click, and 8 that the
  // field did not report the path exactly once.
  EXPECT_EXIT(
      {
        ::setenv("HOME", home.c_str(), 1);
        E2E_STEP(::chdir(home.c_str()) == 0, 2);
        Driven d;
        const Handle<UiNode> field = FileSelectorFieldBuilder(WidgetBuilder().with_width(300.0f).with_height(24.0f))
                                         .with_path(home)
                                         .build(BuildContext(d.ui));
        (void)d.ui.link_nodes(field, d.ui.root_canvas);
        d.frames();
        d.click(d.ui.try_get_of<FileSelectorField>(field)->select);
        const Handle<UiNode> selector = d.ui.try_get_of<FileSelectorField>(field)->file_selector;
        const FileSelector* s = d.ui.try_get_of<FileSelector>(selector);
        E2E_STEP(s != nullptr, 3);
        const Handle<UiNode> browser = s->browser;
        const Handle<UiNode> ok = s->ok;
        const Handle<UiNode> item = find_tree_item(d.ui.try_get_of<FileBrowser>(browser)->tree_root, file, d.ui);
        E2E_STEP(item.is_some(), 4);
        d.click(item);
        E2E_STEP(d.ui.node(ok).widget().is_enabled(), 5);
        d.click(ok);
        E2E_STEP(d.ui.try_get(selector) == nullptr, 6);
        E2E_STEP(d.ui.try_get_of<FileSelectorField>(field)->path == file, 7);
        const std::vector<std::string> reports =
            d.texts_to<FileSelectorFieldMessage>(field, MessageDirection::FromWidget);
        E2E_STEP(reports == std::vector<std::string>{"Path(" + debug_text::quoted(file.string()) + ")"}, 8);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(EndToEnd, SavingOverAFileAsksAndYesCommits) {
  const std::filesystem::path home = folder("home");
  // The file has to exist, since that is what makes ok ask before it commits.
  const std::filesystem::path file = touch("home/existing.txt");
  // The window is built closed and opened by a message. Exit 5 checks that no commit was sent
  // while the question was still open; exit 7 then wants exactly one, for the existing file.
  // Unlike the selector a field opens, this one stays in the interface after the commit and is
  // merely hidden, which exit 8 checks.
  EXPECT_EXIT(
      {
        ::setenv("HOME", home.c_str(), 1);
        E2E_STEP(::chdir(home.c_str()) == 0, 2);
        Driven d;
        const Handle<UiNode> selector =
            FileSelectorBuilder(WindowBuilder(WidgetBuilder().with_width(400.0f).with_height(450.0f)).open(false))
                .with_mode(FileSelectorMode::Save{"existing.txt"})
                .with_path(home)
                .with_root(home)
                .build(BuildContext(d.ui));
        d.ui.send(selector, WindowMessage(WindowMessage::Open{WindowAlignment::center(), true, true}));
        d.frames();
        d.click(d.ui.try_get_of<FileSelector>(selector)->ok);
        const Handle<UiNode> box = d.ui.try_get_of<FileSelector>(selector)->overwrite_message_box.get();
        const MessageBox* question = d.ui.try_get_of<MessageBox>(box);
        E2E_STEP(question != nullptr, 3);
        E2E_STEP(editors_test::shown_text(d.ui, question->window.title) == "Confirm Action", 4);
        E2E_STEP(d.texts_to<FileSelectorMessage>(selector, MessageDirection::ToWidget).empty(), 5);
        d.click(question->ok_yes.get());
        E2E_STEP(d.ui.try_get(box) == nullptr, 6);
        const std::vector<std::string> requests = d.texts_to<FileSelectorMessage>(selector, MessageDirection::ToWidget);
        E2E_STEP(requests == std::vector<std::string>{"Commit(" + debug_text::quoted(file.string()) + ")"}, 7);
        E2E_STEP(!d.ui.node(selector).widget().visibility.get(), 8);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

#undef E2E_STEP

}  // namespace
}  // namespace torvu
