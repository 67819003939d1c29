/*
 * Turns small files into test resources, with each loader announcing its extensions and the UUID
 * of the data it makes. load() passes its arguments by value to a static coroutine, which awaits
 * the file, checks the content and returns either the data or a load error. The link loader goes
 * one step further and asks the manager for another resource, so its own load finishes after that
 * one.
 */
#pragma once

// Loaders of the tests: text files (".txt"), numbers (".num") and links (".link": a file that
// names a text resource, which the loader requests and awaits before it finishes).
#include <atomic>
#include <charconv>
#include <string>

#include "test_data.hpp"
#include "torvu-resource/loader.hpp"
#include "torvu-resource/manager.hpp"

namespace torvu::resource_testing {

inline std::string text_of(const std::vector<u8>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Content starting with "fail" is refused as bad content.
class TextLoader final : public ResourceLoader {
 public:
  static constexpr std::string_view kExtensions[] = {"txt"};

  // A test can pass in its own counter and keep a share of it, which lets it read the count while
  // the loader is owned elsewhere. Without one, the loader makes a private counter.
  explicit TextLoader(std::shared_ptr<std::atomic<int>> loads = std::make_shared<std::atomic<int>>(0))
      : loads_(std::move(loads)) {}

  std::span<const std::string_view> extensions() const override { return kExtensions; }
  Uuid data_type_uuid() const override { return TextData::kTypeUuid; }
  Task<LoadResult> load(std::filesystem::path path, SharedResourceIo io) const override {
    return load_text(std::move(path), std::move(io), loads_);
  }

 private:
  // A static function with parameters by value puts everything the load needs into the coroutine
  // frame, so a suspended load does not reach back into the loader object.
  static Task<LoadResult> load_text(std::filesystem::path path, SharedResourceIo io,
                                    std::shared_ptr<std::atomic<int>> loads) {
    // The count goes up before the file is read, so loads that end in an error are counted as
    // well.
    loads->fetch_add(1);
    auto bytes = co_await io->load_file(path);
    if (!bytes) co_return std::unexpected(LoadError::from(bytes.error()));
    std::string text = text_of(*bytes);
    // A file "fail.txt" is not refused for its name; the check looks at the first four characters
    // of the content.
    if (text.starts_with("fail")) co_return std::unexpected(LoadError("bad content"));
    co_return std::make_unique<TextData>(std::move(text));
  }

  std::shared_ptr<std::atomic<int>> loads_;
};

class NumberLoader final : public ResourceLoader {
 public:
  static constexpr std::string_view kExtensions[] = {"num", "number"};

  std::span<const std::string_view> extensions() const override { return kExtensions; }
  Uuid data_type_uuid() const override { return NumberData::kTypeUuid; }
  Task<LoadResult> load(std::filesystem::path path, SharedResourceIo io) const override {
    return load_number(std::move(path), std::move(io));
  }

 private:
  static Task<LoadResult> load_number(std::filesystem::path path, SharedResourceIo io) {
    auto bytes = co_await io->load_file(path);
    if (!bytes) co_return std::unexpected(LoadError::from(bytes.error()));
    const std::string text = text_of(*bytes);
    u32 value = 0;
    // Parsing stops at the first character that is not a digit, so "12" followed by a line break
    // gives 12. Empty text, a leading space or sign, and a value too large for 32 bits all set an
    // error code and end as "not a number".
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    if (parsed.ec != std::errc()) co_return std::unexpected(LoadError("not a number"));
    co_return std::make_unique<NumberData>(value);
  }
};

class LinkLoader final : public ResourceLoader {
 public:
  static constexpr std::string_view kExtensions[] = {"link"};

  // Holding the manager weakly means the loader does not keep it alive.
  explicit LinkLoader(WeakResourceManager manager) : manager_(std::move(manager)) {}

  std::span<const std::string_view> extensions() const override { return kExtensions; }
  Uuid data_type_uuid() const override { return TextData::kTypeUuid; }
  Task<LoadResult> load(std::filesystem::path path, SharedResourceIo io) const override {
    return load_link(std::move(path), std::move(io), manager_);
  }

 private:
  static Task<LoadResult> load_link(std::filesystem::path path, SharedResourceIo io, WeakResourceManager weak) {
    auto bytes = co_await io->load_file(path);
    if (!bytes) co_return std::unexpected(LoadError::from(bytes.error()));
    // The manager may have gone away while the file was being read, so it is looked up after that
    // wait and not before.
    auto manager = weak.upgrade();
    if (!manager) co_return std::unexpected(LoadError("the manager is gone"));
    // The whole content is taken as the path, with no trimming, so a line break at the end of the
    // file would become part of it.
    const Resource<TextData> target = manager->request<TextData>(text_of(*bytes));
    // The strong reference is dropped before the next wait. Kept across it, a suspended load would
    // hold the manager alive for as long as the target takes.
    manager.reset();
    auto loaded = co_await target.wait();
    // The target's error is passed on as it is, so the link fails for the same reason as the text
    // it names.
    if (!loaded) co_return std::unexpected(loaded.error());
    // The prefix tells a linked result from a direct one: a target text "abc" gives "linked:abc",
    // in data of its own.
    co_return std::make_unique<TextData>("linked:" + loaded->data_ref()->text);
  }

  WeakResourceManager manager_;
};

}  // namespace torvu::resource_testing
