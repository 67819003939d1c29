/*
 * Drives the resource manager on real files in a scratch folder, from request and background load
 * to reload, expiry and shutdown. A request turns a path into a shared handle, lists it in the
 * manager's state and starts a task on the pool; the tests then wait on the handle, read its
 * state, and compare log lines and subscriber events. A handle wakes its waiters before the Loaded
 * event goes out, so waiting on it is not enough where events matter. Requests fail until the
 * registry is marked loaded, which the main fixture does during setup.
 */
#include "torvu-resource/manager.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <thread>

#include "resource_test_support.hpp"
#include "test_loaders.hpp"
#include "torvu-core/log.hpp"
#include "torvu-resource/fs_resource_io.hpp"

namespace torvu {
namespace {

using namespace resource_testing;
using namespace std::chrono_literals;

// Everything the log said since the listener was made.
class LogCapture {
 public:
  LogCapture() : receiver_(Log::add_listener()) {}
  // New messages are appended to the ones already taken, because reading the receiver consumes
  // them; repeated calls therefore return a growing history. One trailing newline is cut so that
  // expected texts can be written without it.
  std::vector<std::pair<LogLevel, std::string>> lines() {
    while (auto message = receiver_->try_recv()) {
      std::string text = message->text;
      if (!text.empty() && text.back() == '\n') text.pop_back();
      lines_.emplace_back(message->level, std::move(text));
    }
    return lines_;
  }
  // Drains the receiver anew on a call, so it can be polled while a background task is still
  // logging. The text must match in full.
  bool has(LogLevel level, const std::string& text) {
    for (const auto& [l, t] : lines()) {
      if (l == level && t == text) return true;
    }
    return false;
  }

 private:
  std::shared_ptr<LogReceiver> receiver_;
  std::vector<std::pair<LogLevel, std::string>> lines_;
};

template <class R>
auto wait_for(const R& handle) {
  return block_on(handle.wait());
}

class ResourceManagerTest : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    pool = std::make_shared<TaskPool>(2);
    manager.emplace(std::make_shared<FsResourceIo>(), pool);
    manager->add_loader<TextLoader>(text_loads);
    manager->add_loader<NumberLoader>();
    // The link loader is stored in the manager and gets a downgraded handle to it, so that the two
    // do not keep each other alive.
    manager->add_loader<LinkLoader>(manager->downgrade());
    mark_registry_loaded();
  }
  // Runs in the reverse order of setup: the manager and this share of the pool go before the
  // scratch folder they work in.
  void TearDown() override {
    manager.reset();
    pool.reset();
    ScratchDirTest::TearDown();
  }

  // Sets the loaded flag without reading a registry file. The guards returned by state() and
  // lock() are temporaries, so both locks end with the statement.
  void mark_registry_loaded() { manager->state()->resource_registry->lock()->status()->store(true); }
  usize listed() { return manager->state()->resources().size(); }
  std::optional<std::filesystem::path> registered_path(const Uuid& uuid) {
    return manager->state()->resource_registry->lock()->uuid_to_path(uuid);
  }
  // The manager owns the sending end from here on. Structured bindings are not moved implicitly on
  // return, so the receiver needs the explicit std::move.
  ResourceEventReceiver subscribe() {
    auto [sender, receiver] = resource_event_channel();
    manager->subscribe(std::move(sender));
    return std::move(receiver);
  }

  // The counter is shared with the text loader, so tests can tell a repeated load from a reused
  // handle.
  std::shared_ptr<std::atomic<int>> text_loads = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<TaskPool> pool;
  std::optional<ResourceManager> manager;
};

TEST(ResourceManagerNew, StartsEmpty) {
  auto pool = std::make_shared<TaskPool>(1);
  auto io = std::make_shared<FsResourceIo>();
  const ResourceManager manager(io, pool);
  auto state = manager.state();
  EXPECT_TRUE(state->loaders->lock()->is_empty());
  EXPECT_EQ(state->constructors_container.len(), 0u);
  EXPECT_TRUE(state->built_in_resources.is_empty());
  EXPECT_TRUE(state->resources().empty());
  EXPECT_EQ(state->resource_io, io);
  EXPECT_EQ(state->task_pool, pool);
  auto registry = state->resource_registry->lock();
  EXPECT_EQ(registry->path(), "data/resources.registry");
  EXPECT_EQ(registry->excluded_folders(), (std::set<std::filesystem::path>{"target", "build"}));
  EXPECT_FALSE(registry->is_loaded());
  EXPECT_TRUE(registry->paths().empty());
}

