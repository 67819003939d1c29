// The default property-editor set: its table of families against the keys each registers, the
// lookups the inspector relies on, and registries that share nothing.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <unordered_set>
#include <variant>

#include "torvu-core/color_gradient.hpp"
#include "torvu-core/immutable_string.hpp"
#include "torvu-core/uuid.hpp"
#include "torvu-math/curve.hpp"
#include "torvu-ui/inspector/editors/array.hpp"
#include "torvu-ui/inspector/editors/container.hpp"
#include "torvu-ui/inspector/editors/default_editors.hpp"
#include "torvu-ui/inspector/editors/leaf.hpp"
#include "torvu-ui/inspector/editors/value_editor.hpp"
#include "torvu-ui/key_binding.hpp"
#include "torvu-ui/nine_patch.hpp"

namespace torvu::default_editors_test {
namespace {

// The keys of a family, written out from the set's description.
template <class T, usize... Lengths>
void add_arrays(std::vector<TypeId>& keys, std::index_sequence<Lengths...>) {
  (keys.push_back(TypeId::of<std::array<T, Lengths + 1>>()), ...);
}
// Matches on the start of the family's name, so the branches run from the narrower prefix to the
// wider: the i16 family's name also begins with ArrayPropertyEditorDefinition and would get the
// pointer-width and 8-bit list if that branch came first. A name that fits no prefix yields an
// empty vector, which the caller takes to mean that no list is written out.
std::vector<TypeId> expected_keys(std::string_view family) {
  std::vector<TypeId> keys;
  if (family.starts_with("leaf values")) {
    keys = {TypeId::of<bool>(),           TypeId::of<std::string>(),           TypeId::of<ImmutableString>(),
            TypeId::of<std::u32string>(), TypeId::of<char32_t>(),              TypeId::of<std::filesystem::path>(),
            TypeId::of<Uuid>(),           TypeId::of<KeyBinding>(),            TypeId::of<Color>(),
            TypeId::of<ColorGradient>(),  TypeId::of<Curve>()};
  } else if (family.starts_with("TextureSlicePropertyEditorDefinition")) {
    keys = {TypeId::of<TextureSlice>()};
  } else if (family.starts_with("ArrayPropertyEditorDefinition<T, N> for i16")) {
    // make_index_sequence<16> supplies 0 to 15 and add_arrays adds one, so each call appends
    // lengths 1 to 16; the eight scalar types here give 8 * 16 = 128 keys.
    add_arrays<i16>(keys, std::make_index_sequence<16>{});
    add_arrays<u16>(keys, std::make_index_sequence<16>{});
    add_arrays<i32>(keys, std::make_index_sequence<16>{});
    add_arrays<u32>(keys, std::make_index_sequence<16>{});
    add_arrays<i64>(keys, std::make_index_sequence<16>{});
    add_arrays<u64>(keys, std::make_index_sequence<16>{});
    add_arrays<f32>(keys, std::make_index_sequence<16>{});
    add_arrays<f64>(keys, std::make_index_sequence<16>{});
  } else if (family.starts_with("ArrayPropertyEditorDefinition")) {
    add_arrays<isize>(keys, std::make_index_sequence<16>{});
    add_arrays<usize>(keys, std::make_index_sequence<16>{});
    add_arrays<i8>(keys, std::make_index_sequence<16>{});
    add_arrays<u8>(keys, std::make_index_sequence<16>{});
  }
  return keys;
}

TEST(DefaultEditorSet, EachFamilyRegistersItsOwnDistinctKeys) {
  usize built = 0;
  std::unordered_set<TypeId> all;
  for (const DefaultEditorFamily& family : default_editor_families()) {
    SCOPED_TRACE(family.name);
    PropertyEditorDefinitionContainer container;
    family.register_editors(container);
    // The container is new for each family, so its length counts distinct keys: a key registered
    // twice would replace its first entry and leave the length below count.
    EXPECT_EQ(container.len(), family.count);
    const std::vector<TypeId> keys = expected_keys(family.name);
    // A family without a written-out key list here is checked by its count and distinctness.
    if (!keys.empty()) {
      EXPECT_EQ(keys.size(), family.count);
      for (const TypeId key : keys) {
        const auto entry = container.entry_of(key);
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(entry->definition->value_type_id(), key);
        // `all` lives across the families, so a second insertion of a key is refused and shows the
        // clash. The length check further down also covers families without a list, whose keys do
        // not reach this set.
        EXPECT_TRUE(all.insert(key).second) << "registered by two families";
      }
    }
    built += family.count;
  }
  usize pending = 0;
  for (const PendingEditorFamily& family : pending_default_editor_families()) pending += family.count;
  // The two tables together make up the whole set: a family that moves from pending to built
  // leaves the sum unchanged.
  EXPECT_EQ(built + pending, kDefaultEditorCount);

  const PropertyEditorDefinitionContainer set = PropertyEditorDefinitionContainer::with_default_editors();
  EXPECT_EQ(set.len(), built);  // no key of one family is another's
  if (pending_default_editor_families().empty()) {
    EXPECT_EQ(set.len(), kDefaultEditorCount);
  }
  for (const TypeId key : all) {
    const auto entry = set.entry_of(key);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->context_type, TypeId::of<std::monostate>());
  }
}

TEST(DefaultEditorSet, LookupsFindTheirDefinitionsAndTypesOutsideTheSetHaveNone) {
  const PropertyEditorDefinitionContainer set = PropertyEditorDefinitionContainer::with_default_editors();
  // debug() names the definition found, which shows that u8 and an array of u8 are separate keys
  // with separate kinds of editor.
  EXPECT_EQ(set.definition_of(TypeId::of<std::array<u8, 16>>())->debug(),
            "ArrayPropertyEditorDefinition { phantom: PhantomDataSendSync(PhantomData<u8>) }");
  EXPECT_EQ(set.definition_of(TypeId::of<u8>())->debug(), "NumericPropertyEditorDefinition { phantom: u8 }");
  // Pointer-width keys stay apart from the 64-bit ones.
  EXPECT_NE(set.definition_of(TypeId::of<usize>()), nullptr);
  EXPECT_NE(set.definition_of(TypeId::of<std::array<u64, 3>>()), nullptr);
  // The second argument has its own parentheses because the comma in std::array<u64, 3> would
  // otherwise split it into two macro arguments.
  EXPECT_EQ(set.definition_of(TypeId::of<std::array<u64, 3>>())->value_type_id(), (TypeId::of<std::array<u64, 3>>()));
  EXPECT_EQ(set.definition_of(TypeId::of<std::array<bool, 3>>()), nullptr);
  // Lengths 17 and 0 lie just outside the registered 1 to 16.
  for (const TypeId absent : {TypeId::of<std::array<f32, 17>>(), TypeId::of<std::array<u8, 17>>(), TypeId::of<std::array<f64, 0>>(),
                              TypeId::of<std::vector<f32>>(), TypeId::of<std::optional<std::string>>(),
                              TypeId::of<std::optional<glm::vec3>>(), TypeId::of<glm::mat<3, 2, f32>>()}) {
    EXPECT_EQ(set.definition_of(absent), nullptr);
  }
}

TEST(DefaultEditorSet, TwoCallsShareNoDefinitionsAndAReplacementStaysInItsRegistry) {
  PropertyEditorDefinitionContainer first = PropertyEditorDefinitionContainer::with_default_editors();
  const PropertyEditorDefinitionContainer second = PropertyEditorDefinitionContainer::with_default_editors();
  // The short name selects the second array branch, 4 * 16 = 64 keys. Two null pointers would
  // compare equal, so a key missing from both registries fails here too.
  for (const TypeId key : expected_keys("ArrayPropertyEditorDefinition")) {
    EXPECT_NE(first.definition_of(key), second.definition_of(key));
  }
  // An array definition is an allocation of its own (the value definitions share one block).
  const TypeId key = TypeId::of<std::array<u8, 4>>();
  const std::shared_ptr<const PropertyEditorDefinition> kept = second.definition_of(key);
  // Only a weak reference is taken, since a shared one would keep the definition alive and
  // expired() could not turn true.
  const std::weak_ptr<const PropertyEditorDefinition> old = first.definition_of(key);
  // insert hands back the displaced entry, so `replaced` holds the last reference until reset()
  // drops it.
  std::optional<PropertyEditorDefinitionContainerEntry> replaced = first.insert(ArrayPropertyEditorDefinition<u8, 4>{});
  ASSERT_TRUE(replaced.has_value());
  EXPECT_FALSE(old.expired());  // handed back, not destroyed under the locks
  replaced.reset();
  EXPECT_TRUE(old.expired());
  EXPECT_EQ(second.definition_of(key), kept);
}

// A definition whose destruction uses the registry it was in: destroyed under either lock, it
// would wait for ever.
class RegistryTouchingDefinition final : public PropertyEditorDefinition {
 public:
  // A plain pointer, since owning the registry that owns this definition would be a cycle. The
  // registry must still be alive when the definition dies.
  explicit RegistryTouchingDefinition(PropertyEditorDefinitionContainer* registry) : registry_(registry) {}
  RegistryTouchingDefinition(const RegistryTouchingDefinition&) = default;
  ~RegistryTouchingDefinition() override {
    if (registry_ != nullptr) {
      (void)registry_->len();
      (void)registry_->registering_type();
    }
  }
  std::string debug() const override { return "RegistryTouchingDefinition"; }
  // Claims the u8 key, so inserting this definition displaces the numeric one and both replacers
  // then displace it in turn.
  TypeId value_type_id() const override { return TypeId::of<u8>(); }
  CreateInstanceResult create_instance(PropertyEditorBuildContext) const override {
    return std::unexpected(InspectorError::custom("unused"));
  }
  CreateMessageResult create_message(PropertyEditorMessageContext) const override { return std::nullopt; }
  std::optional<PropertyChanged> translate_message(PropertyEditorTranslationContext) const override {
    return std::nullopt;
  }

