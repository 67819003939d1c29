/*
 * Tests the registry that maps a type UUID to an entry, which can build a blank node and carries
 * variants, a group and an assembly name. The toy shapes describe themselves through a static
 * constructor(), and add<T>() files the result under the type's UUID. The tests cover creation,
 * entry contents, repeated keys, removal by UUID or assembly, moving the registry, and lookups
 * from several threads. Each test fills a registry of its own, so no entry carries over.
 */
#include "torvu-graph/constructor.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "torvu-core/pool/pool.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-test/expect_panic.hpp"

namespace constructor_test {

using namespace torvu;

// A small holder of polymorphic shapes and a container that variants build into.
struct Shape {
  // Must be virtual, because ShapeNode destroys its shape through a pointer to this base.
  virtual ~Shape() = default;
  virtual std::string kind() const = 0;
  u32 serial = 0;
};

// Holds its shape in a unique_ptr, so a node can be moved but not copied.
struct ShapeNode {
  explicit ShapeNode(std::unique_ptr<Shape> shape) : shape(std::move(shape)) {}
  std::unique_ptr<Shape> shape;
};

struct ShapeGraph {
  Pool<ShapeNode> nodes;
};

using Registry = GraphNodeConstructorContainer<ShapeNode, ShapeGraph>;
using Entry = GraphNodeConstructor<ShapeNode, ShapeGraph>;

u32 next_serial() {
  static u32 serial = 0;
  return ++serial;
}

struct Circle final : Shape {
  // Only default construction takes a new serial; a copied circle keeps the serial of its source.
  Circle() { serial = next_serial(); }
  std::string kind() const override { return "circle"; }
  f32 radius = 1.0f;

  // Parsed at compile time: malformed text would stop the build, as dereferencing an empty result
  // is not a constant expression.
  static constexpr Uuid kTypeUuid = *Uuid::parse("2b1659ea-a116-4224-bcd4-7931e3ae3b40");
  static Entry constructor() {
    return Entry::of<Circle>()
        .with_variant("Small Circle",
                      [](ShapeGraph&) {
                        Circle circle;
                        circle.radius = 0.5f;
                        // Hands the node itself to the caller and leaves the graph untouched,
                        // whereas the next variant spawns its node in the graph's pool and returns
                        // only the handle.
                        return VariantResult<ShapeNode>::owned(ShapeNode(std::make_unique<Circle>(circle)));
                      })
        .with_variant("Big Circle",
                      [](ShapeGraph& graph) {
                        return VariantResult<ShapeNode>::handle(
                            graph.nodes.spawn(ShapeNode(std::make_unique<Circle>())));
                      })
        .with_group("Round");
  }
  TORVU_REFLECT(Circle, "shapes::Circle", "shapes-core", TORVU_FIELD(radius))
};

// Sets neither a variant nor a group, so its entry shows the defaults: an empty list and an empty
// string.
struct Square final : Shape {
  std::string kind() const override { return "square"; }

  static constexpr Uuid kTypeUuid = *Uuid::parse("bb57b5e0-367a-4490-bf30-7f547407d5b5");
  static Entry constructor() { return Entry::of<Square>(); }
  TORVU_REFLECT(Square, "shapes::Square", "shapes-plugin")
};

// Another type that (wrongly) claims the circle's UUID.
struct FakeCircle final : Shape {
  std::string kind() const override { return "fake"; }

  static constexpr Uuid kTypeUuid = Circle::kTypeUuid;
  static Entry constructor() { return Entry::of<FakeCircle>().with_group("Fake"); }
  TORVU_REFLECT(FakeCircle, "shapes::FakeCircle", "shapes-plugin")
};

TEST(GraphNodeConstructorContainer, CreatesBlankNodesByTypeUuid) {
  Registry registry;
  // A lookup for an unknown UUID gives an empty optional and does not panic; the nil UUID below is
  // treated the same way.
  EXPECT_FALSE(registry.try_create(Circle::kTypeUuid).has_value());

  registry.add<Circle>();
  registry.add<Square>();
  EXPECT_EQ(registry.len(), 2u);
  auto a = registry.try_create(Circle::kTypeUuid);
  auto b = registry.try_create(Circle::kTypeUuid);
  // Has to be an ASSERT, since the lines after it dereference both results.
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->shape->kind(), "circle");
  // The default radius of 1.0 shows that blank creation runs neither variant; "Small Circle" would
  // give 0.5.
  EXPECT_EQ(dynamic_cast<Circle&>(*a->shape).radius, 1.0f);
  // Two independent nodes, each made fresh.
  EXPECT_NE(a->shape.get(), b->shape.get());
  EXPECT_NE(a->shape->serial, b->shape->serial);
  EXPECT_EQ(registry.try_create(Square::kTypeUuid)->shape->kind(), "square");
  EXPECT_FALSE(registry.try_create(Uuid::nil()).has_value());
}