TEST(ResourceManagerNew, CopiesShareTheStateAndTwoManagersShareNothing) {
  auto pool = std::make_shared<TaskPool>(1);
  auto io = std::make_shared<FsResourceIo>();
  const ResourceManager a(io, pool);
  const ResourceManager copy = a;
  const ResourceManager b(io, pool);
  // The loader is added through the copy and then counted through `a`; `b` has the same IO and
  // pool but its own state, so it stays at zero and compares unequal.
  copy.add_loader<TextLoader>();
  EXPECT_EQ(a, copy);
  EXPECT_FALSE(a == b);
  EXPECT_EQ(a.state()->loaders->lock()->len(), 1u);
  EXPECT_EQ(b.state()->loaders->lock()->len(), 0u);
}

// Data that holds other resources, as a model holds the models it instances; `alive` goes with
// the last copy of the data.
struct LinkedData : ResourceDataOf<LinkedData> {
  static constexpr Uuid kTypeUuid = uuid_literal("5e1f0a2b-3c4d-4e5f-8a6b-7c8d9e0f1a2b");
  std::vector<UntypedResource> links;
  std::shared_ptr<int> alive;

  // Makes the links visible to the manager, which needs them to tell handles held by other
  // resources from handles held outside.
  void for_each_link(const std::function<void(const UntypedResource&)>& f) const override {
    for (const UntypedResource& link : links) f(link);
  }
  TORVU_REFLECT(LinkedData, "torvu_resource_test::LinkedData", "torvu-resource-test")
};

