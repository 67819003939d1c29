/*
 * Checks how glTF materials, samplers and images turn into engine materials and textures. The
 * tests climb from single steps, such as choosing a sway preset from a name or decoding one
 * embedded image, to whole texture lists with a search for image files. Results keep the order of
 * the glTF lists, because materials refer to textures by index. Failures are treated differently
 * at the two levels: a failed material is logged and replaced, while a failed texture can end the
 * whole texture import. Log output is captured where a warning or error is part of the expected
 * behaviour.
 */
#include "torvu-impl/import/gltf/material.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <webp/decode.h>
#include <webp/encode.h>

#include "import/model/model_test_support.hpp"
#include "torvu-impl/import/gltf/shader.hpp"
#include "torvu-material/built_in_shader.hpp"

namespace torvu::gltf::material_test {
namespace {

using namespace model_testing;

// Encodes a lossless RGBA image whose byte i is i * 7 modulo 256, so a test can predict a decoded
// byte from its position. Alpha bytes sit at odd positions, where i * 7 cannot be a multiple of
// 256. No pixel is thus fully transparent, which matters because the encoder may change the colour
// of such pixels.
std::vector<u8> webp_image(int width, int height) {
  std::vector<u8> rgba(usize(width) * usize(height) * 4);
  for (usize i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<u8>(i * 7);
  u8* encoded = nullptr;
  // The stride is in bytes, four for each pixel. The encoder allocates the output itself, so it is
  // copied into the vector and then released with `WebPFree`.
  const usize size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &encoded);
  std::vector<u8> out(encoded, encoded + size);
  WebPFree(encoded);
  return out;
}

// Gives null when the material has no such property, which the tests use to show that a value was
// left out. `torvu::Material` is spelled out because plain `Material` means the glTF document's
// type in this namespace.
const MaterialProperty* property_of(const Resource<torvu::Material>& material, std::string_view name) {
  return material.data_ref()->property(name);
}

// ---- Sway presets ---------------------------------------------------------------------------------

TEST(SwayPreset, ChosenByTheKindInTheNameIgnoringCase) {
  struct Case {
    std::string_view name;
    std::optional<SwayPreset> preset;
  };
  // When a name holds several kinds, a fixed order decides, not their position: grass wins over
  // foliage although foliage is written first, and foliage wins over tree in the same way.
  const Case cases[] = {
      {"Leaves_Movement_Foliage.001", kFoliageSway},
      {"MOVEMENT_GRASS", kGrassSway},
      {"bark movement_tree", kTreeSway},
      {"movement_foliage and movement_grass", kGrassSway},
      {"movement_tree movement_foliage", kFoliageSway},
      {"Stone", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<SwayPreset> preset;
    // The log is captured here too, since neither a recognised kind nor a name without `movement_`
    // may cause a warning.
    const auto logged = log_of([&] { preset = sway_preset_for(c.name); });
    EXPECT_EQ(preset, c.preset) << c.name;
    EXPECT_TRUE(lines_at(logged, LogLevel::Warning).empty()) << c.name;
  }
  std::optional<SwayPreset> typo;
  // The prefix without a known kind chooses no preset, but it is reported once with the material's
  // name as written.
  const auto logged = log_of([&] { typo = sway_preset_for("Movement_Bushes"); });
  EXPECT_EQ(typo, std::nullopt);
  EXPECT_EQ(lines_at(logged, LogLevel::Warning),
            std::vector<std::string>{"material `Movement_Bushes` contains `movement_` but no known kind "
                                     "(`movement_grass`, `movement_foliage`, `movement_tree`) — likely a typo. "
                                     "Rename the material in Blender."});
}

// ---- Materials ------------------------------------------------------------------------------------

std::vector<std::optional<Resource<torvu::Texture>>> some_textures(usize count) {
  std::vector<std::optional<Resource<torvu::Texture>>> textures;
  for (usize i = 0; i < count; ++i) {
    // One RGBA8 pixel takes exactly the four bytes given. Each pass makes a separate resource, so
    // a comparison can tell which index was bound.
    textures.emplace_back(Resource<torvu::Texture>::new_embedded(
        *torvu::Texture::from_bytes(TextureKind::rectangle(1, 1), TexturePixelKind::RGBA8, {1, 2, 3, 4})));
  }
  return textures;
}

TEST(ImportMaterials, ShaderPresetAndFactorsComeFromTheGltfMaterial) {
  Document document;
  Material foliage;
  foliage.name = "Leaves_Movement_Foliage.001";
  foliage.base_color_factor = {0.5f, 1.2f, -0.1f, 1.0f};
  foliage.emissive_factor = {1.0f, 0.5f, 0.0f};
  foliage.emissive_strength = 4.0f;
  foliage.metallic_factor = 0.25f;
  foliage.roughness_factor = 0.75f;
  Material unnamed;
  // Has a factor but no strength, which shows the strength used when the material gives none.
  unnamed.emissive_factor = {1.0f, 0.5f, 0.0f};
  Material typo;
  typo.name = "movement_bushes";
  document.materials = {foliage, unnamed, typo};

  std::vector<Resource<torvu::Material>> materials;
  // None of these materials names a texture, so an empty texture list is enough.
  const auto logged = log_of([&] { materials = import_materials(document, {}, std::nullopt, false); });
  ASSERT_EQ(materials.size(), 3u);
  for (const auto& material : materials) {
    EXPECT_EQ(material.kind(), ResourceKind::Embedded);
    EXPECT_TRUE(material.is_ok());
  }
  // Materials must not share an identity, or changing one could affect another.
  EXPECT_NE(materials[0].resource_uuid(), materials[1].resource_uuid());

  EXPECT_EQ(materials[0].data_ref()->shader(), gltf_foliage_shader().resource);
  // Factors are clamped to 0..1 and scaled to bytes, dropping the fraction: 0.5 * 255 = 127.5
  // becomes 127, 1.2 becomes 255 and -0.1 becomes 0.
  EXPECT_EQ(*property_of(materials[0], "diffuseColor")->as<Color>(), (Color{127, 255, 0, 255}));
  // Strength is multiplied into the colour: (1, 0.5, 0) * 4 = (4, 2, 0).
  EXPECT_EQ(*property_of(materials[0], "emissionStrength")->as<glm::vec3>(), glm::vec3(4, 2, 0));
  EXPECT_EQ(*property_of(materials[0], "metallicFactor")->as<f32>(), 0.25f);
  EXPECT_EQ(*property_of(materials[0], "roughnessFactor")->as<f32>(), 0.75f);
  const std::pair<std::string_view, f32> sway[] = {{"swayAmplitude", 0.22f}, {"swayFrequency", 1.4f},
                                                   {"swayFlutterAmp", 0.08f}, {"swayFlutterFreq", 3.3f},
                                                   {"swayMaskGamma", 1.6f},   {"swayWaveHeight", 1.0f}};
  // These are the foliage preset's values as set on the material. They are compared exactly, so
  // they must arrive without any rounding on the way.
  for (const auto& [name, value] : sway) {
    ASSERT_NE(property_of(materials[0], name), nullptr) << name;
    EXPECT_EQ(*property_of(materials[0], name)->as<f32>(), value) << name;
  }

  // Without a name or with a mistyped kind: the standard glTF shader and no sway values.
  for (usize i : {1u, 2u}) {
    EXPECT_EQ(materials[i].data_ref()->shader(), gltf_shader().resource);
    EXPECT_EQ(property_of(materials[i], "swayAmplitude"), nullptr);
    EXPECT_EQ(*property_of(materials[i], "diffuseColor")->as<Color>(), (Color{255, 255, 255, 255}));
  }
  // With no strength given the factor passes through as if multiplied by 1. The next material has
  // no factor either and stays black.
  EXPECT_EQ(*property_of(materials[1], "emissionStrength")->as<glm::vec3>(), glm::vec3(1, 0.5f, 0));
  EXPECT_EQ(*property_of(materials[2], "emissionStrength")->as<glm::vec3>(), glm::vec3(0));
  // The single warning belongs to the mistyped name; a material without a name is not reported.
  EXPECT_EQ(lines_at(logged, LogLevel::Warning).size(), 1u);
}

TEST(ImportMaterials, TexturesAreBoundUnlessSkipped) {
  Document document;
  Material material;
  // Five slots get five different indices, so two slots that were mixed up would show in the loop
  // below.
  material.base_color_texture = TextureInfo{0};
  material.normal_texture = NormalTextureInfo{1, 0, 0.5f};
  material.metallic_roughness_texture = TextureInfo{2};
  material.emissive_texture = TextureInfo{3};
  material.occlusion_texture = OcclusionTextureInfo{4};
  document.materials = {material};
  const auto textures = some_textures(5);

  const auto bound = import_materials(document, textures, std::nullopt, false);
  // Listed in the order of the indices above, so names[i] must hold textures[i].
  const std::string_view names[] = {"diffuseTexture", "normalTexture", "metallicRoughnessTexture",
                                    "emissionTexture", "aoTexture"};
  for (usize i = 0; i < 5; ++i) {
    EXPECT_EQ(bound[0].data_ref()->texture(names[i]), textures[i]) << names[i];
  }
  EXPECT_EQ(*property_of(bound[0], "normalScale")->as<f32>(), 0.5f);

  // The texture list is empty although the material still names indices 0 to 4. With skipping on
  // they must not be looked up, or the material would fail with an invalid index.
  const auto skipped = import_materials(document, {}, std::nullopt, true);
  for (const std::string_view name : names) EXPECT_EQ(skipped[0].data_ref()->binding_ref(name), nullptr) << name;
  // The normal scale belongs to the normal texture and goes with it, while the plain factors are
  // still set.
  EXPECT_EQ(property_of(skipped[0], "normalScale"), nullptr);
  EXPECT_NE(property_of(skipped[0], "metallicFactor"), nullptr);
}

TEST(ImportMaterials, AFailedMaterialIsReplacedByAStandardOneInItsPlace) {
  Document document;
  Material broken;
  // Index 7 lies outside the one-element texture list passed below, so this material fails while
  // its neighbour does not.
  broken.occlusion_texture = OcclusionTextureInfo{7};
  Material fine;
  fine.name = "movement_grass";
  document.materials = {broken, fine};
  std::vector<Resource<torvu::Material>> materials;
  auto logged = log_of([&] { materials = import_materials(document, some_textures(1), std::nullopt, false); });
  // The replacement keeps the list's length, so index 1 still means the second glTF material.
  ASSERT_EQ(materials.size(), 2u);
  EXPECT_EQ(materials[0].data_ref()->shader(), standard_shader().resource);
  EXPECT_TRUE(materials[0].data_ref()->bindings().empty());
  EXPECT_EQ(materials[1].data_ref()->shader(), gltf_foliage_shader().resource);
  EXPECT_EQ(lines_at(logged, LogLevel::Error),
            std::vector<std::string>{"glTF material failed to import. Reason: InvalidIndex"});

  // A caller's shader replaces the built-in choice, and one still loading fails every material.
  const Resource<Shader> own = Resource<Shader>::new_ok(Uuid::new_v4(), ResourceKind::Embedded,
                                                        Shader(*gltf_shader().resource.data_ref()));
  // Eight textures make index 7 valid, so both materials now import. The name `movement_grass` no
  // longer matters: the caller's shader is used and no sway values are written.
  const auto with_own = import_materials(document, some_textures(8), own, false);
  EXPECT_EQ(with_own[1].data_ref()->shader(), own);
  EXPECT_EQ(property_of(with_own[1], "swayAmplitude"), nullptr);

  // The texture indices are valid here as well, which leaves the pending shader as the reason for
  // both failures. The import does not wait for it.
  const Resource<Shader> loading(UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::External));
  logged = log_of([&] { materials = import_materials(document, some_textures(8), loading, false); });
  EXPECT_EQ(materials[1].data_ref()->shader(), standard_shader().resource);
  // Two equal lines, one for each material.
  EXPECT_EQ(lines_at(logged, LogLevel::Error),
            std::vector<std::string>(2, "glTF material failed to import. Reason: ShaderLoadFailed"));
}

TEST(DefaultMaterial, IsTheGltfDefaultMetallicRoughnessMaterial) {
  const Resource<torvu::Material> material = default_material();
  EXPECT_EQ(material.kind(), ResourceKind::Embedded);
  EXPECT_EQ(material.data_ref()->shader(), gltf_shader().resource);
  EXPECT_EQ(*property_of(material, "diffuseColor")->as<Color>(), (Color{255, 255, 255, 255}));
  EXPECT_EQ(*property_of(material, "emissionStrength")->as<glm::vec3>(), glm::vec3(0));
  EXPECT_EQ(*property_of(material, "metallicFactor")->as<f32>(), 1.0f);
  EXPECT_EQ(*property_of(material, "roughnessFactor")->as<f32>(), 1.0f);
  // A second call makes a new resource rather than handing out a shared one.
  EXPECT_NE(default_material().resource_uuid(), material.resource_uuid());
  // Any shader other than the glTF one would do here; it shows that the argument takes precedence.
  const Resource<Shader> own = standard_shader().resource;
  EXPECT_EQ(default_material(own).data_ref()->shader(), own);
}

// ---- Embedded textures ------------------------------------------------------------------------------

TEST(EmbeddedTexture, SamplerSettingsBecomeImportOptions) {
  // A sampler with nothing set must not differ from the engine's own defaults.
  const TextureImportOptions defaults = texture_import_options(Sampler{});
  EXPECT_EQ(defaults, TextureImportOptions{});
  struct Case {
    MinFilter min;
    TextureMinificationFilter expected;
  };
  const Case cases[] = {
      {MinFilter::Nearest, TextureMinificationFilter::Nearest},
      {MinFilter::Linear, TextureMinificationFilter::Linear},
      {MinFilter::NearestMipmapNearest, TextureMinificationFilter::NearestMipMapNearest},
      {MinFilter::LinearMipmapNearest, TextureMinificationFilter::LinearMipMapNearest},
      {MinFilter::NearestMipmapLinear, TextureMinificationFilter::NearestMipMapLinear},
      {MinFilter::LinearMipmapLinear, TextureMinificationFilter::LinearMipMapLinear},
  };
  for (const Case& c : cases) {
    Sampler sampler;
    sampler.min_filter = c.min;
    EXPECT_EQ(texture_import_options(sampler).minification_filter, c.expected);
  }
  Sampler sampler;
  sampler.mag_filter = MagFilter::Nearest;
  // The two directions get different modes, so swapping s and t would be noticed.
  sampler.wrap_s = WrapMode::ClampToEdge;
  sampler.wrap_t = WrapMode::MirroredRepeat;
  const TextureImportOptions options = texture_import_options(sampler);
  EXPECT_EQ(options.magnification_filter, TextureMagnificationFilter::Nearest);
  EXPECT_EQ(options.s_wrap_mode, TextureWrapMode::ClampToEdge);
  EXPECT_EQ(options.t_wrap_mode, TextureWrapMode::MirroredRepeat);
  // A glTF sampler has no setting for anisotropy or the highest mip level, so these come from the
  // import options.
  EXPECT_EQ(options.anisotropy, 16.0f);
  EXPECT_EQ(options.max_level, 1000u);
}

TEST(EmbeddedTexture, WebpAndOtherImagesDecodeAndBrokenOnesFail) {
  Sampler nearest;
  nearest.min_filter = MinFilter::Nearest;
  auto webp = import_embedded_texture(webp_image(3, 2), nearest);
  ASSERT_TRUE(webp) << webp.error().to_string();
  EXPECT_EQ(webp->kind(), ResourceKind::Embedded);
  EXPECT_EQ(webp->data_ref()->rectangle_size(), (std::pair<u32, u32>{3, 2}));
  // Byte 4 * 5 + 3 = 23 is the alpha of the last of six pixels. The generator wrote 23 * 7 = 161
  // there.
  EXPECT_EQ(webp->data_ref()->bytes[4 * 5 + 3], static_cast<u8>(23 * 7));  // lossless pixels survive
  // The sampler has to be applied on the WebP path too, not just to images the texture system
  // decodes.
  EXPECT_EQ(webp->data_ref()->minification_filter, TextureMinificationFilter::Nearest);

  auto bmp = import_embedded_texture(bmp_image(2, 2), Sampler{});
  ASSERT_TRUE(bmp);
  EXPECT_EQ(bmp->data_ref()->rectangle_size(), (std::pair<u32, u32>{2, 2}));

  // Damaged WebP data goes to the texture system as it is, which refuses it.
  std::vector<u8> damaged = webp_image(3, 2);
  // Twenty bytes hold the 12-byte RIFF header and the 8-byte chunk header, so none of the image
  // data is left.
  damaged.resize(20);
  auto refused = import_embedded_texture(damaged, Sampler{});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), GltfMaterialError::Kind::Texture);
  EXPECT_TRUE(refused.error().to_string().starts_with("Image loading error ")) << refused.error().to_string();
}

