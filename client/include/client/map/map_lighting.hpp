#pragma once

// The loaded map's image-based-lighting probes, a lighting-capture run, and the cache of the
// map's custom shaders.
namespace varlen::client {

struct HdriProbeSystem {};
struct CaptureIblState {};
struct CustomShaderSystem {};

}  // namespace varlen::client