// Handles are reference counted, so a cycle would keep itself alive after the manager is gone.
// `alive` is copied into the data of each resource, so its use count falls back to 1, the test's
// own share, once that data has been freed.
TEST(ResourceManagerEnd, ResourcesThatOnlyHoldEachOtherGoWithTheManager) {
  struct Case {
    const char* name;
    std::vector<std::pair<usize, usize>> links;  // from, to
    bool held_from_outside;                      // the test keeps resource 0
  };
  const Case cases[] = {
      {"itself", {{0, 0}}, false},
      {"each other", {{0, 1}, {1, 0}}, false},
      {"a ring of three with a tail", {{0, 1}, {1, 2}, {2, 0}, {3, 0}}, false},
      {"each other, one held from outside", {{0, 1}, {1, 0}}, true},
      {"held by a resource held from outside", {{0, 1}, {1, 2}, {2, 1}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto alive = std::make_shared<int>(0);
    std::optional<UntypedResource> outside;
    {
      std::optional<ResourceManager> manager(std::in_place, std::make_shared<FsResourceIo>(),
                                             std::make_shared<TaskPool>(1));
      std::vector<UntypedResource> resources;
      usize count = 0;
      // The number of resources is the highest index used plus one: the ring with a tail uses
      // indices 0 to 3, so four are made.
      for (const auto& [from, to] : c.links) count = std::max({count, from + 1, to + 1});
      for (usize i = 0; i < count; ++i) {
        auto data = std::make_unique<LinkedData>();
        data->alive = alive;
        resources.push_back(UntypedResource::new_ok(Uuid::new_v4(), ResourceKind::External, std::move(data)));
        manager->state()->add_resource_and_notify(resources.back());
      }
      for (const auto& [from, to] : c.links) {
        // Links are added after the resources exist, since a cycle cannot be built in creation
        // order. The guard ends with the loop body, so one header is locked at a time.
        auto header = resources[from].lock();
        dynamic_cast<LinkedData&>(header->state.as_ok()->data.get()).links.push_back(resources[to]);
      }
      if (c.held_from_outside) outside = resources[0];
      // The test's own handles must go first; otherwise they would count as outside holders and
      // keep the data alive.
      resources.clear();
      manager.reset();
    }
    if (!c.held_from_outside) {
      EXPECT_EQ(alive.use_count(), 1) << "data left alive after the manager";
      continue;
    }
    // What is still reachable keeps its data and its links.
    EXPECT_TRUE(outside->is_ok());
    EXPECT_GT(alive.use_count(), 1);
    // Let the cycle go.
    std::vector<UntypedResource> reachable{*outside};
    outside.reset();
    for (usize i = 0; i < reachable.size(); ++i) {
      // Links are moved out under the lock and handled after it ends, so that handles are not
      // compared or dropped while a header is locked.
      std::vector<UntypedResource> links;
      {
        auto header = reachable[i].lock();
        if (auto* ok = header->state.as_ok()) links = std::move(dynamic_cast<LinkedData&>(ok->data.get()).links);
      }
      for (UntypedResource& link : links) {
        if (std::find(reachable.begin(), reachable.end(), link) == reachable.end()) reachable.push_back(std::move(link));
      }
      EXPECT_TRUE(reachable[i].is_ok());
    }
  }
}

TEST_F(ResourceManagerTest, LoadsInTheBackgroundAndTellsSubscribers) {
  write("data/note.txt", "hello");
  auto events = subscribe();
  LogCapture log;
  const Resource<TextData> note = manager->request<TextData>("data/note.txt");
  auto loaded = wait_for(note);
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  EXPECT_EQ(note.data_ref()->text, "hello");
  EXPECT_EQ(note.kind(), ResourceKind::External);

  auto added = events.recv_timeout(5s);
  ASSERT_TRUE(added);
  EXPECT_EQ(added->kind, ResourceEvent::Kind::Added);
  EXPECT_EQ(added->resource, note.untyped);
  auto done = events.recv_timeout(5s);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->kind, ResourceEvent::Kind::Loaded);
  EXPECT_EQ(done->resource, note.untyped);
  // Receiving the Loaded event also makes this check reliable, as the log line is written before
  // the event is sent.
  EXPECT_TRUE(log.has(LogLevel::Info, "Resource data/note.txt was loaded successfully!"));
}

TEST_F(ResourceManagerTest, SamePathTwiceGivesOneHandleAndOneLoad) {
  write("data/note.txt", "hello");
  const auto first = manager->request_untyped("data/note.txt");
  // The path is normalised before lookup, so "./data//note.txt" and "data/note.txt" share a
  // handle. The second request may arrive while the first load is pending, the third comes after
  // it has ended, and the load count stays at one.
  const auto second = manager->request_untyped("./data//note.txt");
  EXPECT_EQ(first, second);
  ASSERT_TRUE(wait_for(first));
  EXPECT_EQ(manager->request_untyped("data/note.txt"), first);
  EXPECT_EQ(text_loads->load(), 1);
  EXPECT_EQ(listed(), 1u);
}

// The loading task carries its path to the worker, short or long: the load reads the whole path,
// and its log line and a failed load's state give it back in full.
TEST_F(ResourceManagerTest, LoadsKeepTheWholePathWhateverItsLength) {
  // Adds 60-letter folders as long as a name of at least one letter still fits. For 192, two
  // folders give 127 characters and the name gets 61 letters; for 193, a third folder fits, giving
  // 188, and the name is the single letter n.
  const auto path_of_length = [](usize length) {
    std::string text = "data/";
    while (text.size() + 1 + 60 + 4 < length) text += std::string(60, 'd') + "/";
    text += std::string(length - text.size() - 4, 'n') + ".txt";
    return text;
  };
  for (const usize length : {20u, 191u, 192u, 193u, 194u, 400u}) {
    const std::string good = path_of_length(length);
    ASSERT_EQ(good.size(), length);
    std::string bad = good;
    // Replaces the last letter before ".txt", so the failing path has the same length as the good
    // one.
    bad.replace(bad.size() - 5, 1, "b");
    SCOPED_TRACE(good);
    write(good, "text " + std::to_string(length));
    write(bad, "fail here");
    auto events = subscribe();
    LogCapture log;
    const Resource<TextData> loaded = manager->request<TextData>(good);
    const auto failed = manager->request_untyped(bad);
    const auto result = wait_for(loaded);
    ASSERT_TRUE(result) << result.error().to_string();
    EXPECT_EQ(loaded.data_ref()->text, "text " + std::to_string(length));
    // The line is written before the load is announced.
    bool announced = false;
    // Skips other events, such as the Added ones and those of the failing path; the loop gives up
    // when five seconds pass without an event.
    while (auto event = events.recv_timeout(5s)) {
      if (event->kind == ResourceEvent::Kind::Loaded && event->resource == loaded.untyped) {
        announced = true;
        break;
      }
    }
    ASSERT_TRUE(announced);
    EXPECT_TRUE(log.has(LogLevel::Info, "Resource " + good + " was loaded successfully!"));
    ASSERT_FALSE(wait_for(failed));
    EXPECT_EQ(failed.lock()->state.as_load_error()->path, bad);
  }
}

TEST_F(ResourceManagerTest, NewPathIsRegisteredAndTheRegistryWritten) {
  write("data/note.txt", "x");
  LogCapture log;
  const auto note = manager->request_untyped("data/note.txt");
  const Uuid uuid = note.resource_uuid();
  EXPECT_EQ(registered_path(uuid), std::filesystem::path("data/note.txt"));
  EXPECT_TRUE(log.has(LogLevel::Info, "Registered: " + uuid.to_string() + " -> \"data/note.txt\""));
  // The file is written once the request has released the state.
  EXPECT_NE(read("data/resources.registry").find(uuid.to_string()), std::string::npos);

  // A registered path keeps its UUID.
  const Uuid known = uuid_literal("11111111-2222-4333-8444-555555555555");
  write("data/known.txt", "y");
  manager->state()->resource_registry->lock()->register_path(known, "data/known.txt");
  EXPECT_EQ(manager->request_untyped("data/known.txt").resource_uuid(), known);
}

TEST_F(ResourceManagerTest, RegistryIsWrittenWithoutTheStateLocked) {
  // An IO that, while the registry file is written, checks from another thread that the
  // manager's state can be taken.
  struct ProbeIo final : FsResourceIo {
    std::function<void()> on_write;
    Result<void> write_file_atomic_sync(const std::filesystem::path& path, std::span<const u8> bytes) const override {
      // The hook runs before the real write, at the moment when a lock still held by the caller
      // would show. An empty hook leaves an ordinary write.
      if (on_write) on_write();
      return FsResourceIo::write_file_atomic_sync(path, bytes);
    }
  };
  auto io = std::make_shared<ProbeIo>();
  const ResourceManager probed(io, pool);
  probed.add_loader<TextLoader>();
  probed.state()->resource_registry->lock()->status()->store(true);
  int writes = 0;
  bool state_was_free = true;
  io->on_write = [&] {
    ++writes;
    // Taking the state from a second thread shows whether the writing thread holds it; two seconds
    // is the limit for getting it. The result is combined with the old value, so one blocked write
    // is enough to fail the test.
    auto attempt = std::async(std::launch::async, [&] { (void)probed.state(); });
    state_was_free = state_was_free && attempt.wait_for(2s) == std::future_status::ready;
  };
  write("data/a.txt", "a");
  (void)probed.request_untyped("data/a.txt");
  EXPECT_GE(writes, 1);
  EXPECT_TRUE(state_was_free);
  // The hook refers to local variables that are destroyed before `io` and the manager, so it is
  // removed before they go out of scope.
  io->on_write = nullptr;
}

TEST_F(ResourceManagerTest, UnsupportedPathGivesAFreshFailedHandleThatIsNotListed) {
  // ".txt" counts as a file name without an extension, like "no_extension". The path reaches
  // neither the list nor the registry, so a second request has nothing to find and makes a new
  // handle with a new UUID.
  for (const char* path : {"data/a.xyz", "data/no_extension", "data/.txt"}) {
    const auto a = manager->request_untyped(path);
    const auto b = manager->request_untyped(path);
    EXPECT_NE(a, b) << path;
    EXPECT_NE(a.resource_uuid(), b.resource_uuid()) << path;
    auto result = wait_for(a);
    ASSERT_FALSE(result) << path;
    EXPECT_EQ(result.error().to_string(), std::string("Unable to load resource ") + path + " because it is not supported!");
  }
  EXPECT_EQ(listed(), 0u);
  EXPECT_TRUE(manager->state()->resource_registry->lock()->paths().empty());
}

TEST_F(ResourceManagerTest, RegisteredPathWithoutLoaderFailsInItsTask) {
  write("data/a.xyz", "?");
  // Registration lets the path past the check that rejects unknown extensions, so the handle is
  // listed first and the lack of a loader is noticed in the loading task.
  manager->state()->resource_registry->lock()->register_path(Uuid::new_v4(), "data/a.xyz");
  const auto handle = manager->request_untyped("data/a.xyz");
  EXPECT_EQ(listed(), 1u);
  auto result = wait_for(handle);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(), "There's no resource loader for \"data/a.xyz\" resource!");
  EXPECT_EQ(handle.lock()->state.as_load_error()->path, "data/a.xyz");
}