TEST(EmbeddedTexture, WebpImagesLargerThanAnImportDecodesAreRefusedUnread) {
  // A lossless image whose header is made to announce 16384 x 16384 pixels (1 GiB of RGBA).
  std::vector<u8> huge = webp_image(3, 2);
  // The edit below depends on this layout: the first chunk must be the lossless image itself,
  // whose size bits begin at byte 21, after the signature byte.
  ASSERT_EQ(std::string(huge.begin() + 12, huge.begin() + 16), "VP8L");
  u32 bits = 0;
  // Copied through memcpy because offset 21 is not aligned for a u32. The bit positions assume a
  // little-endian machine, matching the order in the file.
  std::memcpy(&bits, huge.data() + 21, 4);
  // The low 28 bits hold width and height, 14 bits each and stored minus one, so 16383 stands for
  // 16384. The upper four bits, alpha flag and version, are kept.
  bits = (bits & ~0x0FFFFFFFu) | 16383u | (16383u << 14);
  std::memcpy(huge.data() + 21, &bits, 4);
  int width = 0, height = 0;
  // The library still accepts the changed header, so the refusal below comes from the import's own
  // limit and not from a damaged file.
  ASSERT_TRUE(WebPGetInfo(huge.data(), huge.size(), &width, &height));
  ASSERT_EQ(width, 16384);

  auto refused = import_embedded_texture(huge, Sampler{});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), GltfMaterialError::Kind::Texture);
  // The side of 16384 is still within its limit. The pixel count decides: 16384 * 16384 =
  // 268435456, four times the number allowed.
  EXPECT_EQ(refused.error().to_string(),
            "WebP image of 16384 x 16384 pixels is larger than an import decodes (67108864 pixels, 16384 on a side)");
}

