#include "torvu-core/sip_hash.hpp"

#include "torvu-core/os_random.hpp"

namespace torvu {
namespace sip_hash_cpp {

struct Generator {
  SipKeys keys;
  bool seeded = false;

  void seed() {
    u64 words[2] = {0, 0};
    fill_os_random(std::span(reinterpret_cast<u8*>(words), sizeof(words)));
    keys = SipKeys{words[0], words[1]};
    seeded = true;
  }
};

thread_local Generator generator;

}  // namespace sip_hash_cpp

// One map after another takes the next keys: the first from the operating system, each later
// one the previous first key plus one (the second key stays), as cheap as a counter.
SipKeys SipKeys::next() {
  auto& g = sip_hash_cpp::generator;
  if (!g.seeded) g.seed();
  const SipKeys keys = g.keys;
  ++g.keys.k0;
  return keys;
}

}  // namespace torvu