TEST_F(ResourceManagerTest, RequestBeforeTheRegistryIsLoadedFailsAtOnce) {
  // Undoes the fixture's flag. The failure is set before the request returns, so the checks below
  // need no waiting.
  manager->state()->resource_registry->lock()->status()->store(false);
  write("data/note.txt", "x");
  LogCapture log;
  const auto handle = manager->request_untyped("data/note.txt");
  EXPECT_TRUE(handle.is_load_error());
  EXPECT_EQ(handle.lock()->state.as_load_error()->error.to_string(), "The resource registry is unavailable!");
  EXPECT_TRUE(log.has(LogLevel::Error, "The resource registry is unavailable!"));
  EXPECT_EQ(text_loads->load(), 0);
}

TEST_F(ResourceManagerTest, FailedLoadsKeepThePathAndTheReason) {
  write("data/bad.txt", "fail here");
  LogCapture log;
  const auto bad = manager->request_untyped("data/bad.txt");
  const auto missing = manager->request_untyped("data/missing.txt");
  auto bad_result = wait_for(bad);
  ASSERT_FALSE(bad_result);
  EXPECT_EQ(bad_result.error().to_string(), "bad content");
  EXPECT_EQ(bad.lock()->state.as_load_error()->path, "data/bad.txt");
  EXPECT_FALSE(wait_for(missing));
  EXPECT_TRUE(log.has(LogLevel::Info, "Resource \"data/bad.txt\" failed to load. Reason: bad content"));
  // A failed handle stays listed and is given again.
  EXPECT_EQ(manager->request_untyped("data/bad.txt"), bad);
}