// ---- Textures and the search for image files ----------------------------------------------------

class ImportTextures : public ScratchFolderTest {
 protected:
  // The model path serves as the starting point for finding images and need not exist: the tests
  // with embedded images pass models/a.glb without writing it.
  ImportContext context_of(const std::filesystem::path& model_path) {
    return ImportContext{model_path, {}, manager().state()->resource_io, manager(), false};
  }
};

TEST_F(ImportTextures, TexturesOnOneEmbeddedImageShareItsFirstResource) {
  Document document;
  Sampler clamp;
  clamp.wrap_s = WrapMode::ClampToEdge;
  document.samplers = {clamp};
  Texture first;
  first.source = 0;
  // Only this texture names the clamping sampler. The second one uses the same image without a
  // sampler.
  first.sampler = 0;
  Texture second;
  second.source = 0;
  Texture webp;  // given only through the WebP extension
  webp.webp_source = 1;
  document.textures = {first, second, webp};
  std::vector<SourceImage> images(2);
  // The images have different sizes, so the size checked later tells which one a texture received.
  images[0].data = bmp_image(1, 1);
  images[1].data = webp_image(2, 2);

  auto textures = block_on(import_textures(document, images, context_of("models/a.glb")));
  ASSERT_TRUE(textures) << textures.error().to_string();
  ASSERT_EQ(textures->size(), 3u);
  // One image gives one resource, made with the settings of the first texture that uses it. The
  // second texture therefore clamps as well, although it names no sampler.
  EXPECT_EQ((*textures)[0], (*textures)[1]);
  EXPECT_EQ((*textures)[0]->data_ref()->s_wrap_mode, TextureWrapMode::ClampToEdge);
  EXPECT_EQ((*textures)[2]->data_ref()->rectangle_size(), (std::pair<u32, u32>{2, 2}));

  // A texture with no source we read stays unbound; one naming a missing image is an error.
  document.textures[1].source.reset();
  auto unbound = block_on(import_textures(document, images, context_of("models/a.glb")));
  ASSERT_TRUE(unbound) << unbound.error().to_string();
  // The unbound texture keeps its place as an empty entry, so the indices after it stay valid.
  ASSERT_EQ(unbound->size(), 3u);
  EXPECT_FALSE((*unbound)[1]);
  // Index 5 with two images is a mistake in the document, so the whole import fails instead of
  // leaving one entry empty.
  document.textures[1].source = 5;
  auto invalid = block_on(import_textures(document, images, context_of("models/a.glb")));
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().kind(), GltfMaterialError::Kind::InvalidIndex);
}

