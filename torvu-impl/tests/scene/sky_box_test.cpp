/*
 * Checks how a SkyBox joins six face textures into one cube map, and when it rebuilds that map: on
 * a direct call, through a setter, or through reflection. Faces are embedded textures filled with
 * a single byte value, so one byte of the cube tells which face landed where. A failed rebuild
 * leaves the previous cube map in place even though the new face stays. The remaining tests cover
 * the generated built-in sky and saving, which stores face references and leaves the cube map out.
 */
#include "torvu-impl/scene/sky_box.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "torvu-core/log.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"

namespace torvu::sky_box_test {

UntypedResource face(TextureKind kind, TexturePixelKind pixel_kind, u8 fill) {
  // One mip level only: a 4 x 4 RGB8 face takes 4 * 4 * 3 = 48 bytes, and each of them is `fill`.
  // The kind must have a valid size, since the result is dereferenced unchecked.
  const usize size = *bytes_in_mip_level(kind, pixel_kind);
  return UntypedResource::new_embedded(
      std::make_unique<Texture>(*Texture::from_bytes(kind, pixel_kind, std::vector<u8>(size, fill))));
}
UntypedResource square(u32 size, u8 fill = 7, TexturePixelKind kind = TexturePixelKind::RGB8) {
  return face(TextureKind::rectangle(size, size), kind, fill);
}

// A copy of the texture data of a loaded texture resource.
Texture texture_of(const UntypedResource& resource) {
  // The lock is held until the returned copy has been made. The resource must already be loaded,
  // because as_ok() is dereferenced directly.
  auto guard = resource.lock();
  return static_cast<const Texture&>(guard->state.as_ok()->data.get());
}

// The fills follow the cube order, so the face at index i holds the value i + 1. The tests below
// rely on this.
SkyBox six_faces(u32 size) {
  SkyBox sky;
  sky.left = square(size, 1);
  sky.right = square(size, 2);
  sky.top = square(size, 3);
  sky.bottom = square(size, 4);
  sky.front = square(size, 5);
  sky.back = square(size, 6);
  return sky;
}

TEST(SkyBoxCubeMap, FacesAreJoinedInCubeOrderWithClampedEdges) {
  SkyBox sky = six_faces(4);
  ASSERT_TRUE(sky.create_cubemap().has_value());
  ASSERT_TRUE(sky.cubemap.has_value());
  const Texture cube = texture_of(*sky.cubemap);
  EXPECT_EQ(cube.kind, TextureKind{TextureKind::Cube{4}});
  EXPECT_EQ(cube.pixel_kind, TexturePixelKind::RGB8);
  // Six faces of 48 bytes make 288, so face i begins at byte i * 48.
  ASSERT_EQ(cube.bytes.size(), 6u * 4 * 4 * 3);
  // Left, right, top, bottom, front, back.
  for (usize i = 0; i < 6; ++i) EXPECT_EQ(cube.bytes[i * 48], i + 1) << i;
  EXPECT_EQ(cube.s_wrap_mode, TextureWrapMode::ClampToEdge);
  EXPECT_EQ(cube.t_wrap_mode, TextureWrapMode::ClampToEdge);
  EXPECT_EQ(cube.r_wrap_mode, TextureWrapMode::Repeat);
}

TEST(SkyBoxCubeMap, AbsentFacesAreZeroBytes) {
  SkyBox empty;
  // With no face to take a size or pixel kind from, assembly falls back to 1 x 1 R8, one byte for
  // each face.
  ASSERT_TRUE(empty.create_cubemap().has_value());
  const Texture tiny = texture_of(*empty.cubemap);
  EXPECT_EQ(tiny.kind, TextureKind{TextureKind::Cube{1}});
  EXPECT_EQ(tiny.pixel_kind, TexturePixelKind::R8);
  EXPECT_EQ(tiny.bytes, std::vector<u8>(6, 0));

  SkyBox front_only;
  // The only face present sets the size and pixel kind for all six, wherever it stands in the
  // order. Each face takes 2 * 2 * 3 = 12 bytes and front has index 4, so bytes 48 to 59 are 9 and
  // the rest are zero.
  front_only.front = square(2, 9);
  ASSERT_TRUE(front_only.create_cubemap().has_value());
  const Texture cube = texture_of(*front_only.cubemap);
  ASSERT_EQ(cube.bytes.size(), 6u * 12);
  for (usize i = 0; i < cube.bytes.size(); ++i) EXPECT_EQ(cube.bytes[i], i / 12 == 4 ? 9 : 0) << i;
}

TEST(SkyBoxCubeMap, AssemblyErrorsLeaveThePreviousCubeMap) {
  // `edit` spoils one face of a good sky, `text` is the full error message expected, and `what`
  // names the case when a check fails.
  struct Case {
    const char* what;
    std::function<void(SkyBox&)> edit;
    std::string text;
  };
  // The index in a message is the position in cube order, so top is 2 and back is 5. The untouched
  // left face, at index 0, supplies the expected 4 x 4 RGB8 in the first two cases.
  const Case cases[] = {
      {"smaller top", [](SkyBox& s) { s.top = square(2); },
       "Some input texture differs in size or pixel kind. Index: 2. Expected width: 4, height: 4, kind: RGB8. "
       "Actual width: 2, height: 2, kind: RGB8."},
      {"other pixel kind", [](SkyBox& s) { s.back = square(4, 1, TexturePixelKind::RGBA8); },
       "Some input texture differs in size or pixel kind. Index: 5. Expected width: 4, height: 4, kind: RGB8. "
       "Actual width: 4, height: 4, kind: RGBA8."},
      {"oblong top", [](SkyBox& s) { s.top = face(TextureKind::rectangle(4, 2), TexturePixelKind::RGB8, 0); },
       "Input texture is not square. Index: 2, width: 4, height: 2"},
      {"loading left",
       [](SkyBox& s) { s.left = UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::External); },
       "Input texture is not loaded. Index: 0"},
      {"cube first",
       [](SkyBox& s) { s.left = face(TextureKind{TextureKind::Cube{4}}, TexturePixelKind::RGB8, 0); },
       "Unsupported texture kind: Cube { size: 4 }"},
      // Passes validation as a non-rectangle, but its level does not fill the cube.
      {"line later", [](SkyBox& s) { s.back = face(TextureKind::line(4), TexturePixelKind::RGB8, 0); },
       "Cube map was failed to build."},
  };
  for (const Case& c : cases) {
    // Each case gets a new sky, so an edit can't spill over into the next one.
    SkyBox sky = six_faces(4);
    ASSERT_TRUE(sky.create_cubemap().has_value());
    // Taken before the edit, which touches a face and not the cube map. Equality at the end
    // therefore shows that the failed build neither cleared nor replaced it.
    const std::optional<UntypedResource> before = sky.cubemap;
    c.edit(sky);
    auto built = sky.create_cubemap();
    ASSERT_FALSE(built.has_value()) << c.what;
    EXPECT_EQ(built.error().to_string(), c.text) << c.what;
    EXPECT_EQ(sky.cubemap, before) << c.what;
  }
}

