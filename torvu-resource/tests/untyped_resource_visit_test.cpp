// Resource references inside object-tree files.
#include <gtest/gtest.h>

#include <future>

#include "resource_test_support.hpp"
#include "test_loaders.hpp"
#include "torvu-core/visitor/visitor_file.hpp"
#include "torvu-core/visitor/visitor_node.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-test/expect_panic.hpp"

namespace torvu {
namespace {

using namespace resource_testing;

// An object of a scene file: one field of each kind of reference.
struct Holder {
  // The four fields share one region in the file. In the round trip test this one is saved as a
  // bare uuid and found again through the manager, while the embedded ones carry their data in the
  // file.
  Resource<TextData> external;
  Resource<NumberData> embedded;
  UntypedResource any;
  // The round trip test fills this with the untyped handle of `embedded`, so two fields point at
  // one header and reading must join them again.
  UntypedResource same_as_embedded;

  // The same body writes and reads, so each name is the key in both directions. Renaming one also
  // breaks the region paths that the round trip test looks up.
  VisitResult visit(std::string_view name, Visitor& visitor) {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    TORVU_VISIT_TRY(torvu::visit("External", external, visitor));
    TORVU_VISIT_TRY(torvu::visit("Embedded", embedded, visitor));
    TORVU_VISIT_TRY(torvu::visit("Any", any, visitor));
    return torvu::visit("Same", same_as_embedded, visitor);
  }
};

class ResourceReferenceTest : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    // The manager is built after the base set-up and dropped before the base tear-down, which is
    // why it sits in an optional.
    manager.emplace(std::make_shared<FsResourceIo>(), pool);
    manager->add_loader<TextLoader>();
    // Embedded data can only be read back when its type has a constructor here. UniqueData has
    // none, and UnknownDataTypeFailsTheUntypedReferenceWithoutStopping relies on that.
    manager->add_constructor<TextData>();
    manager->add_constructor<NumberData>();
    // No test in this fixture loads a registry, so the status flag is set by hand before the first
    // request.
    manager->state()->resource_registry->lock()->status()->store(true);
  }
  void TearDown() override {
    manager.reset();
    ScratchDirTest::TearDown();
  }

  // Turns a written visitor into one that reads, by way of its binary form. The blackboard gets a
  // copy of the manager, and this copy must share its state with the fixture's: tests compare
  // handles read here with handles requested from `manager`, and count the resources it lists
  // afterwards.
  Visitor reader_of(const Visitor& written) {
    auto bytes = written.save_binary_to_vec();
    EXPECT_TRUE(bytes);
    auto reader = Visitor::load_from_memory(*bytes);
    EXPECT_TRUE(reader);
    reader->blackboard().register_object(std::make_shared<ResourceManager>(*manager));
    // `*reader` names the value inside the expected, so a plain return would not move it out.
    return std::move(*reader);
  }
  // Follows the names down from the root, one level per name, and gives null as soon as a level
  // has no such child. An empty list gives the root. If siblings share a name, the last one wins,
  // because the inner loop runs on. The pointer leads into `visitor` and must not outlive it.
  const VisitorNode* region(const Visitor& visitor, std::initializer_list<std::string_view> names) {
    const VisitorNode* node = &visitor.node(visitor.root_node_handle());
    for (const std::string_view name : names) {
      const VisitorNode* next = nullptr;
      for (const VisitorNodeHandle child : node->children) {
        if (visitor.node(child).name == name) next = &visitor.node(child);
      }
      if (next == nullptr) return nullptr;
      node = next;
    }
    return node;
  }

  std::shared_ptr<TaskPool> pool = std::make_shared<TaskPool>(2);
  std::optional<ResourceManager> manager;
};

