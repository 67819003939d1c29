/*
 * Checks the refresh that scans a data folder, gives supported files a metadata side file with a
 * UUID, and records UUID and path in the registry. Tests lay out real files in a scratch
 * directory, run the refresh, and then compare the registry in memory, the files on disk and the
 * log. Side files are the lasting source of the UUIDs, so runs and managers agree through them.
 * The remaining tests cover what must be left alone: excluded folders, links leading outside,
 * unreadable files and folders that cannot be listed or written.
 */
#include "torvu-resource/registry_refresh.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <thread>
#include <vector>

#include "resource_test_support.hpp"
#include "torvu-core/log.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/meta.hpp"

namespace torvu {
namespace registry_refresh_test {

namespace fs = std::filesystem;

// Takes the messages out of the receiver, so a second call returns just what was logged in
// between. Tests use this to look at one refresh at a time.
std::vector<std::string> drain(LogReceiver& log) {
  std::vector<std::string> lines;
  while (auto message = log.try_recv()) lines.push_back(message->text);
  return lines;
}

// Matching by prefix lets a test recognise a message whose ending varies, such as a random UUID or
// a system error text.
usize count_starting_with(const std::vector<std::string>& lines, std::string_view prefix) {
  return static_cast<usize>(std::count_if(lines.begin(), lines.end(), [&](const auto& l) { return l.starts_with(prefix); }));
}

// The extension comes without its dot and in the spelling of the file name, so Step.OGG must match
// ogg regardless of case.
bool test_loaders_take(std::string_view extension) {
  for (std::string_view known : {"png", "ogg", "glb"}) {
    if (cmp_strings_case_insensitive(extension, known)) return true;
  }
  return false;
}

class NoDirectoriesIo : public FsResourceIo {
 public:
  // Reading and writing files still work as in the base class, which leaves the reported
  // capability as the sole difference.
  bool can_read_directories() const override { return false; }
};

// A data folder installed read-only: every write is refused.
class ReadOnlyFolderIo : public FsResourceIo {
 public:
  // Both the plain and the atomic write are refused, so the outcome does not depend on which one a
  // caller picks. Reading and listing still reach the real folder.
  Result<void> write_file_sync(const fs::path&, std::span<const u8>) const override { return refused(); }
  Result<void> write_file_atomic_sync(const fs::path&, std::span<const u8>) const override { return refused(); }

 private:
  static Result<void> refused() {
    return std::unexpected(io::FileError::io(std::make_error_code(std::errc::permission_denied)));
  }
};

class RegistryRefresh : public resource_testing::ScratchDirTest {
 protected:
  SharedResourceRegistry make_registry(SharedResourceIo io = nullptr) {
    return make_shared_registry(ResourceRegistry(io ? io : io_));
  }
  // When a test brings its own io, it builds the registry with that io too, because the registry
  // is given one at construction and the refresh takes another.
  void refresh(const SharedResourceRegistry& registry, SharedResourceIo io = nullptr) {
    refresh_resource_registry({io ? io : io_, registry, &test_loaders_take});
  }
  // Returns the map by value, so a test can keep and compare it while a later refresh changes the
  // registry.
  ResourceRegistryMap paths() { return registry_->lock()->paths(); }
  // Reads the UUID from the side file on disk, independently of the registry it is compared with.
  // The function returns a value, which rules out the ASSERT macros, so a failed read is recorded
  // and a default Uuid returned.
  static Uuid meta_uuid(const fs::path& resource) {
    auto meta = ResourceMetadata::from_text(read(ResourceMetadata::side_file_path(resource)));
    EXPECT_TRUE(meta.has_value()) << resource;
    return meta ? meta->resource_id : Uuid();
  }

