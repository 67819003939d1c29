#pragma once

// A live muzzle-flash effect and the parameters of one flash.
namespace varlen::client {

struct FlashParams {};
struct MuzzleFlash {};

}  // namespace varlen::client
