/*
 * Builds the fixed GPU resources of a renderer: its shader passes, a BRDF look-up table, one-texel
 * dummy textures, samplers, and a quad and a cube mesh. The pass texts are put together on the
 * CPU: make_texts joins shared GLSL pieces, property lists and texture lists, and assemble wraps
 * each set with its draw state into one shader definition. RendererResources::create uploads
 * textures, buffers, samplers and meshes, then calls ShadersContainer::create, which turns the
 * texts into render passes strictly by their position in the list. The texts and the table's bytes
 * are computed once, at first use, and kept for the life of the program. Creation stops at the
 * first step that fails and hands that step's error to the caller.
 */
#include "torvu-impl/renderer/resources.hpp"

#include <array>
#include <cmath>

#include <fmt/format.h>
#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>

#include "torvu-impl/renderer/cache/geometry_cache.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"
#include "torvu-material/built_in_shader.hpp"

namespace torvu {

namespace resources_cpp {

// The five names in braces are filled in by assemble. The text is given to fmt at run time, so a
// new placeholder without a matching fmt::arg throws a format error when the texts are first built
// instead of failing to compile, and a literal brace would have to be doubled.
constexpr std::string_view kCommonState = R"(draw_parameters: DrawParameters(
                cull_face: None,
                color_write: ColorMask(red: true, green: true, blue: true, alpha: true),
                depth_write: {depth_write},
                stencil_test: None,
                depth_test: {depth_test},
                blend: {blend},
                stencil_op: StencilOp(fail: Keep, zfail: Keep, zpass: {zpass}, write_mask: 0xFFFF_FFFF),
            ))";

constexpr std::string_view kAlphaBlend =
    "Some(BlendParameters(func: BlendFunc(sfactor: SrcAlpha, dfactor: OneMinusSrcAlpha, alpha_sfactor: SrcAlpha, "
    "alpha_dfactor: OneMinusSrcAlpha), equation: BlendEquation(rgb: Add, alpha: Add)))";
// Adds the fragment to the target unscaled, alpha too, so lights pile up one pass after another
// and their order does not matter. A fragment of zeros leaves the target as it was.
constexpr std::string_view kAdditiveBlend =
    "Some(BlendParameters(func: BlendFunc(sfactor: One, dfactor: One, alpha_sfactor: One, alpha_dfactor: One), "
    "equation: BlendEquation(rgb: Add, alpha: Add)))";

// The default vertex stage, for meshes with a position at location 0 and a texture coordinate at
// location 1. It reads properties.worldViewProjection, so a pass that keeps it must declare that
// matrix, and its fragment stage can take texCoord as an input.
constexpr std::string_view kFullScreenVertex = R"(
                layout(location = 0) in vec3 vertexPosition;
                layout(location = 1) in vec2 vertexTexCoord;
                out vec2 texCoord;
                void main()
                {
                    texCoord = vertexTexCoord;
                    gl_Position = properties.worldViewProjection * vec4(vertexPosition, 1.0);
                }
)";

// The parts of one pass that differ from the shared layout. The fields are views that own nothing,
// so the strings behind them must outlive the call to assemble; make_texts keeps its joined
// strings in locals for that. Designated initialisers have to follow the order of declaration,
// which is why fragment, set by every pass, can still come last after the defaulted fields.
struct Text {
  std::string_view name;
  std::string_view textures;  // "(name, SamplerKind)" pairs as the resource lines
  // The inside of the property group's list. Each properties.x that the pass's vertex, prefix or
  // fragment text reads needs an entry here, including those read by helper functions the pass
  // never calls, as these are compiled as well.
  std::string_view properties;
  std::string_view depth_write = "false";
  std::string_view depth_test = "None";
  std::string_view blend = "None";
  // The stencil operation for a fragment that passes; the operations for failing fragments are
  // fixed to Keep in kCommonState.
  std::string_view zpass = "Keep";
  std::string_view vertex = kFullScreenVertex;
  std::string_view fragment;
};

// `prefix` goes before the fragment text (the G-buffer reading of the deferred lights).
std::string assemble(const Text& t, std::string_view prefix = {}) {
  // Turns the "name,kind;name,kind" list into one resource line per texture. The running number is
  // the binding, so the order of the list is the order of the binding points:
  // "a,Sampler2D;b,SamplerCube" gives a binding 0 and b binding 1. An empty list yields no texture
  // line at all.
  std::string resources;
  u32 binding = 0;
  std::string_view rest = t.textures;
  while (!rest.empty()) {
    const usize comma = rest.find(',');
    // The last entry may have no semicolon. Then end is npos, the length computed for kind is
    // larger than what remains, and substr cuts it at the end of the list. The comma is not
    // optional: without it the name and kind would both be taken from the wrong characters.
    const usize end = rest.find(';');
    const std::string_view name = rest.substr(0, comma);
    const std::string_view kind = rest.substr(comma + 1, end - comma - 1);
    resources += fmt::format("        (name: \"{}\", kind: Texture(kind: {}, fallback: White), binding: {}),\n", name,
                             kind, binding++);
    // A trailing semicolon leaves an empty rest and ends the loop, so a list that ends in one can
    // be used alone or have more entries appended.
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  }
  // The property group also has binding 0. It does not take a number from the textures' count, so
  // adding a property never shifts a texture.
  resources += fmt::format("        (name: \"properties\", kind: PropertyGroup([{}]), binding: 0),\n", t.properties);
  const std::string state = fmt::format(fmt::runtime(kCommonState), fmt::arg("depth_write", t.depth_write),
                                        fmt::arg("depth_test", t.depth_test), fmt::arg("blend", t.blend),
                                        fmt::arg("zpass", t.zpass));
  // The GLSL goes in as arguments, not as part of the format string, so its braces reach the
  // output untouched. Both stages sit between r#" and "#, so a shader text must not contain a
  // quote followed by a hash sign, which would end the raw string early. The prefix comes directly
  // before the fragment text, so its declarations are visible to main.
  return fmt::format(
      "(\n    name: \"{}\",\n    resources: [\n{}    ],\n    passes: [\n        (\n            name: \"Primary\",\n"
      "            {},\n            vertex_shader: r#\"{}\"#,\n            fragment_shader: r#\"{}\"#,\n        ),\n"
      "    ],\n)",
      t.name, resources, state, t.vertex, std::string(prefix) + std::string(t.fragment));
}

// These take bindings 0 to 3 in every deferred light, and the closing semicolon lets each light
// append its own maps from binding 4 on. For the spot light that puts spotShadowTexture at 4 and
// cookieTexture at 5.
constexpr std::string_view kDeferredCommonTextures =
    "depthTexture,Sampler2D;colorTexture,Sampler2D;normalTexture,Sampler2D;materialTexture,Sampler2D;";

// The G-buffer of a fragment, decoded; a pixel that no surface wrote has alpha 0 and gets no light.
constexpr std::string_view kGBufferRead = R"(
                in vec2 texCoord;
                out vec4 FragColor;
                struct TSurface { vec3 position; vec3 albedo; vec3 normal; float metallic; float roughness; float alpha; };
                TSurface ReadSurface()
                {
                    TSurface s;
                    float depth = texture(depthTexture, texCoord).r;
                    s.position = S_UnProject(vec3(texCoord, depth), properties.invViewProj);
                    vec4 diffuse = texture(colorTexture, texCoord);
                    s.albedo = S_SRGBToLinear(diffuse).rgb;
                    s.alpha = diffuse.a;
                    s.normal = normalize(texture(normalTexture, texCoord).xyz * 2.0 - 1.0);
                    vec4 material = texture(materialTexture, texCoord);
                    s.metallic = material.r;
                    s.roughness = material.g;
                    return s;
                }
                vec3 Lighting(TSurface s, vec3 toLight, vec3 color)
                {
                    TPBRContext ctx;
                    ctx.lightColor = color;
                    ctx.viewVector = normalize(properties.cameraPosition - s.position);
                    ctx.fragmentToLight = toLight;
                    ctx.fragmentNormal = s.normal;
                    ctx.metallic = s.metallic;
                    ctx.roughness = s.roughness;
                    ctx.albedo = s.albedo;
                    return S_PBR_CalculateLight(ctx);
                }
)";

// The start of a point or spot light's fragment: the surface (none drawn: no light), the direction
// to the light and its fall-off with distance.
constexpr std::string_view kLocalLightStart = R"(
                void main()
                {
                    TSurface s = ReadSurface();
                    if (s.alpha < 0.5) discard;
                    vec3 toLight = properties.lightPos - s.position;
                    float d = length(toLight);
                    vec3 L = toLight / max(d, 0.000001);
                    float attenuation = S_LightDistanceAttenuation(d, properties.lightRadius);
)";