  // Declared before registry_, whose initializer calls make_registry() and uses this io; members
  // are initialized in the order of declaration.
  SharedResourceIo io_ = std::make_shared<FsResourceIo>();
  SharedResourceRegistry registry_ = make_registry();
  // Registered before the test body runs, so the first message of a refresh is not missed.
  std::shared_ptr<LogReceiver> log_ = Log::add_listener();
};

TEST_F(RegistryRefresh, NewFilesGetSideFilesAndTheRegistryIsWritten) {
  write("data/textures/wall.png", "png");
  write("data/sounds/Step.OGG", "ogg");
  write("data/readme", "no extension");
  write("data/.png", "hidden, no extension");
  write("data/notes.txt", "no loader");
  write("data/build/crate.png", "excluded only as the top-level \"build\"");
  EXPECT_FALSE(registry_->lock()->is_loaded());

  // Four names here have an extension: wall.png, Step.OGG, notes.txt and crate.png. The name .png
  // counts as a hidden file without one, just like readme, so neither is asked about nor given a
  // side file.
  usize asked = 0;
  refresh_resource_registry({io_, registry_, [&](std::string_view extension) {
                               ++asked;
                               EXPECT_FALSE(registry_->lock()->is_loaded()) << "not loaded while the refresh runs";
                               return test_loaders_take(extension);
                             }});
  EXPECT_EQ(asked, 4u) << "only files with an extension are asked about";

  const ResourceRegistryMap registered = paths();
  ResourceRegistryMap expected;
  // The expected map is built from the side files the refresh has just written, since the new
  // UUIDs are random and cannot be spelled out.
  for (const char* path : {"data/textures/wall.png", "data/sounds/Step.OGG", "data/build/crate.png"}) {
    const fs::path side_file = ResourceMetadata::side_file_path(path);
    ASSERT_TRUE(fs::exists(side_file)) << side_file;
    EXPECT_EQ(fs::file_size(side_file), 60u);
    const Uuid id = meta_uuid(path);
    EXPECT_EQ(id.as_bytes()[6] >> 4, 4) << "a version-4 UUID";
    expected.emplace(id, path);
  }
  EXPECT_EQ(registered, expected);
  EXPECT_FALSE(fs::exists("data/readme.meta"));
  EXPECT_FALSE(fs::exists("data/.png.meta"));
  EXPECT_TRUE(registry_->lock()->is_loaded());
  EXPECT_EQ(read("data/resources.registry"), *ResourceRegistry::render(registered));

  const auto lines = drain(*log_);
  EXPECT_EQ(lines.front(), "Scanning data folder for supported resources...\n");
  // A side file that does not exist yet is reported with the same warning as one that cannot be
  // parsed, hence one for each of the three new resources.
  EXPECT_EQ(count_starting_with(lines, "Unable to load metadata for "), 3u);
  EXPECT_EQ(count_starting_with(lines, "Resource \"data/textures/wall.png\" was registered with "), 1u);
  EXPECT_EQ(lines.back(), "Resource registry finished loading.\n");
}

// The data set comes with its side files; where the registry file cannot be written, the start
// says so once and goes on.
TEST_F(RegistryRefresh, AReadOnlyDataFolderGivesOneErrorForTheRegistry) {
  write("data/textures/wall.png", "png");
  // With the side file in place no metadata has to be written, which leaves the registry file as
  // the one refused write.
  write("data/textures/wall.png.meta", "(\n    resource_id: \"0b0b0b0b-0b0b-4b0b-8b0b-0b0b0b0b0b0b\",\n)");
  const auto io = std::make_shared<ReadOnlyFolderIo>();
  const SharedResourceRegistry registry = make_registry(io);
  refresh(registry, io);
  // This looks at the fixture's own registry_, which took no part. The refreshed one, checked
  // next, still gets its entry and counts as loaded despite the failed write.
  EXPECT_EQ(paths().size(), 0u);
  EXPECT_EQ(registry->lock()->paths().size(), 1u);
  EXPECT_TRUE(registry->lock()->is_loaded());
  const auto lines = drain(*log_);
  EXPECT_EQ(count_starting_with(lines, "Unable to write the resource registry at the data/resources.registry path! "
                                       "Reason: Io("),
            1u);
  EXPECT_EQ(count_starting_with(lines, "Unable to load metadata for "), 0u);
  EXPECT_FALSE(fs::exists("data/resources.registry"));
}

TEST_F(RegistryRefresh, ExistingSideFilesKeepTheirUuids) {
  const Uuid kept = *Uuid::parse("5d6e7f80-91a2-4b3c-9d4e-5f60718293a4");
  write("data/wall.png", "png");
  write("data/wall.png.meta", "ResourceMetadata(resource_id: \"5d6e7f80-91a2-4b3c-9d4e-5f60718293a4\")");
  write("data/step.ogg", "ogg");
  refresh(registry_);
  const Uuid step = meta_uuid("data/step.ogg");
  EXPECT_EQ(paths(), (ResourceRegistryMap{{kept, "data/wall.png"}, {step, "data/step.ogg"}}));
  // The side file names its record, which the writer's own layout does not. Finding it byte for
  // byte the same shows that a readable side file is not rewritten in the standard form.
  EXPECT_EQ(read("data/wall.png.meta"), "ResourceMetadata(resource_id: \"5d6e7f80-91a2-4b3c-9d4e-5f60718293a4\")");

  // Nothing changed: the second refresh of the run writes nothing.
  drain(*log_);
  // Together with the two-line log, the unchanged time shows that an equal map leads to no write,
  // neither of the registry nor of side files.
  const auto written = fs::last_write_time("data/resources.registry");
  refresh(registry_);
  EXPECT_EQ(drain(*log_), (std::vector<std::string>{"Scanning data folder for supported resources...\n",
                                                    "Resource registry finished loading.\n"}));
  EXPECT_EQ(fs::last_write_time("data/resources.registry"), written);

  // A new manager (a new run) reads the same UUIDs back.
  auto next_run = make_registry();
  refresh(next_run);
  EXPECT_EQ(next_run->lock()->paths(), paths());

  // A deleted registry file is written again though the map is the same.
  fs::remove("data/resources.registry");
  // Comparing maps alone would skip this write, so the refresh must also notice that the file is
  // gone.
  refresh(registry_);
  EXPECT_EQ(read("data/resources.registry"), *ResourceRegistry::render(paths()));
}

TEST_F(RegistryRefresh, RemovedFilesLeaveTheRegistry) {
  write("data/a.png", "");
  write("data/b.png", "");
  refresh(registry_);
  ASSERT_EQ(paths().size(), 2u);
  const Uuid b = meta_uuid("data/b.png");
  fs::remove("data/a.png");
  refresh(registry_);
  EXPECT_EQ(paths(), (ResourceRegistryMap{{b, "data/b.png"}}));
  EXPECT_EQ(read("data/resources.registry"), *ResourceRegistry::render(paths()));
  // Since an existing side file keeps its UUID, a.png put back later can be registered under the
  // one it had.
  EXPECT_TRUE(fs::exists("data/a.png.meta")) << "side files are never deleted";
}

TEST_F(RegistryRefresh, ExcludedFoldersAreSkippedWhole) {
  write("data/keep/a.png", "");
  write("data/skip/b.png", "");
  write("data/skip/deeper/c.png", "");
  write("data/skipped.png", "a sibling whose name starts the same");
  // Exclusion works on whole path components. As plain text data/skip is also the start of
  // data/skipped.png, so a string prefix test would wrongly drop that file. Folders below the
  // excluded one are left out with it.
  registry_->lock()->excluded_folders_mut().insert("data/skip");
  refresh(registry_);
  std::vector<fs::path> registered;
  for (const auto& [uuid, path] : paths()) registered.push_back(path);
  // The map is keyed by random UUIDs, so its order says nothing about the paths; sorting makes the
  // comparison stable.
  std::sort(registered.begin(), registered.end());
  EXPECT_EQ(registered, (std::vector<fs::path>{"data/keep/a.png", "data/skipped.png"}));
  EXPECT_FALSE(fs::exists("data/skip/b.png.meta"));
}

TEST_F(RegistryRefresh, SymbolicLinksOutOfTheDataFolderAreIgnored) {
  write("outside/secret.png", "");
  write("outside/folder/deep.png", "");
  write("data/real.png", "");
  // The links cover both kinds of target. The absolute ones lead outside the data folder, while
  // link_in.png resolves next to itself, inside it, and is registered under its own path beside
  // real.png. The link named loop points to the parent, which contains data again, so following it
  // could descend without end.
  fs::create_symlink(root() / "outside/secret.png", "data/link_out.png");
  fs::create_directory_symlink(root() / "outside/folder", "data/folder_link");
  fs::create_symlink("real.png", "data/link_in.png");
  fs::create_symlink("nowhere.png", "data/dangling.png");
  fs::create_directory_symlink("..", "data/loop");

  refresh(registry_);
  std::vector<fs::path> registered;
  for (const auto& [uuid, path] : paths()) registered.push_back(path);
  std::sort(registered.begin(), registered.end());
  EXPECT_EQ(registered, (std::vector<fs::path>{"data/link_in.png", "data/real.png"}));
  EXPECT_FALSE(fs::exists("outside/secret.png.meta"));
  EXPECT_FALSE(fs::exists("outside/folder/deep.png.meta"));
  EXPECT_FALSE(fs::exists("data/link_out.png.meta"));
  // The two directory links are passed over without such a message; a link counted here was met as
  // a file.
  EXPECT_EQ(count_starting_with(drain(*log_), "The symbolic link "), 2u) << "link_out and dangling";
}

TEST_F(RegistryRefresh, MalformedSideFileIsKeptAsBackupAndRewritten) {
  write("data/wall.png", "");
  write("data/wall.png.meta", "(resource_id: \"not a uuid\")");
  refresh(registry_);
  // The broken text is saved before a new side file takes its place, so a UUID damaged by hand or
  // by a merge can still be recovered from the backup.
  EXPECT_EQ(read("data/wall.png.meta.bak"), "(resource_id: \"not a uuid\")");
  const Uuid fresh = meta_uuid("data/wall.png");
  EXPECT_EQ(paths(), (ResourceRegistryMap{{fresh, "data/wall.png"}}));

  const auto lines = drain(*log_);
  ASSERT_EQ(count_starting_with(lines, "Unable to load metadata for \"data/wall.png\" resource. Reason: Unable to "
                                       "deserialize the resource metadata. Reason: "),
            1u);
  const auto warning = std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l.starts_with("Unable to load"); });
  EXPECT_TRUE(warning->ends_with(".\n                            The metadata file will be added/recreated, do "
                                 "**NOT** delete it!\n                            Add it to the version control!\n"))
      << *warning;
  EXPECT_EQ(count_starting_with(lines, "The malformed metadata file \"data/wall.png.meta\" was kept as "
                                       "\"data/wall.png.meta.bak\"."),
            1u);
}