TEST_F(ResourceReferenceTest, ExternalReferenceIsItsUuidAndReadsBackAsTheManagersHandle) {
  write("data/note.txt", "hello");
  const Resource<TextData> note = manager->request<TextData>("data/note.txt");
  ASSERT_TRUE(block_on(note.wait()));

  Visitor writer;
  // `visit` also serves reading and so takes a changeable reference; the const handle is copied
  // for it.
  Resource<TextData> field = note;
  ASSERT_TRUE(torvu::visit("Texture", field, writer));
  const VisitorNode* saved = region(writer, {"Texture"});
  ASSERT_NE(saved, nullptr);
  // One field and no children: neither the path nor the text is stored with an external reference.
  ASSERT_EQ(saved->fields.size(), 1u);
  EXPECT_EQ(saved->fields[0].name, "Uuid");
  EXPECT_TRUE(saved->children.empty());

  Visitor reader = reader_of(writer);
  Resource<TextData> back;
  ASSERT_TRUE(torvu::visit("Texture", back, reader));
  // Equality is stricter than an equal uuid: the round trip test gets unequal handles for one
  // uuid. So this shows that the reader received the handle the manager already had.
  EXPECT_EQ(back, note);
}

TEST_F(ResourceReferenceTest, UnknownExternalUuidFailsItsLoad) {
  Visitor writer;
  // This uuid is never registered with a path. Writing still works, since an external reference
  // only needs its uuid.
  UntypedResource unknown = UntypedResource::new_unloaded(Uuid::new_v4(), ResourceKind::External);
  ASSERT_TRUE(torvu::visit("R", unknown, writer));
  Visitor reader = reader_of(writer);
  UntypedResource back;
  // Reading the reference succeeds; the missing path only shows up as a load error once the handle
  // is waited for.
  ASSERT_TRUE(torvu::visit("R", back, reader));
  EXPECT_EQ(back.resource_uuid(), unknown.resource_uuid());
  auto result = block_on(back.wait());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(),
            "Resource " + unknown.resource_uuid().to_string() + " failed to load. The path was not found in the registry!");
  // The failed resource stays in the manager's list. `unknown` was made without the manager and
  // does not count.
  EXPECT_EQ(manager->state()->resources().size(), 1u);
}

TEST_F(ResourceReferenceTest, EmbeddedResourceWithoutDataIsSavedAsDefault) {
  Visitor writer;
  // A pending resource has no data yet, so there is nothing to write but a marker in its place.
  UntypedResource loading = UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::Embedded);
  ASSERT_TRUE(torvu::visit("R", loading, writer));
  const VisitorNode* saved = region(writer, {"R"});
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(saved->fields.size(), 2u);
  EXPECT_EQ(saved->fields[1].name, "Default");

  Visitor reader = reader_of(writer);
  UntypedResource back;
  ASSERT_TRUE(torvu::visit("R", back, reader));
  EXPECT_EQ(back.resource_uuid(), loading.resource_uuid());
  EXPECT_EQ(back.kind(), ResourceKind::Embedded);
  // The uuid and kind survive, but the file does not say which type to build, so the handle comes
  // back as a load error and not as empty data.
  ASSERT_TRUE(back.is_load_error());
  EXPECT_EQ(back.lock()->state.as_load_error()->error.to_string(), "Default resource state of unknown type.");
}