TEST(SkyBoxCubeMap, SettersRebuildAndKeepAFaceThatFails) {
  SkyBox sky = six_faces(4);
  ASSERT_TRUE(sky.create_cubemap().has_value());
  // Copied before the call, because the setter returns the face it replaced.
  const UntypedResource left = *sky.left;
  const UntypedResource replacement = square(4, 42);
  EXPECT_EQ(sky.set_left(replacement), left);
  // Left is first in the cube, so byte 0 turning from 1 to 42 shows that the setter rebuilt it.
  EXPECT_EQ(texture_of(*sky.cubemap).bytes[0], 42);

  const std::optional<UntypedResource> cube = sky.cubemap;
  const std::optional<UntypedResource> right = sky.right;
  // An 8 x 8 face among 4 x 4 ones makes the rebuild fail. The setter still stores it and returns
  // the old one, so faces and cube map disagree until a later rebuild succeeds.
  const UntypedResource wrong = square(8);
  EXPECT_EQ(sky.set_right(wrong), right);
  EXPECT_EQ(sky.right, wrong);
  EXPECT_EQ(sky.cubemap, cube);
}

TEST(SkyBoxBuiltIn, GeneratedFacesAssembleUnderTheirFixedIds) {
  const SkyBox sky = make_built_in_skybox();
  ASSERT_TRUE(sky.cubemap.has_value());
  const Texture cube = texture_of(*sky.cubemap);
  EXPECT_EQ(cube.kind, TextureKind{TextureKind::Cube{512}});
  EXPECT_EQ(cube.pixel_kind, TexturePixelKind::RGB8);
  // Saved skies refer to faces by UUID, so these values must stay the same for existing references
  // to match.
  EXPECT_EQ(sky.front->resource_uuid(), uuid_literal("f8d4519b-2947-4c83-9aa5-800a70ae918e"));
  EXPECT_EQ(sky.bottom->resource_uuid(), uuid_literal("01684dc1-34b2-48b3-b8c2-30a7718cb9e7"));
  // Built once and shared: a second sky holds the same faces.
  EXPECT_EQ(make_built_in_skybox().top, sky.top);
  const Texture top = texture_of(*sky.top);
  const Texture bottom = texture_of(*sky.bottom);
  EXPECT_EQ(top.minification_filter, TextureMinificationFilter::Linear);
  // The zenith is blue, the ground below is darker than the sky.
  EXPECT_GT(top.bytes[2], top.bytes[0]);
  // Compares the sum of the three channels of the first pixel in each face, not an average over
  // the whole face.
  EXPECT_LT(int(bottom.bytes[0]) + bottom.bytes[1] + bottom.bytes[2], int(top.bytes[0]) + top.bytes[1] + top.bytes[2]);
  // New scenes start without faces.
  EXPECT_FALSE(built_in_skybox().front.has_value());
}