TEST_F(RegistryRefresh, UnreadableSideFileIsLeftAloneAndKeepsItsUuid) {
  write("data/wall.png", "");
  write("data/step.ogg", "");
  // A directory under the side file's name makes the read itself fail, which differs from a
  // malformed text. The refresh cannot know what UUID is stored there, so it neither replaces the
  // entry nor invents a UUID.
  fs::create_directory("data/step.ogg.meta");  // cannot be read as a file
  refresh(registry_);
  EXPECT_TRUE(fs::is_directory("data/step.ogg.meta"));
  EXPECT_EQ(paths().size(), 1u) << "no UUID known for it yet";

  // Registered earlier (a request by path, say): the entry survives the refresh.
  const Uuid known = Uuid::new_v4();
  // With an entry known beforehand, the failed read must not cost the resource its registration:
  // the refresh carries the old UUID over. The warning is logged in both refreshes, hence the
  // count of two.
  registry_->lock()->register_path(known, "data/step.ogg");
  refresh(registry_);
  EXPECT_EQ(registry_->lock()->path_to_uuid("data/step.ogg"), known);
  EXPECT_TRUE(fs::is_directory("data/step.ogg.meta"));
  EXPECT_EQ(count_starting_with(drain(*log_), "Unable to read metadata for \"data/step.ogg\" resource. Reason: Io "
                                              "error: "),
            2u);
}