TEST_F(ImportTextures, EmbeddedImagesDecodedOnThePoolMatchOnesDecodedInLine) {
  Document document;
  Sampler clamp;
  clamp.wrap_s = WrapMode::ClampToEdge;
  Sampler flat;
  flat.min_filter = MinFilter::Linear;
  document.samplers = {clamp, flat};
  std::vector<SourceImage> images(4);
  images[0].data = bmp_image(8, 8, {200, 10, 40, 255});
  images[1].data = bmp_image(16, 4, {1, 2, 3, 128});
  images[2].data = bmp_image(5, 3);
  // No texture names this image at first, so both imports can succeed before the failure is
  // tested.
  images[3].data = {1, 2, 3};  // not an image: its texture fails the import
  for (usize image = 0; image < 3; ++image) {
    Texture texture;
    texture.source = image;
    // The third texture has no sampler, which puts the default settings into the comparison.
    if (image < 2) texture.sampler = image;
    document.textures.push_back(texture);
  }
  // Repeats texture 0 at index 3, to show that sharing also holds when images are decoded on the
  // pool.
  document.textures.push_back(document.textures[0]);
  // The missing resource manager is what makes this import decode in line; the other context
  // passes one and so reaches its pool.
  ImportContext in_line{"models/a.glb", {}, manager(4).state()->resource_io, std::nullopt, false};
  const ImportContext pooled{"models/a.glb", {}, manager(4).state()->resource_io, manager(4), false};
  auto want = block_on(import_textures(document, images, in_line));
  auto got = block_on(import_textures(document, images, pooled));
  ASSERT_TRUE(want) << want.error().to_string();
  ASSERT_TRUE(got) << got.error().to_string();
  ASSERT_EQ(got->size(), 4u);
  EXPECT_EQ((*got)[0], (*got)[3]);
  for (usize i = 0; i < 3; ++i) {
    // The resources themselves differ between the two imports, so their contents are compared.
    const auto a = (*want)[i]->data_ref();
    const auto b = (*got)[i]->data_ref();
    EXPECT_EQ(a->bytes, b->bytes) << i;
    EXPECT_EQ(a->mip_count, b->mip_count) << i;
    EXPECT_EQ(a->rectangle_size(), b->rectangle_size()) << i;
    EXPECT_EQ(a->s_wrap_mode, b->s_wrap_mode) << i;
    EXPECT_EQ(a->minification_filter, b->minification_filter) << i;
  }
  EXPECT_EQ((*got)[0]->data_ref()->s_wrap_mode, TextureWrapMode::ClampToEdge);
  // Linear minification reads no mipmaps, so this texture has just its base level. The 5 x 3 image
  // without a sampler gets a second one.
  EXPECT_EQ((*got)[1]->data_ref()->mip_count, 1u);
  EXPECT_EQ((*got)[2]->data_ref()->mip_count, 2u);
  // A broken image fails the pooled import as it fails the other.
  Texture broken;
  broken.source = 3;
  document.textures.push_back(broken);
  auto failed = block_on(import_textures(document, images, pooled));
  ASSERT_FALSE(failed);
  // The kinds are compared with each other, so the test does not fix which kind it is.
  EXPECT_EQ(failed.error().kind(), block_on(import_textures(document, images, in_line)).error().kind());
}