TEST_F(ResourceReferenceTest, RoundTripThroughAnObjectTreeFile) {
  write("data/note.txt", "from file");
  // One embedded resource goes into both `embedded` and `same_as_embedded`; all the sharing checks
  // below depend on this.
  const auto shared_embedded = Resource<NumberData>::new_embedded(NumberData(42));
  Holder saved{manager->request<TextData>("data/note.txt"), shared_embedded,
               UntypedResource::new_embedded(std::make_unique<TextData>("inline text")), shared_embedded.untyped};
  ASSERT_TRUE(block_on(saved.external.wait()));

  Visitor writer;
  ASSERT_TRUE(torvu::visit("Holder", saved, writer));
  // The shared header is written once; the second reference names it by id.
  ASSERT_NE(region(writer, {"Holder", "Embedded", "Embedded", "ArcData"}), nullptr);
  // The first "Embedded" in the path above is Holder's field name, the second is the region the
  // resource itself writes. Here the field is "Same", and no "ArcData" may follow.
  EXPECT_EQ(region(writer, {"Holder", "Same", "Embedded", "ArcData"}), nullptr);
  ASSERT_TRUE(save_binary_to_file(writer, "holder.bin"));
  ASSERT_TRUE(save_ascii_to_file(writer, "holder.txt"));

  // Both formats go through the same loading call, which is not told which one it gets. Each pass
  // has its own reader and Holder, so nothing carries over.
  for (const char* file : {"holder.bin", "holder.txt"}) {
    auto bytes = io::load_file(file);
    ASSERT_TRUE(bytes);
    auto reader = Visitor::load_from_memory(*bytes);
    ASSERT_TRUE(reader) << file;
    reader->blackboard().register_object(std::make_shared<ResourceManager>(*manager));
    Holder back;
    ASSERT_TRUE(torvu::visit("Holder", back, *reader)) << file;
    // The external handle comes from the manager and equals the saved one, unlike the embedded
    // handle below, which is built anew from the file.
    EXPECT_EQ(back.external, saved.external) << file;
    EXPECT_EQ(back.embedded.data_ref()->value, 42u);
    EXPECT_EQ(back.embedded.resource_uuid(), shared_embedded.resource_uuid());
    EXPECT_EQ(back.embedded.kind(), ResourceKind::Embedded);
    EXPECT_EQ(back.same_as_embedded, back.embedded.untyped) << "one header for both references";
    EXPECT_NE(back.embedded, shared_embedded) << "read from the file, not taken from memory";
    EXPECT_EQ(Resource<TextData>(back.any).data_ref()->text, "inline text");
  }
}

TEST_F(ResourceReferenceTest, TypedFieldRefusesEmbeddedDataOfAnotherType) {
  Visitor writer;
  UntypedResource text = UntypedResource::new_embedded(std::make_unique<TextData>("t"));
  ASSERT_TRUE(torvu::visit("R", text, writer));

  Visitor typed_reader = reader_of(writer);
  Resource<NumberData> number;
  // The data itself could be built, as TextData has a constructor; the refusal comes from
  // comparing its type with the field's.
  auto refused = torvu::visit("R", number, typed_reader);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(),
            "user defined error: Unable to deserialize untyped resource into its typed version, because types do not match! Untyped "
            "resource has " + TextData::kTypeUuid.to_string() + " type, but the required type is " +
                NumberData::kTypeUuid.to_string() + ".");

  // A fresh reader over the same written data shows that it is readable and that only the typed
  // field objects.
  Visitor untyped_reader = reader_of(writer);
  UntypedResource any;
  ASSERT_TRUE(torvu::visit("R", any, untyped_reader));
  EXPECT_EQ(any.type_uuid(), TextData::kTypeUuid);
}

TEST_F(ResourceReferenceTest, UnknownDataTypeFailsTheUntypedReferenceWithoutStopping) {
  Visitor writer;
  UntypedResource unique = UntypedResource::new_embedded(std::make_unique<UniqueData>());
  ASSERT_TRUE(torvu::visit("R", unique, writer));
  Visitor reader = reader_of(writer);
  UntypedResource back = unique;  // a handle shared with others is not written into
  // The call reports the error and also leaves it in `back`, so both are checked. The text is
  // searched for, not compared whole, since the message may hold more around it.
  auto result = torvu::visit("R", back, reader);
  ASSERT_FALSE(result);
  const std::string text = "There's no constructor registered for type " + UniqueData::kTypeUuid.to_string() + "!";
  EXPECT_NE(result.error().to_string().find(text), std::string::npos) << result.error().to_string();
  ASSERT_TRUE(back.is_load_error());
  EXPECT_NE(back.lock()->state.as_load_error()->error.to_string().find(text), std::string::npos);
  // `back` began as a copy of this handle. It must have received a header of its own, or the error
  // would appear here too.
  EXPECT_TRUE(unique.is_ok());
}