 private:
  PropertyEditorDefinitionContainer* registry_;
};

TEST(DefaultEditorSet, AReplacedDefinitionIsDestroyedAfterBothLocksAreFree) {
  // One insert, and a whole family registered under locks taken once.
  const std::function<void(PropertyEditorDefinitionContainer&)> replacers[] = {
      [](PropertyEditorDefinitionContainer& registry) { registry.insert(NumericPropertyEditorDefinition<u8>{}); },
      [](PropertyEditorDefinitionContainer& registry) { register_value_editors(registry); },
  };
  for (const auto& replace : replacers) {
    // Shared with the detached thread, which may outlive this test when the wait below times out;
    // the lambda holds its own copies of the registry pointer, the promise pointer and the
    // replacer.
    auto registry = std::make_shared<PropertyEditorDefinitionContainer>(
        PropertyEditorDefinitionContainer::with_default_editors());
    const usize count = registry->len();
    registry->insert_shared(std::make_shared<const RegistryTouchingDefinition>(registry.get()));
    // On a thread of its own, so that a hang fails the test instead of stopping the run.
    auto result = std::make_shared<std::promise<std::string>>();
    std::future<std::string> done = result->get_future();
    std::thread([registry, result, replace] {
      replace(*registry);  // the replaced entry dies here
      result->set_value(registry->definition_of(TypeId::of<u8>())->debug());
    }).detach();
    // ASSERT leaves the test before done.get(), which would block for as long as the thread hangs.
    ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "insert hung";
    EXPECT_EQ(done.get(), "NumericPropertyEditorDefinition { phantom: u8 }");
    // u8 was in the set from the start, so both replacements reuse its key and the length does not
    // move.
    EXPECT_EQ(registry->len(), count);
  }
}

}  // namespace
}  // namespace torvu::default_editors_test