TEST(GraphNodeConstructorContainer, EntriesKeepVariantsGroupAndPackage) {
  Registry registry;
  registry.add<Circle>();
  registry.add<Square>();
  // Kept in a local for the whole test, because `circle` and `square` are references into the map
  // it gives access to.
  const auto view = registry.map();
  const Entry& circle = view->at(Circle::kTypeUuid);
  EXPECT_EQ(circle.group, "Round");
  EXPECT_EQ(circle.assembly_name, "shapes-core");
  ASSERT_EQ(circle.variants.size(), 2u);
  EXPECT_EQ(circle.variants[0].name, "Small Circle");
  EXPECT_EQ(circle.variants[1].name, "Big Circle");

  ShapeGraph graph;
  VariantResult<ShapeNode> owned = circle.variants[0].constructor(graph);
  ASSERT_TRUE(owned.is_owned());
  EXPECT_EQ(dynamic_cast<Circle&>(*owned.as_owned()->shape).radius, 0.5f);
  EXPECT_EQ(graph.nodes.alive_count(), 0u);
  const VariantResult<ShapeNode> added = circle.variants[1].constructor(graph);
  ASSERT_TRUE(added.is_handle());
  EXPECT_TRUE(graph.nodes.is_valid_handle(*added.as_handle()));

  const Entry& square = view->at(Square::kTypeUuid);
  EXPECT_EQ(square.group, "");
  EXPECT_TRUE(square.variants.empty());
  EXPECT_EQ(square.assembly_name, "shapes-plugin");
}

TEST(GraphNodeConstructorContainer, RegisteringAUuidTwiceStopsAfterReplacing) {
  Registry registry;
  registry.add<Circle>();
  EXPECT_PANIC(registry.add<FakeCircle>(),
               "A constructor for type 2b1659ea-a116-4224-bcd4-7931e3ae3b40 is already registered!");
  // Still one entry, but the later one: the replacement is stored before the panic, so creating
  // under the circle's UUID now gives "fake".
  EXPECT_EQ(registry.len(), 1u);
  EXPECT_EQ(registry.try_create(Circle::kTypeUuid)->shape->kind(), "fake");
  // The lock was released before stopping.
  EXPECT_TRUE(registry.try_create(Square::kTypeUuid) == std::nullopt);
}

TEST(GraphNodeConstructorContainer, EntriesBuiltInPlaceFollowTheSameRules) {
  Registry registry;
  const Uuid uuid = *Uuid::parse("82deded8-1afc-02eb-111b-2741c1b5eec1");
  // The entry is filed under the UUID passed in, not under Circle::kTypeUuid. The key alone
  // decides what counts as a repeat, so the Square entry below panics although its type differs.
  registry.add_entry(uuid, [] { return Entry::of<Circle>().with_group("Numeric"); });
  EXPECT_EQ(registry.map()->at(uuid).group, "Numeric");
  EXPECT_PANIC(registry.add_entry(uuid, [] { return Entry::of<Square>(); }),
               "A constructor for type 82deded8-1afc-02eb-111b-2741c1b5eec1 is already registered!");
}

TEST(GraphNodeConstructorContainer, RemovesEntriesAndWholeAssemblies) {
  Registry registry;
  registry.add<Circle>();
  registry.add<Square>();
  // Removal hands the entry back, so its fields can still be read once it has left the registry.
  const auto removed = registry.remove(Square::kTypeUuid);
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(removed->assembly_name, "shapes-plugin");
  EXPECT_FALSE(registry.remove(Square::kTypeUuid).has_value());
  EXPECT_FALSE(registry.try_create(Square::kTypeUuid).has_value());

  // Adding the type again after its removal is not a repeat, so this does not panic.
  registry.add<Square>();
  // Byte for byte: neither a prefix nor another case matches.
  EXPECT_EQ(registry.remove_assembly("shapes"), 0u);
  EXPECT_EQ(registry.remove_assembly("Shapes-Plugin"), 0u);
  // The result counts the entries removed. Circle belongs to "shapes-core" and therefore stays.
  EXPECT_EQ(registry.remove_assembly("shapes-plugin"), 1u);
  EXPECT_EQ(registry.len(), 1u);
  EXPECT_TRUE(registry.try_create(Circle::kTypeUuid).has_value());
}

TEST(GraphNodeConstructorContainer, MovesItsEntriesToANewOwner) {
  // Returning the named local needs a usable move constructor even when the move itself is elided;
  // the explicit std::move below does run it.
  const auto filled = [] {
    Registry registry;
    registry.add<Circle>();
    return registry;
  };
  Registry source = filled();
  Registry owner(std::move(source));
  EXPECT_EQ(owner.len(), 1u);
  EXPECT_TRUE(owner.try_create(Circle::kTypeUuid).has_value());
  // The new owner must also accept further entries, not just serve those it took over.
  owner.add<Square>();
  EXPECT_EQ(owner.len(), 2u);
}

TEST(GraphNodeConstructorContainer, LookupsFromManyThreads) {
  Registry registry;
  registry.add<Circle>();
  std::vector<std::thread> threads;
  std::vector<int> made(4, 0);
  for (usize t = 0; t < made.size(); ++t) {
    // `t` is captured by value because the loop goes on changing it. The other captures are
    // references, which requires the joins below to come before these locals go away.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) made[t] += registry.try_create(Circle::kTypeUuid).has_value();
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_TRUE(std::all_of(made.begin(), made.end(), [](int n) { return n == 200; }));
}

}  // namespace constructor_test