TEST_F(RegistryRefresh, CopiedSideFileCollidesAndTheLaterPathWins) {
  write("data/a.png", "");
  write("data/a.png.meta", ResourceMetadata{Uuid::new_v4()}.to_text());
  write("data/b.png", "");
  fs::copy_file("data/a.png.meta", "data/b.png.meta");
  refresh(registry_);
  // Both side files hold one UUID and the map has room for one path per UUID, so b.png, coming
  // after a.png, replaces it. The collision is logged and neither side file is changed to resolve
  // it.
  EXPECT_EQ(paths(), (ResourceRegistryMap{{meta_uuid("data/a.png"), "data/b.png"}}));
  EXPECT_EQ(count_starting_with(drain(*log_), "Resource UUID collision between \"data/b.png\" and \"data/a.png\""), 1u);
}

TEST_F(RegistryRefresh, UnlistableDataFolderKeepsThePreviousRegistry) {
  const Uuid known = Uuid::new_v4();
  auto registry = make_shared_registry(ResourceRegistry("missing/resources.registry", io_));
  registry->lock()->register_path(known, "missing/wall.png");
  // A folder that cannot be listed must not be taken for an empty one, which would wipe the
  // entries. The registry keeps its entry, still ends up loaded, and the missing folder is not
  // created.
  refresh(registry);
  EXPECT_EQ(registry->lock()->paths(), (ResourceRegistryMap{{known, "missing/wall.png"}}));
  EXPECT_TRUE(registry->lock()->is_loaded());
  EXPECT_FALSE(fs::exists("missing"));
  EXPECT_EQ(count_starting_with(drain(*log_), "Unable to list the folder of \"missing/resources.registry\", the "
                                              "resource registry keeps its 1 entries! Reason: Io error: "),
            1u);
}

