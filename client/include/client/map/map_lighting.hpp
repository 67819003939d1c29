#pragma once

// The loaded map's image-based-lighting probes, a lighting-capture run, and the cache of the
// map's custom shaders.
#include "client/map/capture_ibl.hpp"
#include "client/map/custom_shaders.hpp"
#include "client/map/hdri_probes.hpp"
