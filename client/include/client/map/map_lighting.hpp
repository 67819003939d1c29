#pragma once

// The loaded map's image-based-lighting probes, a lighting-capture run, and the cache of the
// map's custom shaders.
#include "client/map/custom_shaders.hpp"

namespace varlen::client {

struct HdriProbeSystem {};
struct CaptureIblState {};

}  // namespace varlen::client
