/*
 * Takes curves from files on disk through the resource manager and checks the loaded state, its
 * errors and its reflection. A test builds a curve, has a Visitor encode it as text or binary,
 * writes the bytes into a scratch folder and asks the manager to load them back. The manager is
 * made on first use, so tests that only look at the loader or the state start no worker threads.
 * Failures come back as values, whose text is checked too.
 */
#include "torvu-impl/resource/curve/curve_resource.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>

#include "torvu-core/reflect/reflector.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-test/scratch_folder.hpp"

namespace torvu::curve_resource_test {
namespace {

// A scratch working folder with a resource manager over it that knows curves.
class CurveResourceTest : public ::testing::Test {
 protected:
  // The scratch folder has to come first, because "curves" is a relative path and must be created
  // inside it.
  void SetUp() override {
    scratch_.emplace("torvu-curve");
    std::filesystem::create_directories("curves");
  }
  // The manager and its worker pool go before the folder they read from.
  void TearDown() override {
    manager_.reset();
    scratch_.reset();
  }
  // The curve loader is added before the registry is set up and before any request, so the first
  // load already knows curve files. Tests write their files first, and so the folder is filled by
  // the time the manager appears.
  ResourceManager& manager() {
    if (!manager_) {
      manager_.emplace(std::make_shared<FsResourceIo>(), std::make_shared<TaskPool>(2));
      manager_->add_loader<CurveLoader>();
      manager_->update_or_load_registry();
    }
    return *manager_;
  }
  static void write(const std::filesystem::path& path, std::span<const u8> bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Blocks until the request is settled, so a test sees either the loaded resource or its error
  // and never a pending state.
  std::expected<CurveResource, LoadError> load(const std::filesystem::path& path) {
    return block_on(manager().request<CurveResourceState>(path).wait());
  }

 private:
  std::optional<test::ScratchWorkingFolder> scratch_;
  std::optional<ResourceManager> manager_;
};

// One key of each kind, with different locations and values, so that a lost kind or a swapped key
// shows up in a comparison.
Curve three_keys() {
  Curve curve(std::vector<CurveKey>{CurveKey(0.0f, 1.0f, CurveKeyKind::constant()),
                                    CurveKey(0.5f, 2.0f, CurveKeyKind::linear()),
                                    CurveKey(2.0f, -1.0f, CurveKeyKind::cubic(0.25f, -0.75f))});
  curve.set_name("Recoil");
  return curve;
}

// Takes the curve by value because visit needs a mutable object, while callers hold const ones.
// The region name "Curve" is the one the loader expects.
std::vector<u8> curve_file(Curve curve, bool text) {
  Visitor visitor;
  EXPECT_TRUE(curve.visit("Curve", visitor));
  if (!text) return visitor.save_binary_to_vec().value();
  const std::string ascii = visitor.save_ascii_to_string();
  return std::vector<u8>(ascii.begin(), ascii.end());
}

TEST_F(CurveResourceTest, CurveFilesOfEitherEncodingLoadWithTheirKeysInOrder) {
  const Curve written = three_keys();
  write("curves/recoil.curve", curve_file(written, true));
  // The upper-case extension shows that the manager finds the loader whatever the case.
  write("curves/recoil.CRV", curve_file(written, false));
  for (const char* path : {"curves/recoil.curve", "curves/recoil.CRV"}) {
    const auto loaded = load(path);
    ASSERT_TRUE(loaded) << path << ": " << loaded.error().to_string();
    const Curve& curve = loaded->data_ref()->curve;
    EXPECT_EQ(curve, written) << path;
    ASSERT_EQ(curve.keys().size(), 3u);
    EXPECT_EQ(curve.keys()[0].kind.tag(), CurveKeyKindTag::Constant);
    EXPECT_EQ(curve.keys()[1].kind.tag(), CurveKeyKindTag::Linear);
    // Compares the whole kind, so both tangents must survive as well as the tag.
    EXPECT_EQ(curve.keys()[2].kind, CurveKeyKind::cubic(0.25f, -0.75f));
  }
}

TEST_F(CurveResourceTest, LoaderTableAndState) {
  const CurveLoader loader;
  EXPECT_EQ(std::vector<std::string_view>(loader.extensions().begin(), loader.extensions().end()),
            (std::vector<std::string_view>{"curve", "crv"}));
  // Case is ignored but the whole extension must match: "Curve" is accepted, "curves" is not.
  EXPECT_TRUE(loader.is_native_extension("CRV"));
  EXPECT_TRUE(loader.is_native_extension("Curve"));
  EXPECT_FALSE(loader.is_native_extension("curves"));
  // Written out as a literal instead of taken from the state's constant, so a changed id fails
  // here.
  EXPECT_EQ(loader.data_type_uuid(), Uuid::parse("f28b949f-28a2-4b68-9089-59c234f58b6b").value());

  CurveResourceState state(three_keys());
  EXPECT_EQ(state.type_uuid(), CurveResourceState::kTypeUuid);
  EXPECT_FALSE(state.can_be_saved());
  EXPECT_EQ(state.save("curves/out.curve").error().to_string(), "Saving is not supported!");
  // The refusal has to come before anything touches the disk.
  EXPECT_FALSE(std::filesystem::exists("curves/out.curve"));
  const auto copy = state.try_clone_box();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(dynamic_cast<const CurveResourceState&>(*copy).curve, state.curve);

  const ReflectRef reflected = ReflectRef::of(state);
  EXPECT_EQ(reflected.type_name(), "torvu_impl::resource::curve::CurveResourceState");
  EXPECT_EQ(reflected.assembly_name(), "torvu-impl");
  EXPECT_EQ(reflected.doc(), " State of the [`CurveResource`]");

  // Embedded in another tree, the state is a region holding "Curve".
  Visitor visitor;
  ASSERT_TRUE(state.visit("State", visitor));
  auto reading = Visitor::load_from_memory(visitor.save_binary_to_vec().value());
  ASSERT_TRUE(reading);
  CurveResourceState read;
  // Reading needs the same region name as writing, since the curve is looked up inside "State".
  ASSERT_TRUE(read.visit("State", *reading));
  EXPECT_EQ(read.curve, state.curve);
}

TEST_F(CurveResourceTest, BrokenFilesAreLoadErrors) {
  // A well-formed file whose only fault is the region name; the garbage file below is not in the
  // format at all. Both can be read from disk, so they must end as Visit errors and not as Io
  // ones.
  Visitor other;
  Curve curve = three_keys();
  ASSERT_TRUE(curve.visit("NotACurve", other));
  write("curves/other.curve", other.save_binary_to_vec().value());
  write("curves/garbage.curve", std::vector<u8>{'j', 'u', 'n', 'k'});

  const auto missing = load("curves/missing.curve");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().to_string().starts_with("A file load error has occurred Io("))
      << missing.error().to_string();
  // The outer Io is the curve error's own case and the inner one belongs to the file error it
  // wraps.
  EXPECT_NE(missing.error().debug().find("Io(Io("), std::string::npos) << missing.error().debug();