// The soft look-up's 9 x 9 grid of half-texel steps, read with nearest sampling, lands on 5 x 5
// texels: along each axis the odd steps fall on the texel of a neighbouring even step (the one
// after it when the position lies in the first half of its texel, else the one before). Each
// texel is read once and counted as often as the grid would have read it.
constexpr std::string_view kNearestGridShadow = R"(
                float GridShadowFactor(bool shadowsEnabled, bool softShadows, float shadowBias, vec3 fragmentPosition,
                                       mat4 lightViewProjMatrix, float shadowMapInvSize, sampler2D shadowMap)
                {
                    ivec2 size = textureSize(shadowMap, 0);
                    if (!shadowsEnabled || !softShadows || size.x != size.y ||
                        abs(shadowMapInvSize * float(size.x) - 1.0) > 1e-6)
                    {
                        return S_SpotShadowFactor(shadowsEnabled, softShadows, shadowBias, fragmentPosition,
                                                  lightViewProjMatrix, shadowMapInvSize, shadowMap);
                    }
                    vec3 lightSpacePosition = S_Project(fragmentPosition, lightViewProjMatrix);
                    float depth = lightSpacePosition.z - shadowBias;
                    vec2 texel = lightSpacePosition.xy * float(size.x);
                    vec2 base = floor(texel);
                    bvec2 secondHalf = greaterThanEqual(texel - base, vec2(0.5));
                    float accumulator = 0.0;
                    for (int y = -2; y <= 2; ++y)
                    {
                        float wy = (y == 2 && !secondHalf.y) || (y == -2 && secondHalf.y) ? 1.0 : 2.0;
                        for (int x = -2; x <= 2; ++x)
                        {
                            float wx = (x == 2 && !secondHalf.x) || (x == -2 && secondHalf.x) ? 1.0 : 2.0;
                            vec2 at = (base + vec2(float(x), float(y)) + 0.5) * shadowMapInvSize;
                            if (depth <= texture(shadowMap, at).r)
                            {
                                accumulator += wx * wy;
                            }
                        }
                    }
                    return accumulator / 81.0;
                }
)";

// The sun's shadow of a lit pixel: its cascade is chosen first and only that layer of the
// cascades' array is read, with the soft look-up's weighted 5 x 5 texels (as GridShadowFactor
// reads them) or one texel for hard shadows. One layer read in one loop: a software rasteriser
// runs every branch of a pixel block, so one branch per cascade would cost it all three maps.
constexpr std::string_view kSunCascadeShadow = R"(
                float CascadeShadow(float layer, mat4 lightViewProj, vec3 P)
                {
                    vec3 ls = S_Project(P, lightViewProj);
                    float depth = ls.z - properties.shadowBias;
                    if (!properties.softShadows)
                    {
                        return depth > texture(shadowCascades, vec3(ls.xy, layer)).r ? 0.0 : 1.0;
                    }
                    float side = float(textureSize(shadowCascades, 0).x);
                    float invSide = 1.0 / side;
                    vec2 texel = ls.xy * side;
                    vec2 base = floor(texel);
                    bvec2 secondHalf = greaterThanEqual(texel - base, vec2(0.5));
                    vec2 firstWeight = vec2(secondHalf.x ? 1.0 : 2.0, secondHalf.y ? 1.0 : 2.0);
                    vec2 lastWeight = vec2(secondHalf.x ? 2.0 : 1.0, secondHalf.y ? 2.0 : 1.0);
                    vec2 origin = (base - 1.5) * invSide;
                    float accumulator = 0.0;
                    for (int y = 0; y < 5; ++y)
                    {
                        float row = 0.0;
                        for (int x = 0; x < 5; ++x)
                        {
                            float wx = x == 0 ? firstWeight.x : (x == 4 ? lastWeight.x : 2.0);
                            vec2 at = origin + vec2(float(x), float(y)) * invSide;
                            row += depth <= texture(shadowCascades, vec3(at, layer)).r ? wx : 0.0;
                        }
                        accumulator += row * (y == 0 ? firstWeight.y : (y == 4 ? lastWeight.y : 2.0));
                    }
                    return accumulator / 81.0;
                }
                float SunShadow(vec3 P)
                {
                    if (!properties.shadowsEnabled) return 1.0;
                    float z = abs((properties.viewMatrix * vec4(P, 1.0)).z);
                    int cascade = z <= properties.cascadeDistances[0] ? 0
                                : (z <= properties.cascadeDistances[1] ? 1 : (z <= properties.cascadeDistances[2] ? 2 : 3));
                    if (cascade == 3) return 1.0;
                    return CascadeShadow(float(cascade), properties.lightViewProjMatrices[cascade], P);
                }
                // The sun's light at a surface pixel, alpha included; none where no surface was drawn.
                vec4 SunLight(vec3 P, vec3 albedo, float coverage, vec3 N, float metallic, float roughness)
                {
                    if (coverage < 0.5) return vec4(0.0);
                    TPBRContext ctx;
                    ctx.lightColor = properties.lightColor.rgb;
                    ctx.viewVector = normalize(properties.cameraPosition - P);
                    ctx.fragmentToLight = properties.lightDirection;
                    ctx.fragmentNormal = N;
                    ctx.metallic = metallic;
                    ctx.roughness = roughness;
                    ctx.albedo = albedo;
                    vec3 lit = S_PBR_CalculateLight(ctx);
                    return SunShadow(P) * vec4(properties.lightIntensity * lit, properties.lightColor.a);
                }
)";

// Ambient (and image-based) light and the sun in one pass over the G-buffer: one read of each
// G-buffer texel, one blend. The quad lies on the far plane and passes the depth test only where
// a surface was drawn, so sky pixels, which neither light changes, run no fragment shader.
// The colour blends as the ambient pass's own blend followed by the sun's addition:
// ambient * a + sun + destination * (1 - a).
// The ambient passes' properties: the ambient colour alone, or with the sky box and the two
// probes; the passes that light the sun too add the sun's.
constexpr std::string_view kAmbientColorProperties =
    "(name: \"worldViewProjection\", kind: Matrix4()), (name: \"ambientColor\", kind: Vector4()), "
    "(name: \"cameraPosition\", kind: Vector3()), (name: \"invViewProj\", kind: Matrix4()), (name: "
    "\"environmentLightingBrightness\", kind: Float())";
// Extends the ambient-colour list with the sky box switch, the blend between the two probes, and
// for each probe a box, a centre and a parallax flag. The flag is a float that the shader compares
// with 0.5, so 0 turns the correction off and 1 turns it on.
constexpr std::string_view kAmbientProbeProperties =
    "(name: \"worldViewProjection\", kind: Matrix4()), (name: \"ambientColor\", kind: Vector4()), "
    "(name: \"cameraPosition\", kind: Vector3()), (name: \"invViewProj\", kind: Matrix4()), (name: "
    "\"skyboxLighting\", kind: Bool()), (name: \"environmentLightingBrightness\", kind: Float()), "
    "(name: \"probeBlend\", kind: Float()), (name: \"probeBoxMin0\", kind: Vector3()), (name: "
    "\"probeBoxMax0\", kind: Vector3()), (name: \"probeBoxCenter0\", kind: Vector3()), (name: "
    "\"probeParallaxEnabled0\", kind: Float()), (name: \"probeBoxMin1\", kind: Vector3()), (name: "
    "\"probeBoxMax1\", kind: Vector3()), (name: \"probeBoxCenter1\", kind: Vector3()), (name: "
    "\"probeParallaxEnabled1\", kind: Float())";
// Starts with a comma because it is appended to a list that already has entries, and leaves out
// cameraPosition and invViewProj, which that list brings. The two arrays hold three cascades. The
// shader takes the first distance that is not less than the view depth, so distances must ascend:
// with 10, 30 and 90 a depth of 25 uses cascade 1, and a depth of 100 lies past the last one and
// gets no shadow.
constexpr std::string_view kSunProperties =
    ", (name: \"viewMatrix\", kind: Matrix4()), (name: "
    "\"lightViewProjMatrices\", kind: Matrix4Array(value: [], max_len: 3)), (name: \"lightColor\", kind: "
    "Vector4()), (name: \"lightDirection\", kind: Vector3()), (name: \"lightIntensity\", kind: Float()), "
    "(name: \"shadowsEnabled\", kind: Bool()), (name: \"shadowBias\", kind: Float()), (name: "
    "\"softShadows\", kind: Bool()), (name: \"cascadeDistances\", kind: FloatArray(value: [], max_len: 3))";

// Their textures in binding order: the G-buffer, then the probes' maps or the BRDF table alone,
// then the sun's cascades.
constexpr std::string_view kAmbientGBufferTextures =
    "diffuseTexture,Sampler2D;aoSampler,Sampler2D;bakedLightingTexture,Sampler2D;depthTexture,Sampler2D;"
    "normalTexture,Sampler2D;materialTexture,Sampler2D;";