TEST_F(ImportTextures, RecursiveUpLooksInTheModelsFolderThenEachEnclosingOne) {
  // The default options select the upward search. The model file is not written; its path alone
  // gives the folders to visit.
  const auto search = [&](const std::filesystem::path& image) {
    return block_on(search_for_path(image, MaterialSearchOptions{}, "models/props/barrel.glb",
                                    std::make_shared<FsResourceIo>()));
  };
  EXPECT_EQ(search("tex/wood.png"), std::nullopt);
  // Files are added from the outermost folder inwards, and each new one must win over those
  // already there. In the opposite order the innermost file would hide the others from the start.
  write("tex/wood.png", "x");
  EXPECT_EQ(search("tex/wood.png"), std::filesystem::path("tex/wood.png"));
  write("models/tex/wood.png", "x");
  EXPECT_EQ(search("tex/wood.png"), std::filesystem::path("models/tex/wood.png"));
  write("models/props/tex/wood.png", "x");
  EXPECT_EQ(search("tex/wood.png"), std::filesystem::path("models/props/tex/wood.png"));
}

TEST_F(ImportTextures, TheOtherSearchRules) {
  const auto io = std::make_shared<FsResourceIo>();
  write("deep/er/wall.png", "x");
  const auto search = [&](MaterialSearchOptions options, const std::filesystem::path& image) {
    return block_on(search_for_path(image, std::move(options), "models/m.glb", io));
  };
  // This file is not written, yet its path is returned: this rule and the next build a path
  // without looking whether it exists.
  EXPECT_EQ(search({MaterialSearchOptions::MaterialsDirectory{"textures"}}, "a.png"),
            std::filesystem::path("textures/a.png"));
  EXPECT_EQ(search({MaterialSearchOptions::UsePathDirectly{}}, "x/a.png"), std::filesystem::path("x/a.png"));
  // Searches the folders below the working directory for the file name, so wall.png is found two
  // levels down.
  const auto found = search({MaterialSearchOptions::WorkingDirectory{}}, "wall.png");
  ASSERT_TRUE(found);
  // The path may carry a leading "./", so it is normalised before comparing.
  EXPECT_EQ(found->lexically_normal(), std::filesystem::path("deep/er/wall.png"));
  EXPECT_EQ(search({MaterialSearchOptions::WorkingDirectory{}}, "none.png"), std::nullopt);
}

