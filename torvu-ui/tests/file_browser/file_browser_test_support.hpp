#pragma once

// What the file widget tests share: a scratch folder of real files as the working directory,
// fakes of the disks and user folders, a platform with or without the real watcher, and a user
// interface pumped a bounded number of rounds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "editors_test_support.hpp"
#include "torvu-ui/file_browser/fs_tree.hpp"
#include "torvu-ui/file_browser/mod.hpp"
#include "torvu-ui/file_browser/path_text.hpp"
#include "torvu-ui/file_browser/platform.hpp"
#include "torvu-ui/tree.hpp"
#include "torvu-ui/user_interface.hpp"
#include "ui_scratch_folder.hpp"
#include "ui_test_support.hpp"

namespace torvu::file_browser_test {

class FakeDisks final : public DisksProvider {
 public:
  explicit FakeDisks(std::vector<Disk> disks) : disks_(std::move(disks)) {}
  std::vector<Disk> disks() const override { return disks_; }

 private:
  std::vector<Disk> disks_;
};

class FakeUserFolders final : public UserFolders {
 public:
  explicit FakeUserFolders(std::optional<StandardFolders> folders) : folders_(std::move(folders)) {}
  std::optional<StandardFolders> folders() const override { return folders_; }

 private:
  std::optional<StandardFolders> folders_;
};

// Fake disks and folders; the real watcher only when asked (it starts a thread per browser).
inline std::shared_ptr<const FileBrowserPlatform> fake_platform(std::vector<Disk> disks = {},
                                                                std::optional<StandardFolders> folders = {},
                                                                bool real_watcher = false) {
  return std::make_shared<FileBrowserPlatform>(
      FileBrowserPlatform{real_watcher ? FsWatcherFactory(&make_system_fs_watcher) : FsWatcherFactory(),
                          std::make_shared<FakeUserFolders>(std::move(folders)),
                          std::make_shared<FakeDisks>(std::move(disks))});
}

// A scratch folder as the working directory; `at` names a path in it, canonical.
class FileScratch : public ui_test::UiScratchFolder {
 protected:
  void SetUp() override {
    UiScratchFolder::SetUp();
    std::filesystem::remove_all("data");
    base_ = std::filesystem::canonical(std::filesystem::current_path());
  }
  std::filesystem::path at(std::string_view relative) const {
    return relative.empty() ? base_ : base_ / std::string(relative);
  }
  std::filesystem::path touch(std::string_view relative, std::string_view text = "x") const {
    const std::filesystem::path p = at(relative);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
    return p;
  }
  std::filesystem::path folder(std::string_view relative) const {
    const std::filesystem::path p = at(relative);
    std::filesystem::create_directories(p);
    return p;
  }
  static bool is_root_user() { return ::geteuid() == 0; }

  std::filesystem::path base_;
};

// The warnings and errors logged while `f` runs, each without its line end.
template <class F>
std::vector<std::string> logged_lines(F&& f) {
  std::vector<std::string> lines = ui_test::problems_during(std::forward<F>(f));
  for (std::string& line : lines) {
    while (!line.empty() && line.back() == '\n') line.pop_back();
  }
  return lines;
}

// Routes everything queued, then runs `rounds` frames each followed by routing.
inline void pump(UserInterface& ui, int rounds = 2) {
  while (ui.poll_message()) {
  }
  for (int round = 0; round < rounds; ++round) {
    ui.update(ui.screen_size, 0.0f);
    while (ui.poll_message()) {
    }
  }
}

// The text an item shows (its content grid's text).
inline std::string item_name(const UserInterface& ui, Handle<UiNode> item) {
  const Tree* tree = ui.try_get_of<Tree>(item);
  if (tree == nullptr) return "<not an item>";
  for (const Handle<UiNode> child : ui.node(tree->content).children()) {
    if (const Text* t = ui.try_get_of<Text>(child)) return t->formatted_text.text_string();
  }
  return "<no text>";
}

inline std::vector<std::string> item_names(const UserInterface& ui, const std::vector<Handle<UiNode>>& items) {
  std::vector<std::string> out;
  for (const Handle<UiNode> h : items) out.push_back(item_name(ui, h));
  return out;
}

// The top-level items of the browser's tree, by their text.
inline std::vector<std::string> top_names(const UserInterface& ui, Handle<UiNode> browser) {
  const FileBrowser* b = ui.try_get_of<FileBrowser>(browser);
  const TreeRoot* root = b != nullptr ? ui.try_get_of<TreeRoot>(b->tree_root) : nullptr;
  return root != nullptr ? item_names(ui, root->items) : std::vector<std::string>{};
}

// The reports of type M posted since the last call, as their debug texts.
template <class M>
std::vector<std::string> reports_of(UserInterface& ui, Handle<UiNode> from) {
  std::vector<std::string> out;
  while (auto message = ui.poll_message()) {
    if (message->direction() != MessageDirection::FromWidget || message->destination() != from) continue;
    if (const M* m = message->data<M>()) out.push_back(m->debug());
  }
  return out;
}

}  // namespace torvu::file_browser_test