TEST_F(RegistryRefresh, IoWithoutTheNeededCapabilitiesDoesNothing) {
  write("data/wall.png", "");
  auto io = std::make_shared<NoDirectoriesIo>();
  auto registry = make_registry(io);
  refresh(registry, io);
  // The refresh gives up before its first log line and leaves the registry unloaded, unlike a
  // listing that fails midway, which ends as loaded.
  EXPECT_FALSE(registry->lock()->is_loaded());
  EXPECT_TRUE(registry->lock()->is_empty());
  EXPECT_FALSE(fs::exists("data/wall.png.meta"));
  EXPECT_TRUE(drain(*log_).empty());
}

TEST_F(RegistryRefresh, TwoManagersRefreshingTogetherAgree) {
  // The 300 images spread over seven folders, d0 to d6, and every tenth number adds a sound with a
  // broken side file, 30 more, which gives the 330 entries expected below. The many files make it
  // likely that the two refreshes meet on the same side file.
  for (int i = 0; i < 300; ++i) write("data/d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".png", "");
  for (int i = 0; i < 300; i += 10) write("data/d0/broken" + std::to_string(i) + ".ogg", "");
  for (int i = 0; i < 300; i += 10) write("data/d0/broken" + std::to_string(i) + ".ogg.meta", "(");

  auto client = make_registry();
  auto server = make_registry();
  std::thread other([&] { refresh(server); });
  refresh(client);
  // The thread uses server by reference, and a std::thread destroyed while joinable ends the
  // program, so the join comes before the results are read.
  other.join();

  EXPECT_EQ(client->lock()->paths().size(), 330u);
  // New UUIDs are random, so equal maps mean that one manager took over what the other had
  // written. The loop after it checks the same UUIDs against the disk, which a later overwrite of
  // a side file would break.
  EXPECT_EQ(client->lock()->paths(), server->lock()->paths());
  for (const auto& [uuid, path] : client->lock()->paths()) EXPECT_EQ(meta_uuid(path), uuid) << path;
  EXPECT_EQ(read("data/resources.registry"), *ResourceRegistry::render(client->lock()->paths()));
  // If the slower manager had backed up the side file after the faster one replaced it, valid
  // metadata would stand here and the broken original would be lost.
  EXPECT_EQ(read("data/d0/broken10.ogg.meta.bak"), "(") << "the backup is the broken file, not a rewritten one";
  // Temporary names start with a dot, and none of the test's own files do, so a leftover from an
  // interrupted or doubled write is easy to spot.
  for (const auto& entry : fs::recursive_directory_iterator("data")) {
    EXPECT_FALSE(entry.path().filename().native().starts_with(".")) << "temporary file left: " << entry.path();
  }
}

}  // namespace registry_refresh_test
}  // namespace torvu