TEST_F(ImportTextures, ImageFilesAreRequestedFromTheManagerOrReported) {
  write("data/level/tex/wall.bmp", bmp_image(4, 4));
  write("data/level/tex/leaf.webp", webp_image(1, 1));
  Document document;
  Texture texture;
  texture.source = 0;
  // Two textures use one image, to show both the sharing and the number of warnings below.
  document.textures = {texture, texture};
  std::vector<SourceImage> images(1);
  images[0].kind = SourceImage::Kind::External;
  images[0].path = "tex/wall.bmp";
  images[0].uri = "tex/wall.bmp";
  const ImportContext context = context_of("data/level/map.glb");

  auto textures = block_on(import_textures(document, images, context));
  ASSERT_TRUE(textures) << textures.error().to_string();
  EXPECT_EQ((*textures)[0], (*textures)[1]);  // the manager shares the file's resource
  // The import hands out a resource that may still be loading, so it is waited for before its size
  // is read.
  auto loaded = block_on((*textures)[0]->wait());
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  EXPECT_EQ(loaded->data_ref()->rectangle_size(), (std::pair<u32, u32>{4, 4}));

  // Without a resource manager a found image file cannot be requested: it stays unbound.
  ImportContext without_manager = context;
  without_manager.resource_manager.reset();
  auto unbound = block_on(import_textures(document, images, without_manager));
  ASSERT_TRUE(unbound);
  EXPECT_EQ((*unbound)[0], std::nullopt);

  // An image file no texture loader reads stays unbound; one that is not found fails the step.
  images[0].path = images[0].uri = "tex/leaf.webp";
  // Declared outside so that the lambda can assign it while the log is captured.
  std::expected<TextureList, GltfMaterialError> unreadable;
  const auto logged = log_of([&] { unreadable = block_on(import_textures(document, images, context)); });
  ASSERT_TRUE(unreadable);
  // WebP decodes when embedded in the model, but an image file is left to the manager's loaders,
  // and none of them takes this one.
  EXPECT_EQ((*unreadable)[0], std::nullopt);
  // Both textures use the image, and two warnings are logged.
  EXPECT_EQ(lines_at(logged, LogLevel::Warning).size(), 2u);

  images[0].path = images[0].uri = "tex/gone%20missing.png";
  auto missing = block_on(import_textures(document, images, context));
  ASSERT_FALSE(missing);
  // The "%20" stays as it is because the path was set by hand here; decoding belongs to
  // `import_images`, which this test does not call.
  EXPECT_EQ(missing.error().to_string(), "Texture not found: \"tex/gone%20missing.png\"");
}


