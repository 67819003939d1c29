/*
 * Supplies one block of GLSL source text as a string; nothing here compiles it or calls OpenGL.
 * The GLSL functions work only on their arguments and PI and declare no uniforms or stage inputs,
 * so the calling shader passes in every matrix, sampler and light value. GLSL needs a declaration
 * before its use, so the small helpers must stay above those that combine them, as the quadratic
 * solver does above the ray-sphere test. Some constants are tied to loops: the soft spot shadow
 * steps from -2.0 to 2.0 by 0.5 on both axes, 9 * 9 = 81 fetches, hence its divisor 81.0.
 */
#include "program.hpp"

namespace torvu {

namespace shared_glsl_cpp {

// Placed before every stage's own code. Written for GLSL 3.30 and GLSL ES 3.00 alike: float
// literals only where floats are meant, no implicit int-to-float conversions.
constexpr std::string_view kSharedGlsl = R"glsl(// Shared functions for all shaders in the engine. Contents of this
// file will be *automatically* included in all shaders!

const float PI = 3.14159;

// Solves a*x^2 + b*x + c = 0; false when there is no real root.
bool S_SolveQuadraticEq(float a, float b, float c, out float minT, out float maxT)
{
    float twoA = 2.0 * a;
    float det = b * b - 2.0 * twoA * c;
    if (det < 0.0)
    {
        minT = 0.0;
        maxT = 0.0;
        return false;
    }
    float sqrtDet = sqrt(det);
    float root1 = (-b - sqrtDet) / twoA;
    float root2 = (-b + sqrtDet) / twoA;
    minT = min(root1, root2);
    maxT = max(root1, root2);
    return true;
}

// 1 - d^2 / r^2, clamped: 0 at and beyond the radius.
float S_LightDistanceAttenuation(float distance, float radius)
{
    return clamp(1.0 - distance * distance / (radius * radius), 0.0, 1.0);
}

// World position to screen coordinates in [0; 1] (z is the depth).
vec3 S_Project(vec3 worldPosition, mat4 matrix)
{
    vec4 screenPos = matrix * vec4(worldPosition, 1.0);
    screenPos.xyz /= screenPos.w;
    return screenPos.xyz * 0.5 + 0.5;
}

// Screen coordinates in [0; 1] and depth back to a world position.
vec3 S_UnProject(vec3 screenPos, mat4 matrix)
{
    vec4 clipSpacePos = vec4(screenPos * 2.0 - 1.0, 1.0);
    vec4 position = matrix * clipSpacePos;
    return position.xyz / position.w;
}

float S_DistributionGGX(vec3 N, vec3 H, float roughness)
{
    float a = roughness * roughness;
    float a2 = a * a;
    float NdotH = max(dot(N, H), 0.0);
    float NdotH2 = NdotH * NdotH;
    float denom = NdotH2 * (a2 - 1.0) + 1.0;
    return a2 / max(PI * denom * denom, 0.000001);
}

float S_GeometrySchlickGGX(float NdotV, float roughness)
{
    float r = roughness + 1.0;
    float k = (r * r) / 8.0;
    return NdotV / (NdotV * (1.0 - k) + k);
}

float S_GeometrySmith(vec3 N, vec3 V, vec3 L, float roughness)
{
    float NdotV = max(dot(N, V), 0.0);
    float NdotL = max(dot(N, L), 0.0);
    return S_GeometrySchlickGGX(NdotV, roughness) * S_GeometrySchlickGGX(NdotL, roughness);
}

vec3 S_FresnelSchlick(float cosTheta, vec3 F0)
{
    return F0 + (1.0 - F0) * pow(clamp(1.0 - cosTheta, 0.0, 1.0), 5.0);
}

vec3 S_FresnelSchlickRoughness(float cosTheta, vec3 F0, float roughness)
{
    return F0 + (max(vec3(1.0 - roughness), F0) - F0) * pow(clamp(1.0 - cosTheta, 0.0, 1.0), 5.0);
}

struct TPBRContext
{
    vec3 lightColor;
    vec3 viewVector;
    vec3 fragmentToLight;
    vec3 fragmentNormal;
    float metallic;
    float roughness;
    vec3 albedo;
};

// The light one source reflects towards the viewer (Cook-Torrance with a Lambert diffuse part).
vec3 S_PBR_CalculateLight(TPBRContext ctx)
{
    vec3 F0 = mix(vec3(0.04), ctx.albedo, ctx.metallic);
    vec3 H = normalize(ctx.viewVector + ctx.fragmentToLight);
    float NDF = S_DistributionGGX(ctx.fragmentNormal, H, ctx.roughness);
    float G = S_GeometrySmith(ctx.fragmentNormal, ctx.viewVector, ctx.fragmentToLight, ctx.roughness);
    vec3 F = S_FresnelSchlick(max(dot(H, ctx.viewVector), 0.0), F0);
    float NdotL = max(dot(ctx.fragmentNormal, ctx.fragmentToLight), 0.0);
    float NdotV = max(dot(ctx.fragmentNormal, ctx.viewVector), 0.0);
    vec3 specular = NDF * G * F / max(4.0 * NdotV * NdotL, 0.001);
    vec3 kD = (vec3(1.0) - F) * (1.0 - ctx.metallic);
    return (kD * ctx.albedo / PI + specular) * ctx.lightColor * NdotL;
}

// Light scattered towards the viewer by a uniform medium along a ray of length d from start in
// direction dir, lit by a point light.
vec3 S_InScatter(vec3 start, vec3 dir, vec3 lightPos, float d)
{
    vec3 q = start - lightPos;
    float b = dot(dir, q);
    float c = dot(q, q);
    float s = 1.0 / sqrt(max(c - b * b, 0.0001));
    float l = s * (atan((d + b) * s) - atan(b * s));
    return vec3(l);
}

// The Rayleigh phase function for the angle whose cosine is given.
float S_RayleighScatter(float cosTheta)
{
    return 3.0 / (16.0 * PI) * (1.0 + cosTheta * cosTheta);
}

bool S_RaySphereIntersection(vec3 origin, vec3 dir, vec3 center, float radius, out float minT, out float maxT)
{
    vec3 d = origin - center;
    float a = dot(dir, dir);
    float b = 2.0 * dot(dir, d);
    float c = dot(d, d) - radius * radius;
    return S_SolveQuadraticEq(a, b, c, minT, maxT);
}

// 1 when lit: the distance stored in the cube map against the fragment's distance to the light.
float S_PointShadow(bool shadowsEnabled, bool softShadows, float fragmentDistance, float shadowBias,
                    vec3 toLight, samplerCube pointShadowTexture)
{
    if (!shadowsEnabled)
    {
        return 1.0;
    }
    float biasedDistance = fragmentDistance - shadowBias;
    if (softShadows)
    {
        const int samples = 20;
        const float diskRadius = 0.0025;
        vec3 directions[20] = vec3[](
            vec3(1.0, 1.0, 1.0), vec3(1.0, -1.0, 1.0), vec3(-1.0, -1.0, 1.0), vec3(-1.0, 1.0, 1.0),
            vec3(1.0, 1.0, -1.0), vec3(1.0, -1.0, -1.0), vec3(-1.0, -1.0, -1.0), vec3(-1.0, 1.0, -1.0),
            vec3(1.0, 1.0, 0.0), vec3(1.0, -1.0, 0.0), vec3(-1.0, -1.0, 0.0), vec3(-1.0, 1.0, 0.0),
            vec3(1.0, 0.0, 1.0), vec3(-1.0, 0.0, 1.0), vec3(1.0, 0.0, -1.0), vec3(-1.0, 0.0, -1.0),
            vec3(0.0, 1.0, 1.0), vec3(0.0, -1.0, 1.0), vec3(0.0, -1.0, -1.0), vec3(0.0, 1.0, -1.0));
        float accumulator = 0.0;
        for (int i = 0; i < samples; ++i)
        {
            vec3 fetchDirection = -toLight + directions[i] * diskRadius;
            float shadowDistanceToLight = texture(pointShadowTexture, fetchDirection).r;
            if (biasedDistance <= shadowDistanceToLight)
            {
                accumulator += 1.0;
            }
        }
        return accumulator / float(samples);
    }
    float shadowDistanceToLight = texture(pointShadowTexture, -toLight).r;
    return biasedDistance > shadowDistanceToLight ? 0.0 : 1.0;
}

float S_SpotShadowFactor(bool shadowsEnabled, bool softShadows, float shadowBias, vec3 fragmentPosition,
                         mat4 lightViewProjMatrix, float shadowMapInvSize, sampler2D spotShadowTexture)
{
    if (!shadowsEnabled)
    {
        return 1.0;
    }
    vec3 lightSpacePosition = S_Project(fragmentPosition, lightViewProjMatrix);
    float biasedLightSpaceFragmentDepth = lightSpacePosition.z - shadowBias;
    if (softShadows)
    {
        float accumulator = 0.0;
        for (float y = -2.0; y <= 2.0; y += 0.5)
        {
            for (float x = -2.0; x <= 2.0; x += 0.5)
            {
                vec2 fetchTexCoord = lightSpacePosition.xy + vec2(x, y) * shadowMapInvSize;
                if (biasedLightSpaceFragmentDepth <= texture(spotShadowTexture, fetchTexCoord).r)
                {
                    accumulator += 1.0;
                }
            }
        }
        return accumulator / 81.0;
    }
    return biasedLightSpaceFragmentDepth > texture(spotShadowTexture, lightSpacePosition.xy).r ? 0.0 : 1.0;
}

// Parallax occlusion mapping: texture coordinates shifted along the eye vector (in tangent
// space) to where the ray meets the height field.
vec2 S_ComputeParallaxTextureCoordinates(sampler2D heightTexture, vec3 eyeVec, vec2 texCoords, float center,
                                         float scale)
{
    const float minLayers = 8.0;
    const float maxLayers = 15.0;
    const int maxIterations = 15;
    float numLayers = mix(maxLayers, minLayers, abs(eyeVec.z));
    float layerDepth = 1.0 / numLayers;
    float currentLayerDepth = 0.0;
    vec2 deltaTexCoords = scale * eyeVec.xy / numLayers;
    vec2 currentTexCoords = texCoords;
    float currentDepthMapValue = clamp(texture(heightTexture, currentTexCoords).r - center, 0.0, 1.0);
    for (int i = 0; i < maxIterations; i++)
    {
        if (currentLayerDepth >= currentDepthMapValue)
        {
            break;
        }
        currentTexCoords -= deltaTexCoords;
        currentDepthMapValue = clamp(texture(heightTexture, currentTexCoords).r - center, 0.0, 1.0);
        currentLayerDepth += layerDepth;
    }
    vec2 prevTexCoords = currentTexCoords + deltaTexCoords;
    float afterDepth = currentDepthMapValue - currentLayerDepth;
    float beforeDepth = clamp(texture(heightTexture, prevTexCoords).r - center, 0.0, 1.0) - currentLayerDepth +
                        layerDepth;
    float denominator = afterDepth - beforeDepth;
    float weight = abs(denominator) > 0.00001 ? afterDepth / denominator : 0.0;
    return mix(currentTexCoords, prevTexCoords, weight);
}

vec3 S_LinearToSRGB(vec3 color)
{
    vec3 a = 12.92 * color;
    vec3 b = 1.055 * pow(color, vec3(1.0 / 2.4)) - 0.055;
    vec3 c = step(vec3(0.0031308), color);
    return mix(a, b, c);
}

vec4 S_SRGBToLinear(vec4 color)
{
    vec3 a = color.rgb / 12.92;
    vec3 b = pow((color.rgb + 0.055) / 1.055, vec3(2.4));
    vec3 c = step(vec3(0.04045), color.rgb);
    return vec4(mix(a, b, c), color.a);
}

float S_Luminance(vec3 x)
{
    return dot(x, vec3(0.299, 0.587, 0.114));
}

// A linear index to a texel position in a texture of the given width.
ivec2 S_LinearIndexToPosition(int index, int textureWidth)
{
    return ivec2(index % textureWidth, index / textureWidth);
}

// A matrix stored as four consecutive RGBA texels.
mat4 S_FetchMatrix(sampler2D storage, int index)
{
    int textureWidth = textureSize(storage, 0).x;
    int base = index * 4;
    return mat4(
        texelFetch(storage, S_LinearIndexToPosition(base, textureWidth), 0),
        texelFetch(storage, S_LinearIndexToPosition(base + 1, textureWidth), 0),
        texelFetch(storage, S_LinearIndexToPosition(base + 2, textureWidth), 0),
        texelFetch(storage, S_LinearIndexToPosition(base + 3, textureWidth), 0));
}

struct TBlendShapeOffsets
{
    vec3 position;
    vec3 normal;
    vec3 tangent;
};

// Three texels per vertex, row by row across the width, one layer per blend shape.
TBlendShapeOffsets S_FetchBlendShapeOffsets(sampler3D storage, int vertexIndex, int blendShapeIndex)
{
    int textureWidth = textureSize(storage, 0).x;
    ivec2 p = S_LinearIndexToPosition(3 * vertexIndex, textureWidth);
    TBlendShapeOffsets offsets;
    offsets.position = texelFetch(storage, ivec3(p.x, p.y, blendShapeIndex), 0).xyz;
    offsets.normal = texelFetch(storage, ivec3(p.x + 1, p.y, blendShapeIndex), 0).xyz;
    offsets.tangent = texelFetch(storage, ivec3(p.x + 2, p.y, blendShapeIndex), 0).xyz;
    return offsets;
}

vec2 S_RotateVec2(vec2 v, float angle)
{
    float c = cos(angle);
    float s = sin(angle);
    return vec2(c * v.x + s * v.y, -s * v.x + c * v.y);
}

vec3 S_ConvertRgbToXyz(vec3 rgb)
{
    const mat3 m = mat3(
        0.4124, 0.2126, 0.0193,
        0.3576, 0.7152, 0.1192,
        0.1805, 0.0722, 0.9505);
    return m * rgb;
}

vec3 S_ConvertXyzToRgb(vec3 xyz)
{
    const mat3 m = mat3(
        3.2406, -0.9689, 0.0557,
        -1.5372, 1.8758, -0.2040,
        -0.4986, 0.0415, 1.0570);
    return m * xyz;
}

vec3 S_ConvertXyzToYxy(vec3 xyz)
{
    float inv = 1.0 / max(dot(xyz, vec3(1.0)), 0.000001);
    return vec3(xyz.y, xyz.x * inv, xyz.y * inv);
}

vec3 S_ConvertYxyToXyz(vec3 yxy)
{
    float y = max(yxy.z, 0.000001);
    return vec3(yxy.x * yxy.y / y, yxy.x, yxy.x * (1.0 - yxy.y - yxy.z) / y);
}

vec3 S_ConvertRgbToYxy(vec3 rgb)
{
    return S_ConvertXyzToYxy(S_ConvertRgbToXyz(rgb));
}

vec3 S_ConvertYxyToRgb(vec3 yxy)
{
    return S_ConvertXyzToRgb(S_ConvertYxyToXyz(yxy));
})glsl";

}  // namespace shared_glsl_cpp

// Returns a view of a string literal, so nothing is copied or freed and the view stays valid for
// the whole run. The text has no #version line, which GLSL wants ahead of all other code, so that
// line must be put before it. Under GLSL ES 3.00 the same goes for the default precision of
// sampler3D and, in fragment shaders, of float. The text ends right after a closing brace with no
// newline, so a preprocessor directive that follows needs its own line break first. Stage code
// shares one global scope with it and cannot define PI or an identical function signature again.
std::string_view shared_glsl_library() { return shared_glsl_cpp::kSharedGlsl; }

}  // namespace torvu