// Embedded data that holds an embedded resource of its own.
struct OuterData : ResourceDataOf<OuterData> {
  static constexpr Uuid kTypeUuid = uuid_literal("5a1d2c3b-4e5f-4a6b-9c7d-8e9fa0b1c2d3");
  UntypedResource inner;

  VisitResult visit(std::string_view name, Visitor& visitor) override {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    return torvu::visit("Inner", inner, visitor);
  }
  TORVU_REFLECT(OuterData, "torvu_resource_test::OuterData", "torvu-resource-test")
};

// Data that, while it writes itself, asks another thread whether `probed` can be locked.
struct ProbeData : ResourceDataOf<ProbeData> {
  static constexpr Uuid kTypeUuid = uuid_literal("6b2e3d4c-5f60-4b7c-8d8e-9fa0b1c2d3e4");
  // Both members are shared pointers so that the test can keep its own copies, set the target and
  // read the results after this object has moved into a resource.
  std::shared_ptr<std::optional<UntypedResource>> probed = std::make_shared<std::optional<UntypedResource>>();
  std::shared_ptr<std::vector<bool>> free_while_written = std::make_shared<std::vector<bool>>();

  VisitResult visit(std::string_view name, Visitor& visitor) override {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    // Does nothing while reading, or while no target is set.
    if (!visitor.is_reading() && probed->has_value()) {
      const UntypedResource other = **probed;
      // The async policy forces a second thread; a deferred task would run on this one inside
      // `get()`. `get()` waits for the answer, so capturing the local `other` by reference is
      // fine, and a lock that was obtained is released within the lambda.
      free_while_written->push_back(std::async(std::launch::async, [&] { return other.try_lock().has_value(); }).get());
    }
    return {};
  }
  TORVU_REFLECT(ProbeData, "torvu_resource_test::ProbeData", "torvu-resource-test")
};

TEST_F(ResourceReferenceTest, NestedEmbeddedDataIsWrittenWithOneHeaderLockedAtATime) {
  ProbeData probe;
  // The pointers are copied before `probe` is moved away below. The target can only be set once
  // `outer` exists, which in turn needs the inner data first.
  const auto probed = probe.probed;
  const auto free_while_written = probe.free_while_written;
  OuterData outer_data;
  outer_data.inner = UntypedResource::new_embedded(std::make_unique<ProbeData>(std::move(probe)));
  const UntypedResource outer = UntypedResource::new_embedded(std::make_unique<OuterData>(std::move(outer_data)));
  *probed = outer;

  Visitor writer;
  UntypedResource field = outer;
  ASSERT_TRUE(torvu::visit("Outer", field, writer));
  // The inner data wrote itself once, with the outer header free to lock.
  EXPECT_EQ(*free_while_written, std::vector<bool>{true});
  ASSERT_NE(region(writer, {"Outer", "Embedded", "ArcData", "Data", "Inner", "Embedded", "ArcData", "Data"}), nullptr);
  // `probed` holds `outer`, whose data holds the inner resource, whose data holds `probed`.
  // Emptying it breaks this ring, which would otherwise keep the resources alive.
  probed->reset();
}

TEST_F(ResourceReferenceTest, ReadingWithoutAManagerIsMisuse) {
  Visitor writer;
  UntypedResource external = UntypedResource::new_unloaded(Uuid::new_v4(), ResourceKind::External);
  ASSERT_TRUE(torvu::visit("R", external, writer));
  auto bytes = writer.save_binary_to_vec();
  // The reader is made by hand because `reader_of` would register a manager. A missing manager is
  // a panic, not an error result, hence the discarded return value below.
  auto reader = Visitor::load_from_memory(*bytes);
  ASSERT_TRUE(reader);
  UntypedResource back;
  EXPECT_PANIC((void)torvu::visit("R", back, *reader), "Resource manager must be available when deserializing resources!");
}

}  // namespace
}  // namespace torvu
