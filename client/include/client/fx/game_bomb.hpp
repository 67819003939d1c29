#pragma once

// A label floating above a bomb site.
namespace varlen::client {

struct SkyLabel {};

}  // namespace varlen::client