TEST(SkyBoxReflection, SettingAFaceByNameRebuildsAndHandsWrongValuesBack) {
  SkyBox sky = six_faces(4);
  ASSERT_TRUE(sky.create_cubemap().has_value());
  const std::optional<UntypedResource> old_top = sky.top;
  // Starts as an error, so the check below fails if the callback is never called.
  SetFieldResult result = std::unexpected(FieldSetError{FieldSetError::MissingField{"", make_reflect_box<u8>(0)}});
  // The box must hold the optional, which is the type of the field, and not a bare resource.
  ReflectMut::of(sky).set_field("top", make_reflect_box<std::optional<UntypedResource>>(square(4, 77)),
                                [&](SetFieldResult r) { result = std::move(r); });
  ASSERT_TRUE(result.has_value());
  // On success the callback receives the previous value, boxed in the same type.
  EXPECT_EQ(take<std::optional<UntypedResource>>(std::move(*result)).value(), old_top);
  // Top has index 2, so its first byte is at 2 * 48 = 96.
  EXPECT_EQ(texture_of(*sky.cubemap).bytes[2 * 48], 77);

  // A face that breaks the assembly is kept and the failure logged.
  auto log = Log::add_listener();
  // Setting the field succeeds although the rebuild does not: the size mismatch shows up only in
  // the log, so the result alone doesn't reveal it.
  ReflectMut::of(sky).set_field("bottom", make_reflect_box<std::optional<UntypedResource>>(square(8)),
                                [&](SetFieldResult r) { result = std::move(r); });
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(sky.bottom.has_value());
  // Reads through all messages, since others may come first. A match has to stand at the very
  // start of the text.
  bool heard = false;
  while (auto m = log->try_recv()) heard |= m->text.find("Operation failed! Reason: Some input texture") == 0;
  EXPECT_TRUE(heard);

  // `result` holds a value from the call before, so finding an error here shows that the callback
  // ran again and refused the f32.
  ReflectMut::of(sky).set_field("front", make_reflect_box<f32>(1.0f), [&](SetFieldResult r) { result = std::move(r); });
  EXPECT_FALSE(result.has_value());
}

// Faces are references by UUID; the cube map is never saved and the read sky starts without one.
TEST(SkyBoxVisit, SavesSixFaceReferencesAndNoCubeMap) {
  SkyBox sky = make_built_in_skybox();
  Visitor writer;
  ASSERT_TRUE(sky.visit("SkyBox", writer));
  const std::string text = writer.save_ascii_to_string();
  // The saved order differs from the cube order, where left comes first. Each search starts at the
  // previous match, so the loop checks the order as well as the presence of the faces.
  const char* faces[] = {"Front", "Back", "Left", "Right", "Top", "Bottom"};
  usize at = 0;
  for (const char* f : faces) {
    const usize found = text.find(std::string("\t\t") + f + "[IsSome<u8:1>]", at);
    ASSERT_NE(found, std::string::npos) << f << "\n" << text;
    at = found;
  }
  EXPECT_NE(text.find("f8d4519b-2947-4c83-9aa5-800a70ae918e"), std::string::npos);
  EXPECT_EQ(text.find("Cubemap"), std::string::npos);
  // References only: six 512 x 512 faces would be megabytes of text.
  EXPECT_LT(text.size(), 4096u) << text;

  // The same writer is read back from both formats, and each pass has its own manager, so nothing
  // loaded in the first can help the second.
  for (const bool binary : {false, true}) {
    auto tasks = std::make_shared<TaskPool>(1);
    auto manager = std::make_shared<ResourceManager>(std::make_shared<FsResourceIo>(), tasks);
    auto reader = binary ? Visitor::load_from_memory(*writer.save_binary_to_vec()) : Visitor::load_from_memory(text);
    ASSERT_TRUE(reader.has_value());
    // Must come before the visit, which needs the manager to turn the saved UUIDs back into
    // resources.
    reader->blackboard().register_object(manager);
    SkyBox read;
    ASSERT_TRUE(read.visit("SkyBox", *reader)) << binary;
    // Compares identities only, so the test does not depend on the face data being loaded.
    EXPECT_EQ(read.front->resource_uuid(), sky.front->resource_uuid());
    EXPECT_EQ(read.bottom->resource_uuid(), sky.bottom->resource_uuid());
    EXPECT_FALSE(read.cubemap.has_value());
  }
}

}  // namespace torvu::sky_box_test