TEST_F(ResourceManagerTest, PathsOutsideTheWorkingFolderAreRefused) {
  write("inside.txt", "x");
  LogCapture log;
  // The second path leaves the folder after entering "data": it reduces to "../x.txt". The third
  // is an absolute path next to the scratch folder. Both typed and untyped requests must answer
  // with a failed handle that is neither listed nor registered.
  for (const std::filesystem::path& path : {std::filesystem::path("../outside.txt"), std::filesystem::path("data/../../x.txt"),
                                           root().parent_path() / "elsewhere.txt"}) {
    const auto handle = manager->request_untyped(path);
    ASSERT_TRUE(handle.is_load_error()) << path;
    EXPECT_TRUE(handle.lock()->state.as_load_error()->error.to_string().starts_with("Unable to load resource"));
    const auto typed = manager->request<TextData>(path);
    EXPECT_TRUE(typed.is_load_error()) << path;
  }
  EXPECT_EQ(listed(), 0u);
  EXPECT_TRUE(manager->state()->resource_registry->lock()->paths().empty());
  bool logged = false;
  for (const auto& [level, text] : log.lines()) logged = logged || (level == LogLevel::Error && text.find("../outside.txt") != std::string::npos);
  EXPECT_TRUE(logged);
  // Absolute paths inside the working folder are fine.
  EXPECT_EQ(manager->request_untyped(root() / "inside.txt"), manager->request_untyped("inside.txt"));
}

TEST_F(ResourceManagerTest, TypedRequestsCheckTheLoaderOrTheLoadedData) {
  write("data/n.num", "42");
  const auto number = manager->request<NumberData>("data/n.num");  // accepted while still pending
  ASSERT_TRUE(wait_for(number));
  EXPECT_EQ(number.data_ref()->value, 42u);
  // Extensions match their loader whatever their case.
  write("data/m.NUMBER", "7");
  const auto upper = manager->request<NumberData>("data/m.NUMBER");
  ASSERT_TRUE(wait_for(upper));
  EXPECT_EQ(upper.data_ref()->value, 7u);

  // Wrong kind of file: a failed handle and an ERROR line instead of a stop.
  LogCapture log;
  // By now the data is loaded as a number and its loader yields numbers too, so both ways of
  // matching TextData fail.
  const auto wrong = manager->request<TextData>("data/n.num");
  ASSERT_TRUE(wrong.is_load_error());
  const std::string message = "Unable to get a resource of type " + TextData::kTypeUuid.to_string() +
                              " from \"data/n.num\"! The resource has no associated loader for its extension and "
                              "its actual data has some other data type!";
  EXPECT_EQ(wrong.untyped.lock()->state.as_load_error()->error.to_string(), message);
  EXPECT_TRUE(log.has(LogLevel::Error, message));
  EXPECT_TRUE(manager->request<TextData>("data/none.xyz").is_load_error());
}