  EXPECT_EQ(CurveResourceError::visit(VisitError::not_supported_format()).debug(),
            "Visit(NotSupportedFormat)");
  EXPECT_EQ(CurveResourceError::visit(VisitError::not_supported_format()).to_string(),
            "An error that may occur due to version incompatibilities. NotSupportedFormat");
  EXPECT_EQ(CurveResourceError::io(io::FileError::custom("gone")).debug(), "Io(Custom(\"gone\"))");
  EXPECT_EQ(CurveResourceError::io(io::FileError::custom("gone")).to_string(),
            "A file load error has occurred Custom(\"gone\")");
  for (const char* path : {"curves/other.curve", "curves/garbage.curve"}) {
    const auto broken = load(path);
    ASSERT_FALSE(broken) << path;
    EXPECT_TRUE(
        broken.error().to_string().starts_with("An error that may occur due to version incompatibilities. "))
        << broken.error().to_string();
    EXPECT_NE(broken.error().debug().find("(Visit("), std::string::npos) << broken.error().debug();
  }
}

// By name the state answers "curve" alone; a whole state replaces it, anything else comes back.
TEST_F(CurveResourceTest, ReflectedByItsOneField) {
  const Curve keys = three_keys();
  CurveResourceState state(keys);
  const ReflectMut view = ReflectMut::of(state);
  std::vector<std::string> names;
  view.fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& field : fields) {
      names.emplace_back(field.name());
      EXPECT_EQ(field.descriptor->display_name, "Curve");
      EXPECT_EQ(field.descriptor->doc, " Actual curve.");
    }
  });
  EXPECT_EQ(names, std::vector<std::string>{"curve"});
  // Set only inside the callback, so a callback that never runs fails the test too.
  bool found = false;
  view.field("curve", [&](std::optional<ReflectRef> field) {
    found = field && field->type_name() == "torvu_math::curve::Curve";
  });
  EXPECT_TRUE(found);
  // Lookup goes by the exact field name; "Curve" is merely the display name.
  view.field("Curve", [&](std::optional<ReflectRef> field) { EXPECT_FALSE(field); });
  EXPECT_TRUE(view.debug().starts_with("CurveResourceState { curve: ")) << view.debug();

  Curve other;
  other.set_name("Other");
  // A successful set hands back the old state, and a refused one hands back the value it was
  // given, so neither is lost to the caller.
  auto replaced = view.set(make_reflect_box(CurveResourceState(other)));
  ASSERT_TRUE(replaced);
  EXPECT_EQ((*replaced)->as_any_raw().downcast<CurveResourceState>()->curve, keys);
  EXPECT_EQ(state.curve, other);
  auto refused = view.set(make_reflect_box(other));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error()->as_any_raw().downcast<Curve>()->name(), "Other");

  struct Row {
    const char* name;
    ReflectBox value;
    bool ok;
    bool missing;
  };
  // The state holds `other` at this point. The first row puts the keys back, the second has the
  // right name but the wrong type, and the third has a fitting value but an unknown name; only
  // that last one counts as a missing field.
  Row rows[] = {
      {"curve", make_reflect_box(keys), true, false},
      {"curve", make_reflect_box(f32(1)), false, false},
      {"keys", make_reflect_box(keys), false, true},
  };
  for (Row& row : rows) {
    int calls = 0;
    view.set_field(row.name, std::move(row.value), [&](SetFieldResult result) {
      ++calls;
      EXPECT_EQ(result.has_value(), row.ok) << row.name;
      if (!result) {
        EXPECT_EQ(result.error().is_missing_field(), row.missing) << row.name;
      }
    });
    // The result callback must run exactly once, on success and on failure alike.
    EXPECT_EQ(calls, 1) << row.name;
  }
  // The keys from the first row are still there, so the two refused rows changed nothing.
  EXPECT_EQ(state.curve, keys);
}

}  // namespace
}  // namespace torvu::curve_resource_test