// Appended after the six G-buffer textures, so these start at binding 6 and brdfLUT lands on 8.
// There is no closing semicolon, as kSunCascadeTextures brings its own separator.
constexpr std::string_view kAmbientProbeTextures =
    "prefilteredSpecularMap0,SamplerCube;irradianceMap0,SamplerCube;brdfLUT,Sampler2D;prefilteredSpecularMap1,"
    "SamplerCube;irradianceMap1,SamplerCube";
// Without the cube maps the table moves up to binding 6. Code that binds textures by number
// therefore has to tell the ambient-colour passes from the probe passes.
constexpr std::string_view kAmbientColorTextures = "brdfLUT,Sampler2D";
// The opening semicolon closes the entry before it. The cascades become binding 11 after the probe
// list and binding 7 after the ambient-colour list.
constexpr std::string_view kSunCascadeTextures = ";shadowCascades,Sampler2DArray";

// The source colour has the factor One because the shader has already multiplied the ambient part
// by its coverage, while the sun's part must not be scaled by it. With ambient 0.6, coverage 0.5,
// sun 0.2 and a target of 0.4 the result is 0.3 + 0.2 + 0.2 = 0.7. The alpha factors are those of
// kAlphaBlend.
constexpr std::string_view kAmbientSunBlend =
    "Some(BlendParameters(func: BlendFunc(sfactor: One, dfactor: OneMinusSrcAlpha, alpha_sfactor: SrcAlpha, "
    "alpha_dfactor: OneMinusSrcAlpha), equation: BlendEquation(rgb: Add, alpha: Add)))";

// Prefix of the passes that add the sun to the ambient light. G-buffer texels are fetched at the
// fragment's own pixel, so the G-buffer and the target must share one pixel grid; only the
// position still uses texCoord. The sun takes the alpha of the diffuse texel as its coverage, and
// below 0.5 it contributes zero instead of discarding, so the ambient part of the pixel is still
// written. SunLight has to be declared before this text, which fixes the order of the joined
// prefix.
constexpr std::string_view kAmbientSunRead = R"(
                in vec2 texCoord;
                out vec4 FragColor;
                struct TAmbientSurface { vec3 P; vec4 diffuse; vec3 albedo; vec3 N; vec4 material; };
                TAmbientSurface ReadAmbientSurface()
                {
                    TAmbientSurface s;
                    ivec2 pixel = ivec2(gl_FragCoord.xy);
                    float depth = texelFetch(depthTexture, pixel, 0).r;
                    s.P = S_UnProject(vec3(texCoord, depth), properties.invViewProj);
                    s.diffuse = texelFetch(diffuseTexture, pixel, 0);
                    s.albedo = S_SRGBToLinear(s.diffuse).rgb;
                    s.N = normalize(texelFetch(normalTexture, pixel, 0).xyz * 2.0 - 1.0);
                    s.material = texelFetch(materialTexture, pixel, 0);
                    return s;
                }
                void WriteAmbientSun(TAmbientSurface s, vec3 ambient, float coverage)
                {
                    vec4 sun = SunLight(s.P, s.albedo, s.diffuse.a, s.N, s.material.r, s.material.g);
                    FragColor = vec4(ambient * coverage + sun.rgb, coverage);
                }
)";

// The reflection direction towards a probe's box, for probes that correct for parallax.
constexpr std::string_view kProbeCorrected = R"(
                vec3 Corrected(vec3 P, vec3 R, float enabled, vec3 boxMin, vec3 boxMax, vec3 center)
                {
                    if (enabled < 0.5) return R;
                    vec3 a1 = (boxMax - P) / R;
                    vec3 a2 = (boxMin - P) / R;
                    vec3 far = max(a1, a2);
                    float t = min(far.x, min(far.y, far.z));
                    return P + R * t - center;
                }
)";

// The surface of an ambient pass on its own, sampled at the quad's texture coordinates.
constexpr std::string_view kAmbientSampledSurface = R"(
                    float depth = texture(depthTexture, texCoord).r;
                    vec3 P = S_UnProject(vec3(texCoord, depth), properties.invViewProj);
                    vec3 albedo = S_SRGBToLinear(texture(diffuseTexture, texCoord)).rgb;
                    vec3 N = normalize(texture(normalTexture, texCoord).xyz * 2.0 - 1.0);
                    vec4 material = texture(materialTexture, texCoord);
)";

// The surface of a pass that lights the sun too, as ReadAmbientSurface read it.
constexpr std::string_view kAmbientSunSurface = R"(
                    TAmbientSurface s = ReadAmbientSurface();
                    vec3 P = s.P;
                    vec3 albedo = s.albedo;
                    vec3 N = s.N;
                    vec4 material = s.material;
)";

// The reflection from the sky box or the probes (the ambient colour when the sky box is off).
constexpr std::string_view kProbeReflection = R"(
                    vec3 R = -reflect(V, N);
                    float NdotV = max(dot(N, V), 0.0);
                    float mip = roughness * (floor(log2(float(textureSize(prefilteredSpecularMap0, 0).x))) + 1.0);
                    vec3 d0 = Corrected(P, R, properties.probeParallaxEnabled0, properties.probeBoxMin0,
                                        properties.probeBoxMax0, properties.probeBoxCenter0);
                    vec3 d1 = Corrected(P, R, properties.probeParallaxEnabled1, properties.probeBoxMin1,
                                        properties.probeBoxMax1, properties.probeBoxCenter1);
                    vec3 reflection = mix(textureLod(prefilteredSpecularMap0, d0, mip).rgb,
                                          textureLod(prefilteredSpecularMap1, d1, mip).rgb, properties.probeBlend);
                    if (!properties.skyboxLighting) reflection = properties.ambientColor.rgb;
)";

// The split-sum specular of the reflection and the occlusion.
constexpr std::string_view kAmbientSpecular = R"(
                    vec3 F0 = mix(vec3(0.04), albedo, metallic);
                    vec3 F = S_FresnelSchlickRoughness(NdotV, F0, roughness);
                    vec3 kD = (vec3(1.0) - F) * (1.0 - metallic);
                    vec2 envBRDF = texture(brdfLUT, vec2(NdotV, roughness)).rg;
                    vec3 specular = reflection * (F * envBRDF.x + envBRDF.y);
                    float occlusion = texture(aoSampler, texCoord).r * material.b;
)";

// The irradiance is looked up along the normal, without the box correction that the reflection
// gets. A blend of 0 takes the first probe alone and 1 the second. environmentLightingBrightness
// scales this diffuse part but not the reflection.
constexpr std::string_view kProbeDiffuse = R"(
                    vec3 irradiance = mix(texture(irradianceMap0, N).rgb, texture(irradianceMap1, N).rgb,
                                          properties.probeBlend);
                    vec3 envDiffuse = properties.environmentLightingBrightness *
                        (properties.skyboxLighting ? irradiance : properties.ambientColor.rgb) * albedo;
)";

// A piece's lines without the newline that opens its raw text.
std::string_view lines_of(std::string_view piece) { return piece.substr(1); }

// The first probe's reflection and irradiance alone, for a blend of 0: mixing in the second
// gives the first's values exactly then, so its two cube-map reads per pixel, which a software
// rasteriser pays for on every surface pixel, can go.
constexpr std::string_view kFirstProbeReflection = R"(
                    vec3 R = -reflect(V, N);
                    float NdotV = max(dot(N, V), 0.0);
                    float mip = roughness * (floor(log2(float(textureSize(prefilteredSpecularMap0, 0).x))) + 1.0);
                    vec3 d0 = Corrected(P, R, properties.probeParallaxEnabled0, properties.probeBoxMin0,
                                        properties.probeBoxMax0, properties.probeBoxCenter0);
                    vec3 reflection = textureLod(prefilteredSpecularMap0, d0, mip).rgb;
                    if (!properties.skyboxLighting) reflection = properties.ambientColor.rgb;
)";

// Must stay equal to kProbeDiffuse at a blend of 0, since the first-probe passes stand in for the
// blended ones there. A change to one of the two formulas belongs in the other as well.
constexpr std::string_view kFirstProbeDiffuse = R"(
                    vec3 irradiance = texture(irradianceMap0, N).rgb;
                    vec3 envDiffuse = properties.environmentLightingBrightness *
                        (properties.skyboxLighting ? irradiance : properties.ambientColor.rgb) * albedo;
)";