TEST_F(ResourceManagerTest, UnusedResourcesExpireAfterSixtySecondsOfSteps) {
  write("data/kept.txt", "k");
  write("data/dropped.txt", "d");
  auto kept = manager->request_untyped("data/kept.txt");
  auto dropped = manager->request_untyped("data/dropped.txt");
  ASSERT_TRUE(wait_for(kept));
  ASSERT_TRUE(wait_for(dropped));
  const Uuid dropped_uuid = dropped.resource_uuid();
  // The loading tasks let go of their shares a moment after waking the waiters, once their
  // Loaded events are out: the subscription below must hear only what the steps do.
  while (dropped.use_count() > 2 || kept.use_count() > 2) std::this_thread::yield();
  // Drops the last share outside the manager, which makes the resource count as unused.
  dropped = UntypedResource();
  auto events = subscribe();
  LogCapture log;

  // Steps of one second, 59 of them, leave one second of the sixty-second lifetime, so the
  // resource goes at the sixtieth step.
  for (int i = 0; i < 59; ++i) manager->update(1.0f);
  EXPECT_EQ(listed(), 2u);
  manager->update(1.0f);
  EXPECT_EQ(listed(), 1u);
  EXPECT_EQ(manager->state()->resources()[0].value, kept);
  EXPECT_TRUE(log.has(LogLevel::Info, "Resource \"data/dropped.txt\" destroyed because it is not used anymore!"));
  auto removed = events.try_recv();
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->kind, ResourceEvent::Kind::Removed);
  EXPECT_EQ(removed->path, "data/dropped.txt");

  for (int i = 0; i < 600; ++i) manager->update(1.0f);
  EXPECT_EQ(listed(), 1u);
  // Ten minutes of steps do not age a resource that is still held; its remaining time is at the
  // full value.
  EXPECT_EQ(manager->state()->resources()[0].time_to_live, kResourceTimeToLive);
  // Requested again: a new handle under the registered UUID.
  EXPECT_EQ(manager->request_untyped("data/dropped.txt").resource_uuid(), dropped_uuid);
}

TEST_F(ResourceManagerTest, FailedReloadKeepsTheDataAndSendsNothing) {
  write("data/note.txt", "first");
  // Subscribed first: the Loaded event is broadcast after the commit that `wait_for` sees.
  auto events = subscribe();
  const auto note = manager->request<TextData>("data/note.txt");
  ASSERT_TRUE(wait_for(note));
  // Reads up to the Loaded event, so that the check for an empty channel after the failed reload
  // is not disturbed by the first load.
  for (auto event = events.recv_timeout(5s); event && event->kind != ResourceEvent::Kind::Loaded;
       event = events.recv_timeout(5s)) {
  }
  LogCapture log;

  write("data/note.txt", "fail now");
  manager->reload_resource(note.untyped);
  // The reload runs in the background; the handle stays loaded throughout.
  for (int i = 0; i < 500 && !log.has(LogLevel::Info,
                                      "Resource \"data/note.txt\" failed to reload, keeping the existing version. "
                                      "Reason: bad content");
       ++i) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_TRUE(log.has(LogLevel::Info,
                      "Resource \"data/note.txt\" failed to reload, keeping the existing version. Reason: bad content"));
  EXPECT_EQ(note.data_ref()->text, "first");
  EXPECT_FALSE(events.try_recv());

  write("data/note.txt", "second");
  manager->reload_resource(note.untyped);
  auto reloaded = events.recv_timeout(5s);
  ASSERT_TRUE(reloaded);
  // The event follows the swap of the data, so the new text can be read through the old handle at
  // once.
  EXPECT_EQ(reloaded->kind, ResourceEvent::Kind::Reloaded);
  EXPECT_EQ(note.data_ref()->text, "second");
}

