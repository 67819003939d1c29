#pragma once

// A scorch patch left by an explosion or fire.
namespace varlen::client {

struct CharPatch {};

}  // namespace varlen::client