// The fragment text of the ambient passes: lit by the sky box or probes (`probes`; by the first
// probe only unless `blended`) or by the ambient colour alone, and on their own or lighting the
// sun in the same pass (`sun`, whose surface read and output come in the prefix kAmbientSunRead).
std::string ambient_fragment(bool probes, bool sun, bool blended = true) {
  // The opening newline mimics a raw text, so the result begins on a fresh line when assemble puts
  // it behind a prefix.
  std::string f = "\n";
  // With the sun these two declarations come from kAmbientSunRead, and a second declaration of the
  // same names would not compile.
  if (!sun) f += "                in vec2 texCoord;\n                out vec4 FragColor;\n";
  if (probes) f += lines_of(kProbeCorrected);
  f += "                void main()\n                {\n";
  // Either piece leaves the same four locals, P, albedo, N and material, and the code appended
  // below relies on nothing else about how the surface was read. The sun's piece also leaves s,
  // which the final write needs.
  f += lines_of(sun ? kAmbientSunSurface : kAmbientSampledSurface);
  f += "                    float metallic = material.r;\n"
       "                    float roughness = material.g;\n"
       "                    vec3 V = normalize(properties.cameraPosition - P);\n";
  // Each branch must define both NdotV and reflection, because kAmbientSpecular uses them next.
  // The probe pieces also use roughness and V, so they have to come after the lines that declare
  // those.
  if (probes)
    f += lines_of(blended ? kProbeReflection : kFirstProbeReflection);
  else
    f += "                    float NdotV = max(dot(N, V), 0.0);\n"
         "                    vec3 reflection = properties.ambientColor.rgb;\n";
  f += lines_of(kAmbientSpecular);
  // The sun's pass reads the baked light of its own pixel, where the bilinear read gives the same.
  f += sun ? "                    vec4 baked = texelFetch(bakedLightingTexture, ivec2(gl_FragCoord.xy), 0);\n"
           : "                    vec4 baked = texture(bakedLightingTexture, texCoord);\n";
  // Defines envDiffuse, the last input of the sum below. The branch has to match the one taken for
  // the reflection, as the cube maps and skyboxLighting exist only in passes built with probes.
  if (probes)
    f += lines_of(blended ? kProbeDiffuse : kFirstProbeDiffuse);
  else
    f += "                    vec3 envDiffuse = properties.environmentLightingBrightness * properties.ambientColor.rgb"
         " * albedo;\n";
  // The alpha of the baked light is the coverage of the ambient light. On its own the pass writes
  // it as alpha and leaves the multiplication to kAlphaBlend; with the sun WriteAmbientSun
  // multiplies the ambient colour first, because kAmbientSunBlend does not. Occlusion dims the
  // baked, diffuse and specular parts alike but never reaches the sun.
  f += sun ? "                    WriteAmbientSun(s, (baked.rgb + kD * envDiffuse + specular) * occlusion, "
             "baked.a);\n"
           : "                    FragColor = vec4((baked.rgb + kD * envDiffuse + specular) * occlusion, "
             "baked.a);\n";
  f += "                }\n";
  return f;
}

constexpr std::string_view kFxaaFragment = R"(
                in vec2 texCoord;
                out vec4 fragColor;
                float Luma(vec3 c) { return sqrt(dot(c, vec3(0.299, 0.587, 0.114))); }
                float LumaAt(vec2 uv) { return Luma(textureLod(screenTexture, uv, 0.0).rgb); }
                float LumaOffset(vec2 px, float x, float y) { return LumaAt(texCoord + vec2(x, y) * px); }
                float Quality(int i)
                {
                    if (i < 5) return 1.0;
                    if (i == 5) return 1.5;
                    if (i < 10) return 2.0;
                    if (i == 10) return 4.0;
                    return 8.0;
                }
                void main()
                {
                    vec2 px = properties.inverseScreenSize;
                    vec4 centre = textureLod(screenTexture, texCoord, 0.0);
                    float C = Luma(centre.rgb);
                    float D = LumaOffset(px, 0.0, -1.0);
                    float U = LumaOffset(px, 0.0, 1.0);
                    float L = LumaOffset(px, -1.0, 0.0);
                    float R = LumaOffset(px, 1.0, 0.0);
                    float lumaMin = min(C, min(min(D, U), min(L, R)));
                    float lumaMax = max(C, max(max(D, U), max(L, R)));
                    float range = lumaMax - lumaMin;
                    if (range < max(0.0312, lumaMax * 0.125))
                    {
                        fragColor = centre;
                        return;
                    }
                    float DL = LumaOffset(px, -1.0, -1.0);
                    float UR = LumaOffset(px, 1.0, 1.0);
                    float UL = LumaOffset(px, -1.0, 1.0);
                    float DR = LumaOffset(px, 1.0, -1.0);
                    float DU = D + U;
                    float LR = L + R;
                    float leftCorners = DL + UL;
                    float downCorners = DL + DR;
                    float rightCorners = DR + UR;
                    float upCorners = UR + UL;
                    float edgeHorizontal = abs(-2.0 * L + leftCorners) + abs(-2.0 * C + DU) * 2.0 +
                                           abs(-2.0 * R + rightCorners);
                    float edgeVertical = abs(-2.0 * U + upCorners) + abs(-2.0 * C + LR) * 2.0 +
                                         abs(-2.0 * D + downCorners);
                    bool horizontal = edgeHorizontal >= edgeVertical;
                    float stepLength = horizontal ? px.y : px.x;
                    float luma1 = horizontal ? D : L;
                    float luma2 = horizontal ? U : R;
                    float gradient1 = luma1 - C;
                    float gradient2 = luma2 - C;
                    bool steepest1 = abs(gradient1) >= abs(gradient2);
                    float gradientScaled = 0.25 * max(abs(gradient1), abs(gradient2));
                    float localAverage;
                    if (steepest1)
                    {
                        stepLength = -stepLength;
                        localAverage = 0.5 * (luma1 + C);
                    }
                    else
                    {
                        localAverage = 0.5 * (luma2 + C);
                    }
                    vec2 start = texCoord;
                    if (horizontal) start.y += stepLength * 0.5; else start.x += stepLength * 0.5;
                    vec2 offset = horizontal ? vec2(px.x, 0.0) : vec2(0.0, px.y);
                    vec2 uv1 = start - offset * Quality(0);
                    vec2 uv2 = start + offset * Quality(0);
                    float end1 = LumaAt(uv1) - localAverage;
                    float end2 = LumaAt(uv2) - localAverage;
                    bool reached1 = abs(end1) >= gradientScaled;
                    bool reached2 = abs(end2) >= gradientScaled;
                    if (!reached1) uv1 -= offset * Quality(1);
                    if (!reached2) uv2 += offset * Quality(1);
                    if (!(reached1 && reached2))
                    {
                        for (int i = 2; i < 12; ++i)
                        {
                            if (!reached1)
                            {
                                end1 = LumaAt(uv1) - localAverage;
                                reached1 = abs(end1) >= gradientScaled;
                            }
                            if (!reached2)
                            {
                                end2 = LumaAt(uv2) - localAverage;
                                reached2 = abs(end2) >= gradientScaled;
                            }
                            if (!reached1) uv1 -= offset * Quality(i);
                            if (!reached2) uv2 += offset * Quality(i);
                            if (reached1 && reached2) break;
                        }
                    }
                    float distance1 = horizontal ? texCoord.x - uv1.x : texCoord.y - uv1.y;
                    float distance2 = horizontal ? uv2.x - texCoord.x : uv2.y - texCoord.y;
                    bool closer1 = distance1 < distance2;
                    float distanceFinal = min(distance1, distance2);
                    float edgeThickness = distance1 + distance2;
                    bool centreSmaller = C < localAverage;
                    bool correct = ((closer1 ? end1 : end2) < 0.0) != centreSmaller;
                    float pixelOffset = correct ? 0.5 - distanceFinal / edgeThickness : 0.0;
                    float average = (2.0 * (DU + LR) + leftCorners + rightCorners) / 12.0;
                    float s1 = clamp(abs(average - C) / range, 0.0, 1.0);
                    float s2 = (-2.0 * s1 + 3.0) * s1 * s1;
                    float subPixel = s2 * s2 * 0.75;
                    float finalOffset = max(pixelOffset, subPixel);
                    vec2 uv = texCoord;
                    if (horizontal) uv.y += finalOffset * stepLength; else uv.x += finalOffset * stepLength;
                    fragColor = vec4(textureLod(screenTexture, uv, 0.0).rgb, 1.0);
                }
)";