class ResourceManagerNestedTest : public ScratchDirTest {};

TEST_F(ResourceManagerNestedTest, LoaderAwaitingAnotherResourceOnOneThreadDoesNotDeadlock) {
  // With one worker, the link loader and its target share a thread. If waiting for the target
  // blocked the worker, the target's load could not start, so the wait has to suspend the task.
  // The main fixture has two workers and could hide this.
  auto pool = std::make_shared<TaskPool>(1);
  const ResourceManager manager(std::make_shared<FsResourceIo>(), pool);
  manager.add_loader<TextLoader>();
  manager.add_loader<LinkLoader>(manager.downgrade());
  manager.state()->resource_registry->lock()->status()->store(true);
  write("data/target.txt", "payload");
  write("data/a.link", "data/target.txt");
  write("data/b.link", "data/target.txt");
  const auto a = manager.request<TextData>("data/a.link");
  const auto b = manager.request<TextData>("data/b.link");
  auto loaded = block_on(a.wait());
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  EXPECT_EQ(a.data_ref()->text, "linked:payload");
  ASSERT_TRUE(block_on(b.wait()));
  EXPECT_EQ(b.data_ref()->text, "linked:payload");
}

TEST_F(ResourceManagerTest, HandlesReadFromFilesAreSharedStartedOrListed) {
  write("data/note.txt", "n");
  const Uuid uuid = uuid_literal("22222222-3333-4444-8555-666666666666");
  manager->state()->resource_registry->lock()->register_path(uuid, "data/note.txt");

  // An unloaded external handle is listed and started.
  UntypedResource read_back = UntypedResource::new_unloaded(uuid, ResourceKind::External);
  // The handle is passed by reference and may be replaced with the listed one, which is what
  // happens to the second handle below.
  manager->request_resource(read_back);
  EXPECT_EQ(listed(), 1u);
  ASSERT_TRUE(wait_for(read_back));
  // A second one with the same UUID shares the listed handle.
  UntypedResource again = UntypedResource::new_unloaded(uuid, ResourceKind::External);
  manager->request_resource(again);
  EXPECT_EQ(again, read_back);
  EXPECT_EQ(manager->request_untyped("data/note.txt"), read_back);

  // An embedded handle is listed, never loaded.
  UntypedResource embedded = UntypedResource::new_embedded(std::make_unique<TextData>("inline"));
  // The copy is kept to show that an embedded handle is left as it is, while the list grows by
  // one.
  const UntypedResource original = embedded;
  manager->request_resource(embedded);
  EXPECT_EQ(embedded, original);
  EXPECT_EQ(listed(), 2u);
  EXPECT_EQ(text_loads->load(), 1);

  // Loaded data of another type than the typed field expects: a failed handle, no stop.
  Resource<NumberData> typed(UntypedResource::new_unloaded(uuid, ResourceKind::External));
  manager->request_resource(typed);
  EXPECT_TRUE(typed.is_load_error());
}

TEST_F(ResourceManagerTest, AddedResourcesAreAnnouncedThenListed) {
  auto events = subscribe();
  const auto embedded = UntypedResource::new_embedded(std::make_unique<TextData>("x"));
  manager->state()->add_resource_and_notify(embedded);
  const auto& last = manager->state()->resources().back();
  EXPECT_EQ(last.value, embedded);
  EXPECT_EQ(last.time_to_live, 60.0f);
  // The event is sent before the adding call returns, so it can be taken without waiting.
  auto added = events.try_recv();
  ASSERT_TRUE(added);
  EXPECT_EQ(added->kind, ResourceEvent::Kind::Added);
  EXPECT_EQ(added->resource, embedded);
}

TEST_F(ResourceManagerTest, RefreshMarksTheRegistryLoaded) {
  // The flag is cleared and the folder holds no registry file. The refresh still ends with the
  // flag set when it returns, and requests work from then on.
  manager->state()->resource_registry->lock()->status()->store(false);
  write("data/note.txt", "x");
  EXPECT_FALSE(manager->registry_is_loaded());
  manager->update_or_load_registry();
  EXPECT_TRUE(manager->registry_is_loaded());
  ASSERT_TRUE(wait_for(manager->request_untyped("data/note.txt")));
}

}  // namespace
}  // namespace torvu