TEST_F(ImportTextures, ImageUrisAreDecodedAndStayInsideTheModelsFolder) {
  write("data/level/tex/old wall.bmp", bmp_image(2, 2));
  Document document;
  Image image;
  image.uri = "tex/old%20wall.bmp";
  Texture texture;
  texture.source = 0;
  document.images = {image};
  document.textures = {texture};
  // Turns the uri into a path, "%20" becoming a space, so that the search below finds the file
  // named "old wall.bmp".
  auto images = import_images(document, {});
  ASSERT_TRUE(images) << images.error().to_string();
  auto textures = block_on(import_textures(document, *images, context_of("data/level/map.glb")));
  ASSERT_TRUE(textures) << textures.error().to_string();
  auto loaded = block_on((*textures)[0]->wait());
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  EXPECT_EQ(loaded->data_ref()->rectangle_size(), (std::pair<u32, u32>{2, 2}));

  // The second uri enters tex and then climbs two levels, ending one above the model's folder.
  // None of these files exists, yet the error concerns the uri and not a missing file: the refusal
  // comes before any search.
  for (const char* uri : {"../secret.bmp", "tex/../../secret.bmp", "/etc/secret.bmp"}) {
    document.images[0].uri = uri;
    auto refused = import_images(document, {});
    ASSERT_FALSE(refused) << uri;
    EXPECT_EQ(refused.error().kind(), GltfMaterialError::Kind::UnsupportedURI) << uri;
  }
}

}  // namespace
}  // namespace torvu::gltf::material_test