// Builds the texts in the order in which ShadersContainer::create picks them by index, from
// DeferredSpotLight at 0 to AmbientFirstProbeSunLight at 16. A new pass belongs at the end, along
// with a new index there; inserting one in the middle would hand every later member the wrong
// shader without any error here.
std::vector<std::string> make_texts() {
  std::vector<std::string> texts;
  const std::string gbuffer_textures(kAmbientGBufferTextures);
  const std::string ambient_probe_textures = gbuffer_textures + std::string(kAmbientProbeTextures);
  const std::string ambient_color_textures = gbuffer_textures + std::string(kAmbientColorTextures);
  const std::string ambient_probe_sun_textures = ambient_probe_textures + std::string(kSunCascadeTextures);
  const std::string ambient_color_sun_textures = ambient_color_textures + std::string(kSunCascadeTextures);
  // Both the probe and the ambient-colour sun passes use this list, so the latter declares probe
  // properties that its shader never reads. In return the two share one property layout.
  const std::string ambient_sun_properties = std::string(kAmbientProbeProperties) + std::string(kSunProperties);
  const std::string ambient_light = ambient_fragment(true, false);
  const std::string ambient_color_light = ambient_fragment(false, false);
  const std::string ambient_sun_light = ambient_fragment(true, true);
  const std::string ambient_color_sun_light = ambient_fragment(false, true);
  // The third argument turns off the blend: these read the maps of the first probe alone and are
  // right only while probeBlend is 0.
  const std::string ambient_first_probe_light = ambient_fragment(true, false, false);
  const std::string ambient_first_probe_sun_light = ambient_fragment(true, true, false);
  // The G-buffer first, then each light's own maps.
  const std::string spot_textures =
      std::string(kDeferredCommonTextures) + "spotShadowTexture,Sampler2D;cookieTexture,Sampler2D";
  const std::string point_textures = std::string(kDeferredCommonTextures) + "pointShadowTexture,SamplerCube";
  // The cascades are layers of one array texture at binding 4, so a single binding serves all
  // three.
  const std::string directional_textures = std::string(kDeferredCommonTextures) + "shadowCascades,Sampler2DArray";
  // The spot and sun passes read their shadow maps with the nearest sampler.
  const std::string gbuffer_read_and_grid_shadow = std::string(kGBufferRead) + std::string(kNearestGridShadow);
  // Continues the main function that kLocalLightStart opened, hence the closing brace without an
  // opening one. The cone term rises from 0 at the outer angle's cosine to 1 at the hotspot's, so
  // halfConeAngleCos must be the smaller value: with 0.8 and 0.9, a dot product of 0.85 gives 0.5.
  // As L points from the surface to the light, lightDirection has to point back towards the light
  // too. shadowAlpha sets how dark a shadow gets: at 0.5 a fully shadowed pixel keeps half the
  // light.
  const std::string spot_light = std::string(kLocalLightStart) + std::string(lines_of(R"(
                    float cone = smoothstep(properties.halfConeAngleCos, properties.halfHotspotConeAngleCos,
                                            dot(properties.lightDirection, L));
                    float shadow = GridShadowFactor(properties.shadowsEnabled, properties.softShadows,
                        properties.shadowBias, s.position, properties.lightViewProjMatrix,
                        properties.shadowMapInvSize, spotShadowTexture);
                    vec4 cookie = vec4(1.0);
                    if (properties.cookieEnabled)
                    {
                        cookie = texture(cookieTexture, S_Project(s.position, properties.lightViewProjMatrix).xy);
                    }
                    vec3 lit = Lighting(s, L, properties.lightColor.rgb);
                    FragColor = cookie * vec4(attenuation * properties.lightIntensity * cone *
                                              mix(1.0, shadow, properties.shadowAlpha) * lit, properties.lightColor.a);
                }
)"));
  // Also ends the main function opened by kLocalLightStart. The cube shadow map is looked up with
  // the direction L and the distance d that the shared start has computed, so this light needs no
  // projection matrix.
  const std::string point_light = std::string(kLocalLightStart) + std::string(lines_of(R"(
                    float shadow = S_PointShadow(properties.shadowsEnabled, properties.softShadows, d,
                        properties.shadowBias, L, pointShadowTexture);
                    vec3 lit = Lighting(s, L, properties.lightColor.rgb);
                    FragColor = vec4(properties.lightIntensity * attenuation * mix(1.0, shadow, properties.shadowAlpha)
                                     * lit, properties.lightColor.a);
                }
)"));
  // Depth test Greater keeps a fragment of the drawn shape when it lies behind the stored surface,
  // so what is drawn has to reach past the surfaces to be lit. zpass Zero asks for the stencil
  // value to be cleared where the fragment passes. The prefix has to include GridShadowFactor,
  // which spot_light calls.
  texts.push_back(assemble({
      .name = "DeferredSpotLight",
      .textures = spot_textures,
      .properties = "(name: \"worldViewProjection\", kind: Matrix4()), (name: \"lightViewProjMatrix\", kind: "
                    "Matrix4()), (name: \"invViewProj\", kind: Matrix4()), (name: \"lightPos\", kind: Vector3()), "
                    "(name: \"lightColor\", kind: Vector4()), (name: \"cameraPosition\", kind: Vector3()), (name: "
                    "\"lightDirection\", kind: Vector3()), (name: \"lightRadius\", kind: Float()), (name: "
                    "\"halfHotspotConeAngleCos\", kind: Float()), (name: \"halfConeAngleCos\", kind: Float()), "
                    "(name: \"shadowMapInvSize\", kind: Float()), (name: \"shadowBias\", kind: Float()), (name: "
                    "\"lightIntensity\", kind: Float()), (name: \"shadowAlpha\", kind: Float()), (name: "
                    "\"cookieEnabled\", kind: Bool()), (name: \"shadowsEnabled\", kind: Bool()), (name: "
                    "\"softShadows\", kind: Bool())",
      .depth_test = "Some(Greater)",
      .blend = kAdditiveBlend,
      .zpass = "Zero",
      .fragment = spot_light}, gbuffer_read_and_grid_shadow));
  // Same state as the spot light, but with the G-buffer reader as the whole prefix, since no grid
  // look-up into a flat shadow map takes place.
  texts.push_back(assemble({
      .name = "DeferredPointLight",
      .textures = point_textures,
      .properties = "(name: \"worldViewProjection\", kind: Matrix4()), (name: \"invViewProj\", kind: Matrix4()), "
                    "(name: \"lightColor\", kind: Vector4()), (name: \"lightPos\", kind: Vector3()), (name: "
                    "\"cameraPosition\", kind: Vector3()), (name: \"lightRadius\", kind: Float()), (name: "
                    "\"shadowBias\", kind: Float()), (name: \"lightIntensity\", kind: Float()), (name: "
                    "\"shadowAlpha\", kind: Float()), (name: \"softShadows\", kind: Bool()), (name: "
                    "\"shadowsEnabled\", kind: Bool())",
      .depth_test = "Some(Greater)",
      .blend = kAdditiveBlend,
      .zpass = "Zero",
      .fragment = point_light}, kGBufferRead));
  // Unlike the local lights it keeps the stencil value and has neither a position nor a fall-off:
  // lightDirection is used directly as the direction from the surface to the sun. The prefix also
  // brings SunLight, which this main does not call but which is compiled with it, so the
  // properties it reads must stay in the list.
  texts.push_back(assemble({
      .name = "DeferredDirectionalLight",
      .textures = directional_textures,
      .properties = "(name: \"worldViewProjection\", kind: Matrix4()), (name: \"viewMatrix\", kind: Matrix4()), "
                    "(name: \"invViewProj\", kind: Matrix4()), (name: \"lightViewProjMatrices\", kind: "
                    "Matrix4Array(value: [], max_len: 3)), (name: \"lightColor\", kind: Vector4()), (name: "
                    "\"lightDirection\", kind: Vector3()), (name: \"cameraPosition\", kind: Vector3()), (name: "
                    "\"lightIntensity\", kind: Float()), (name: \"shadowsEnabled\", kind: Bool()), (name: "
                    "\"shadowBias\", kind: Float()), (name: \"softShadows\", kind: Bool()), (name: "
                    "\"cascadeDistances\", kind: FloatArray(value: [], max_len: 3))",
      .depth_test = "Some(Greater)",
      .blend = kAdditiveBlend,
      .fragment = R"(
                void main()
                {
                    TSurface s = ReadSurface();
                    if (s.alpha < 0.5) discard;
                    vec3 L = properties.lightDirection;
                    float shadow = SunShadow(s.position);
                    vec3 lit = Lighting(s, L, properties.lightColor.rgb);
                    FragColor = shadow * vec4(properties.lightIntensity * lit, properties.lightColor.a);
                }
)"}, std::string(kGBufferRead) + std::string(kSunCascadeShadow)));
  // The blended form with both probes, valid for any probeBlend. The variants further down cover
  // the cases where some of its cube-map reads can be skipped.
  texts.push_back(assemble({
      .name = "AmbientLight",
      .textures = ambient_probe_textures,
      .properties = kAmbientProbeProperties,
      .depth_test = "Some(Greater)",
      .blend = kAlphaBlend,
      .fragment = ambient_light}));
  // Draws coloured vertices as they are. It replaces the default vertex stage because location 1
  // holds a four-component colour here, not a texture coordinate. LessOrEqual lets existing
  // geometry hide the lines or faces behind it, and depth itself is left unwritten.
  texts.push_back(assemble({
      .name = "Debug",
      .textures = "",
      .properties = "(name: \"worldViewProjection\", kind: Matrix4())",
      .depth_test = "Some(LessOrEqual)",
      .vertex = R"(
                layout(location = 0) in vec3 vertexPosition;
                layout(location = 1) in vec4 vertexColor;
                out vec4 color;
                void main()
                {
                    color = vertexColor;
                    gl_Position = properties.worldViewProjection * vec4(vertexPosition, 1.0);
                }
)",
      .fragment = R"(
                in vec4 color;
                out vec4 FragColor;
                void main() { FragColor = color; }
)"}));
  texts.push_back(assemble({
      .name = "FXAA",
      .textures = "screenTexture,Sampler2D",
      .properties = "(name: \"worldViewProjection\", kind: Matrix4()), (name: \"inverseScreenSize\", kind: Vector2())",
      .fragment = kFxaaFragment}));
  texts.push_back(assemble({
      .name = "Blit",
      .textures = "diffuseTexture,Sampler2D",
      .properties = "(name: \"worldViewProjection\", kind: Matrix4())",
      .depth_write = "true",
      .fragment = R"(
                in vec2 texCoord;
                out vec4 FragColor;
                void main() { FragColor = texture(diffuseTexture, texCoord); }
)"}));
  // Converts to sRGB first and then adjusts saturation and brightness on the converted values, so
  // swapping the steps would change the picture. Saturation 0 gives grey, 1 leaves the colour
  // alone, and 0.5 turns pure red (1, 0, 0) with its luma of 0.299 into about (0.65, 0.15, 0.15).
  // Alpha passes through.
  texts.push_back(assemble({
      .name = "HdrMap",
      .textures = "hdrSampler,Sampler2D",
      .properties = "(name: \"worldViewProjection\", kind: Matrix4()), (name: \"worldSaturation\", kind: Float()), "
                    "(name: \"worldBrightness\", kind: Float())",
      .fragment = R"(
                in vec2 texCoord;
                out vec4 outLdrColor;
                void main()
                {
                    vec4 hdr = texture(hdrSampler, texCoord);
                    vec4 c = vec4(S_LinearToSRGB(hdr.rgb), hdr.a);
                    float luma = dot(c.rgb, vec3(0.299, 0.587, 0.114));
                    vec3 rgb = mix(vec3(luma), c.rgb, properties.worldSaturation) * properties.worldBrightness;
                    outLdrColor = vec4(rgb, c.a);
                }
)"}));
  // The look-up direction is the vertex position before any transform, so the mesh must surround
  // its own origin, and turning it by the matrix does not turn the picture relative to the mesh.
  // The texel is converted to linear, in line with the albedo of the lighting passes.
  texts.push_back(assemble({
      .name = "SkyBox",
      .textures = "cubemapTexture,SamplerCube",
      .properties = "(name: \"worldViewProjection\", kind: Matrix4())",
      .vertex = R"(
                layout(location = 0) in vec3 vertexPosition;
                out vec3 direction;
                void main()
                {
                    direction = vertexPosition;
                    gl_Position = properties.worldViewProjection * vec4(vertexPosition, 1.0);
                }
)",
      .fragment = R"(
                in vec3 direction;
                out vec4 FragColor;
                void main() { FragColor = S_SRGBToLinear(texture(cubemapTexture, direction)); }
)"}));
  // Counts how many of 32 points around the surface lie behind what the depth map shows. The
  // kernel's max_len, the loop bound and the final divisor must change together. Positions are in
  // view space with larger z nearer the viewer, and the margin of 0.04 keeps a flat surface from
  // darkening itself. The range check fades out distant occluders: with a radius of 0.5, one 2
  // units away in depth counts 0.15625 instead of 1. viewMatrix is a 3 x 3 matrix since it only
  // turns normals.
  texts.push_back(assemble({.name = "SSAO",
                            .textures = "depthSampler,Sampler2D;normalSampler,Sampler2D;noiseSampler,Sampler2D",
                            .properties = "(name: \"worldViewProjection\", kind: Matrix4()), (name: "
                                          "\"inverseProjectionMatrix\", kind: Matrix4()), (name: \"projectionMatrix\", "
                                          "kind: Matrix4()), (name: \"kernel\", kind: Vector3Array(value: [], max_len: "
                                          "32)), (name: \"noiseScale\", kind: Vector2()), (name: \"viewMatrix\", kind: "
                                          "Matrix3()), (name: \"radius\", kind: Float(value: 0.5))",
                            .fragment = R"(
                in vec2 texCoord;
                out float FragColor;
                vec3 ViewPosition(vec2 uv)
                {
                    return S_UnProject(vec3(uv, texture(depthSampler, uv).r), properties.inverseProjectionMatrix);
                }
                void main()
                {
                    vec3 fragment = ViewPosition(texCoord);
                    vec3 n = normalize(properties.viewMatrix * (texture(normalSampler, texCoord).xyz * 2.0 - 1.0));
                    vec3 r = normalize(texture(noiseSampler, texCoord * properties.noiseScale).xyz * 2.0 - 1.0);
                    vec3 tangent = normalize(r - n * dot(r, n));
                    vec3 bitangent = normalize(cross(n, tangent));
                    mat3 tbn = mat3(tangent, bitangent, n);
                    float occlusion = 0.0;
                    for (int i = 0; i < 32; ++i)
                    {
                        vec3 samplePoint = fragment + tbn * properties.kernel[i] * properties.radius;
                        vec4 o = properties.projectionMatrix * vec4(samplePoint, 1.0);
                        vec2 uv = o.xy / o.w * 0.5 + 0.5;
                        vec3 p = ViewPosition(uv);
                        float rangeCheck = smoothstep(0.0, 1.0, properties.radius / abs(fragment.z - p.z));
                        occlusion += p.z > samplePoint.z + 0.04 ? rangeCheck : 0.0;
                    }
                    FragColor = 1.0 - occlusion / 32.0;
                }
)"}));
  // Averages a 4 x 4 block of one channel: both loops run from -2 to 1, which makes 16 reads and
  // fixes the divisor. The step comes from the size of the input texture, not of the target.
  texts.push_back(assemble({.name = "Blur",
                            .textures = "inputTexture,Sampler2D",
                            .properties = "(name: \"worldViewProjection\", kind: Matrix4())",
                            .fragment = R"(
                in vec2 texCoord;
                out float FragColor;
                void main()
                {
                    vec2 texel = 1.0 / vec2(textureSize(inputTexture, 0));
                    float sum = 0.0;
                    for (int x = -2; x < 2; ++x)
                    {
                        for (int y = -2; y < 2; ++y)
                        {
                            sum += texture(inputTexture, texCoord + vec2(float(x), float(y)) * texel).r;
                        }
                    }
                    FragColor = sum / 16.0;
                }
)"}));
  // The ambient light of a view lit by the scene's ambient colour alone, with no sky box or
  // probe: the same sums as "AmbientLight" takes then, without its cube-map reads, which a
  // software rasteriser pays for on every pixel even where their results go unused.
  texts.push_back(assemble({
      .name = "AmbientColorLight",
      .textures = ambient_color_textures,
      .properties = kAmbientColorProperties,
      .depth_test = "Some(Greater)",
      .blend = kAlphaBlend,
      .fragment = ambient_color_light}));
  // The ambient pass and the sun's in one: with the sky box or the probes, then with the ambient
  // colour alone (no cube-map reads).
  const std::string ambient_sun_prefix = std::string(kSunCascadeShadow) + std::string(kAmbientSunRead);
  // FXAA over a whole target: the pixel and its eight neighbours sit on texel centres, where a
  // texel read gives what the bilinear read gives, for much less on a software rasteriser.
  {
    // Works on a copy of the FXAA text and swaps two of its lines, so the edge walk and the final
    // read are shared with the plain pass. Those keep their filtered reads, because they sample
    // between texel centres.
    std::string whole(kFxaaFragment);
    // Replaces the first match only, and leaves the text as it is when nothing matches. The search
    // strings must therefore equal the lines of kFxaaFragment character for character, or this
    // pass quietly stays the same as "FXAA".
    const auto replace = [&](std::string_view from, std::string_view to) {
      const usize at = whole.find(from);
      if (at != std::string::npos) whole.replace(at, from.size(), to);
    };
    // The fetch takes whole pixel steps, so px goes unused but stays in the signature for the
    // callers. The clamp repeats the border texel at the edges of the texture, because texelFetch
    // does not apply a wrap mode and a read outside the texture is undefined.
    replace("float LumaOffset(vec2 px, float x, float y) { return LumaAt(texCoord + vec2(x, y) * px); }",
            "float LumaOffset(vec2 px, float x, float y)\n"
            "                {\n"
            "                    ivec2 last = textureSize(screenTexture, 0) - 1;\n"
            "                    ivec2 at = clamp(ivec2(gl_FragCoord.xy) + ivec2(int(x), int(y)), ivec2(0), last);\n"
            "                    return Luma(texelFetch(screenTexture, at, 0).rgb);\n"
            "                }");
    // gl_FragCoord lies at pixel centres, such as 10.5, and the conversion to integers cuts that
    // to texel 10. This holds as long as the target and the texture have the same size and the
    // pass covers the target from its origin.
    replace("vec4 centre = textureLod(screenTexture, texCoord, 0.0);",
            "vec4 centre = texelFetch(screenTexture, ivec2(gl_FragCoord.xy), 0);");
    texts.push_back(assemble({
        .name = "FXAAWholeTarget",
        .textures = "screenTexture,Sampler2D",
        .properties =
            "(name: \"worldViewProjection\", kind: Matrix4()), (name: \"inverseScreenSize\", kind: Vector2())",
        .fragment = whole}));
  }
  // The prefix places the sun's functions before the surface reader, because WriteAmbientSun calls
  // SunLight and GLSL needs a function declared before its use.
  texts.push_back(assemble({
      .name = "AmbientSunLight",
      .textures = ambient_probe_sun_textures,
      .properties = ambient_sun_properties,
      .depth_test = "Some(Greater)",
      .blend = kAmbientSunBlend,
      .fragment = ambient_sun_light}, ambient_sun_prefix));
  // Takes the ambient colour's own shorter texture list, so brdfLUT and the cascades have other
  // bindings than in "AmbientSunLight", even though the properties are the same.
  texts.push_back(assemble({
      .name = "AmbientColorSunLight",
      .textures = ambient_color_sun_textures,
      .properties = ambient_sun_properties,
      .depth_test = "Some(Greater)",
      .blend = kAmbientSunBlend,
      .fragment = ambient_color_sun_light}, ambient_sun_prefix));
  // The probe passes for a blend of 0: the same resources, the first probe's maps read alone.
  texts.push_back(assemble({
      .name = "AmbientFirstProbeLight",
      .textures = ambient_probe_textures,
      .properties = kAmbientProbeProperties,
      .depth_test = "Some(Greater)",
      .blend = kAlphaBlend,
      .fragment = ambient_first_probe_light}));
  // Shares bindings, properties and blend with "AmbientSunLight", so either can be drawn with the
  // same bound resources once the blend is known to be 0.
  texts.push_back(assemble({
      .name = "AmbientFirstProbeSunLight",
      .textures = ambient_probe_sun_textures,
      .properties = ambient_sun_properties,
      .depth_test = "Some(Greater)",
      .blend = kAmbientSunBlend,
      .fragment = ambient_first_probe_sun_light}, ambient_sun_prefix));
  // The count has to cover every index that ShadersContainer::create reads, which it does without
  // a bounds check.
  return texts;
}

// Radical inverse of the Hammersley point set.
f32 radical_inverse(u32 bits) {
  // Reverses the 32 bits by swapping halves, then neighbouring single bits, pairs, nibbles and
  // bytes. For 1 the value goes through 0x00010000, 0x00020000, 0x00080000 and 0x00800000 to
  // 0x80000000.
  bits = (bits << 16u) | (bits >> 16u);
  bits = ((bits & 0x55555555u) << 1u) | ((bits & 0xAAAAAAAAu) >> 1u);
  bits = ((bits & 0x33333333u) << 2u) | ((bits & 0xCCCCCCCCu) >> 2u);
  bits = ((bits & 0x0F0F0F0Fu) << 4u) | ((bits & 0xF0F0F0F0u) >> 4u);
  bits = ((bits & 0x00FF00FFu) << 8u) | ((bits & 0xFF00FF00u) >> 8u);
  // The factor is 2 to the power of -32 and maps the reversed integer to a fraction: 1 gives 0.5,
  // 2 gives 0.25 and 3 gives 0.75. The indices used here stay below 128, so just the top seven
  // bits can be set, the conversion to float is exact and the result stays below 1.
  return static_cast<f32>(bits) * 2.3283064365386963e-10f;
}

// Estimates the two numbers of the split-sum approximation, a scale and a bias for the reflectance
// at normal incidence, by sampling half vectors from the GGX distribution. The normal is fixed at
// (0, 0, 1), so z components serve as cosines to it. n_dot_v must be above 0 because it is a
// divisor below, and at most 1 for the square root that builds v.
std::pair<f32, f32> integrate_brdf(f32 n_dot_v, f32 roughness) {
  constexpr u32 kSamples = 128;
  const f32 alpha = roughness * roughness;
  const glm::vec3 v(std::sqrt(1.0f - n_dot_v * n_dot_v), 0.0f, n_dot_v);
  // The Schlick-GGX constant in its form for image-based light. At roughness 1 it is 0.5, and
  // g1(0.5) is then 0.5 / 0.75, about 0.67; g1(1) is 1 at any roughness.
  const f32 k = alpha / 2.0f;
  auto g1 = [&](f32 x) { return x / (x * (1.0f - k) + k); };
  f32 a = 0.0f, b = 0.0f;
  for (u32 i = 0; i < kSamples; ++i) {
    // The half step keeps u1 strictly between 0 and 1. At exactly 1 cos_theta would be 0, and with
    // it n_dot_h, which is a divisor below.
    const f32 u1 = (static_cast<f32>(i) + 0.5f) / kSamples;
    const f32 u2 = radical_inverse(i);
    const f32 phi = 2.0f * glm::pi<f32>() * u2;
    // Inverts the GGX distribution: a small alpha pulls the half vectors towards the normal, and
    // at alpha 1 the square of the cosine is simply 1 - u1.
    const f32 cos_theta = std::sqrt((1.0f - u1) / (1.0f + (alpha * alpha - 1.0f) * u1));
    const f32 sin_theta = std::sqrt(1.0f - cos_theta * cos_theta);
    const glm::vec3 h(sin_theta * std::cos(phi), sin_theta * std::sin(phi), cos_theta);
    // Mirrors the view direction about the half vector, which gives the light direction that this
    // sample stands for.
    const glm::vec3 l = 2.0f * glm::dot(v, h) * h - v;
    const f32 n_dot_l = std::max(l.z, 0.0f);
    const f32 n_dot_h = std::max(h.z, 0.0f);
    const f32 v_dot_h = std::max(glm::dot(v, h), 0.0f);
    // A light direction below the surface adds nothing, but it still counts in the division by
    // kSamples at the end, which keeps the average right.
    if (n_dot_l <= 0.0f) continue;
    const f32 g = g1(n_dot_v) * g1(n_dot_l);
    // The BRDF times the light's cosine, divided by the density of the sample. The distribution
    // term and the factor 4 occur in both and cancel, so neither is computed.
    const f32 g_vis = g * v_dot_h / (n_dot_h * n_dot_v);
    // Splits the Fresnel term F0 * (1 - fc) + fc so that F0 can be applied later in the shader.
    // With v_dot_h at 0.5, fc is 0.03125: the sample adds 0.96875 of its weight to the scale and
    // 0.03125 to the bias.
    const f32 fc = std::pow(1.0f - v_dot_h, 5.0f);
    a += (1.0f - fc) * g_vis;
    b += fc * g_vis;
  }
  return {a / kSamples, b / kSamples};
}

// Fills a 256 x 256 table of four bytes per texel, which takes 65536 runs of 128 samples; callers
// should go through brdf_lut_bytes, which does this once. Columns stand for NdotV and rows for
// roughness, matching the shader's look-up at vec2(NdotV, roughness).
std::vector<u8> compute_brdf_lut() {
  std::vector<u8> bytes(256 * 256 * 4);
  for (usize j = 0; j < 256; ++j) {
    for (usize i = 0; i < 256; ++i) {
      // Evaluates at texel centres, so a read at a centre returns the exact entry and n_dot_v
      // never gets below 0.5 / 256, which avoids a division by zero in integrate_brdf.
      const auto [scale, bias] = integrate_brdf((static_cast<f32>(i) + 0.5f) / 256.0f, (static_cast<f32>(j) + 0.5f) / 256.0f);
      const u16 r = f32_to_f16(scale), g = f32_to_f16(bias);
      u8* texel = &bytes[(j * 256 + i) * 4];
      // Stores each half float low byte first, as the RG16F upload on a little-endian machine
      // expects: 1.0 is 0x3C00 and becomes the bytes 0x00, 0x3C. brdf_lut_at undoes exactly this
      // layout.
      texel[0] = static_cast<u8>(r & 0xFF);
      texel[1] = static_cast<u8>(r >> 8);
      texel[2] = static_cast<u8>(g & 0xFF);
      texel[3] = static_cast<u8>(g >> 8);
    }
  }
  return bytes;
}

// Creates a texture with a single mip level. The descriptor merely refers to the bytes, so they
// must stay alive until the call returns, and their number has to fit the kind and pixel format
// given.
std::expected<GpuTexture, FrameworkError> texture(GraphicsServer& server, std::string_view name, GpuTextureKind kind,
                                                  PixelKind pixel_kind, std::span<const u8> bytes) {
  GpuTextureDescriptor d;
  d.name = std::string(name);
  d.kind = kind;
  d.pixel_kind = pixel_kind;
  d.mip_count = 1;
  d.data = bytes;
  return server.create_texture(d);
}

// Uses one wrap mode on all three axes, so the same descriptor suits flat, cube and volume
// textures.
GpuSamplerDescriptor sampler(TextureMagnificationFilter mag, TextureMinificationFilter min, TextureWrapMode wrap) {
  GpuSamplerDescriptor d;
  d.mag_filter = mag;
  d.min_filter = min;
  d.s_wrap_mode = d.t_wrap_mode = d.r_wrap_mode = wrap;
  return d;
}

}  // namespace resources_cpp

// The local static is built by the first call, and C++ makes other threads wait for that. The span
// stays valid for the rest of the program, short of its teardown.
std::span<const std::string> built_in_renderer_shader_texts() {
  static const std::vector<std::string> texts = resources_cpp::make_texts();
  return texts;
}

// Pays for the table on the first call and returns the same bytes afterwards, so the reference can
// be kept.
const std::vector<u8>& brdf_lut_bytes() {
  static const std::vector<u8> bytes = resources_cpp::compute_brdf_lut();
  return bytes;
}

// Reads an entry back as the pair of scale and bias. Column and row must both be below 256, as
// neither is checked: column 2 of row 1 starts at byte (256 + 2) * 4 = 1032.
std::pair<f32, f32> brdf_lut_at(usize column, usize row) {
  const u8* t = &brdf_lut_bytes()[(row * 256 + column) * 4];
  return {f16_to_f32(static_cast<u16>(t[0] | (t[1] << 8))), f16_to_f32(static_cast<u16>(t[2] | (t[3] << 8)))};
}

// Compiles every built-in text, then the standard widget shader. A failure returns at once, and
// the passes built so far are destroyed with the local vector.
std::expected<ShadersContainer, FrameworkError> ShadersContainer::create(GraphicsServer& server) {
  const auto texts = built_in_renderer_shader_texts();
  std::vector<RenderPassContainer> built;
  for (const std::string& text : texts) {
    auto container = RenderPassContainer::from_str(server, text);
    if (!container) return std::unexpected(container.error());
    built.push_back(std::move(*container));
  }
  // Declared outside the block and filled inside it, so that the lock on the shader resource is
  // released before the container is put together.
  std::optional<RenderPassContainer> widget;
  {
    const Resource<Shader>& shader = standard_widget_shader().resource;
    // The guard has to live until the pass has been created, because loaded and the definition
    // read through it belong to the locked state.
    auto guard = shader.untyped.lock();
    const ResourceState::Ok* loaded = guard->state.as_ok();
    // The type check must come before the cast below, which does no check of its own. A resource
    // that is not in its Ok state, or that holds another type, ends with the same error.
    if (loaded == nullptr || loaded->data.get().reflect().type_id() != TypeId::of<Shader>())
      return std::unexpected(FrameworkError::custom("The widget shader is not loaded!"));
    auto container = RenderPassContainer::create(server, static_cast<const Shader&>(loaded->data.get()).definition);
    if (!container) return std::unexpected(container.error());
    widget = std::move(*container);
  }
  // Matches texts to members by position alone, so this list, the order in make_texts and the
  // order of the struct's members have to change together. Each element is moved out once, after
  // which built holds empty shells.
  return ShadersContainer{std::move(built[0]), std::move(built[1]), std::move(built[2]),
                          std::move(built[3]), std::move(built[4]), std::move(built[5]),
                          std::move(built[6]), std::move(built[7]), std::move(built[8]),
                          std::move(built[9]), std::move(built[10]), std::move(built[11]),
                          std::move(built[12]), std::move(built[13]), std::move(built[14]),
                          std::move(built[15]), std::move(built[16]), std::move(*widget)};
}

// Evaluates an expected once, returns its error from the enclosing function, or else declares var
// with the value moved out. It expands to several statements that declare names, so it cannot be
// the body of an if without braces, and each var can be used once per scope.
#define RESOURCES_TRY(var, expr)                          \
  auto var##_result = (expr);                             \
  if (!var##_result) return std::unexpected(var##_result.error()); \
  auto var = std::move(*var##_result)

// Uploads the shared resources one after another. On an early return the locals made so far are
// destroyed by their own destructors, so no step needs clean-up code.
std::expected<RendererResources, FrameworkError> RendererResources::create(GraphicsServer& server) {
  using namespace resources_cpp;
  // Neutral texels. The normal encodes as 128 / 255 * 2 - 1, about 0.004 in x and y, and 1 in z,
  // so it points almost straight out of the surface. Black is opaque, while the zero texel, used
  // for the metallic and volume dummies, has alpha 0 as well.
  const std::array<u8, 4> white{255, 255, 255, 255}, black{0, 0, 0, 255}, normal{128, 128, 255, 255}, zero{0, 0, 0, 0};
  // Six cube faces of one RGBA texel make 24 bytes. The loop raises the alpha byte of each face,
  // at 3, 7, 11, 15, 19 and 23, which leaves an opaque black environment.
  std::array<u8, 24> environment{};
  for (usize f = 0; f < 6; ++f) environment[f * 4 + 3] = 255;
  RESOURCES_TRY(white_dummy, texture(server, "WhiteDummy", GpuTextureKind::rectangle(1, 1), PixelKind::RGBA8, white));
  RESOURCES_TRY(black_dummy, texture(server, "BlackDummy", GpuTextureKind::rectangle(1, 1), PixelKind::RGBA8, black));
  RESOURCES_TRY(environment_dummy,
                texture(server, "EnvironmentDummy", GpuTextureKind::cube(1), PixelKind::RGBA8, environment));
  // The first call to brdf_lut_bytes in the program computes the table here, which makes this the
  // slow step on the CPU side.
  RESOURCES_TRY(brdf, texture(server, "BrdfLut", GpuTextureKind::rectangle(256, 256), PixelKind::RG16F, brdf_lut_bytes()));
  RESOURCES_TRY(normal_dummy, texture(server, "NormalDummy", GpuTextureKind::rectangle(1, 1), PixelKind::RGBA8, normal));
  RESOURCES_TRY(metallic_dummy, texture(server, "MetallicDummy", GpuTextureKind::rectangle(1, 1), PixelKind::RGBA8, zero));
  RESOURCES_TRY(volume_dummy, texture(server, "VolumeDummy", GpuTextureKind::volume(1, 1, 1), PixelKind::RGBA8, zero));
  // Bound for every surface drawn unskinned, whose shader never reads a bone: one matrix of
  // zeros, not the 255 the block declares, since a software rasteriser compares and copies
  // each bound block at every draw.
  RESOURCES_TRY(stub, server.create_buffer({"BoneMatricesStubBuffer", 64, BufferKind::Uniform, BufferUsage::StaticDraw}));
  // Fills the whole buffer: 16 floats of 4 bytes are the 64 bytes it was created with. Without
  // this write its contents would be undefined.
  if (auto written = stub->write_data(std::vector<u8>(64, 0)); !written) return std::unexpected(written.error());
  using Mag = TextureMagnificationFilter;
  using Min = TextureMinificationFilter;
  using Wrap = TextureWrapMode;
  RESOURCES_TRY(linear_clamp, server.create_sampler(sampler(Mag::Linear, Min::Linear, Wrap::ClampToEdge)));
  // Differs from linear_clamp in its minification filter, which also blends between mip levels, as
  // a texture read at a fractional level such as the prefiltered reflections needs.
  RESOURCES_TRY(linear_mip_clamp, server.create_sampler(sampler(Mag::Linear, Min::LinearMipMapLinear, Wrap::ClampToEdge)));
  RESOURCES_TRY(linear_wrap, server.create_sampler(sampler(Mag::Linear, Min::Linear, Wrap::Repeat)));
  // Nearest reads return stored texels unmixed, which the weighted shadow look-ups depend on: they
  // compare depths per texel and do the averaging themselves.
  RESOURCES_TRY(nearest_clamp, server.create_sampler(sampler(Mag::Nearest, Min::Nearest, Wrap::ClampToEdge)));
  RESOURCES_TRY(nearest_wrap, server.create_sampler(sampler(Mag::Nearest, Min::Nearest, Wrap::Repeat)));
  RESOURCES_TRY(quad, geometry_buffer_from_surface_data("UnitQuad", make_unit_xy_quad(), server));
  RESOURCES_TRY(cube, geometry_buffer_from_surface_data("UnitCube", make_cube(glm::mat4(1.0f)), server));
  // Comes last of the fallible steps, so a shader that fails to compile is reported after all
  // textures, samplers and meshes have been created.
  RESOURCES_TRY(shaders, ShadersContainer::create(server));
  // Filled by position, so the order here must follow the members of the struct; two textures
  // swapped by mistake would still compile. The handles are passed as copies, and the shader
  // container is moved.
  return RendererResources{white_dummy,  black_dummy,   environment_dummy, brdf,        normal_dummy,
                           metallic_dummy, volume_dummy, stub,              linear_clamp, linear_mip_clamp,
                           linear_wrap,  nearest_clamp, nearest_wrap,      quad,        cube,
                           std::move(shaders)};
}

#undef RESOURCES_TRY

}  // namespace torvu
