/*
 * Mixes a tree of audio buses down to one output block. For each block, prepare() clears the
 * buses' buffers, the caller adds sound into their current halves, and render() then runs each
 * bus's effects and adds the result to the parent's current half, or to the output for a bus
 * without a usable parent. Buses refer to each other by pool handles in both directions:
 * child_buses decides when a bus is ready to render, parent_bus decides where its sound goes.
 */
#include "torvu-sound/bus.hpp"

#include <fmt/core.h>

#include <cmath>

#include "torvu-core/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/pool/multi_borrow.hpp"
#include "torvu-core/visitor/visit_containers.hpp"

namespace torvu::sound {

void PingPongBuffer::prepare(usize frames) {
  // The vectors are replaced before growing, so reserve() has no old frames to move across. Both
  // buffers are sized together, which is why testing one capacity is enough.
  if (buffer1.capacity() < frames) {
    buffer1 = std::vector<Frame>();
    buffer2 = std::vector<Frame>();
    buffer1.reserve(frames);
    buffer2.reserve(frames);
  }
  // Both halves start as default frames because sources and child buses add to them instead of
  // overwriting.
  buffer1.assign(frames, Frame{});
  buffer2.assign(frames, Frame{});
}

VisitResult AudioBus::visit(std::string_view region_name, Visitor& visitor) {
  auto region = visitor.enter_region(region_name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Name", name, visitor));
  TORVU_VISIT_TRY(torvu::visit("Effects", effects, visitor));
  TORVU_VISIT_TRY(torvu::visit("Gain", gain, visitor));
  TORVU_VISIT_TRY(torvu::visit("ChildBuses", child_buses, visitor));
  TORVU_VISIT_TRY(torvu::visit("ParentBus", parent_bus, visitor));
  // A gain that was read as NaN or infinite would spoil every sample of the bus, so it becomes
  // unity.
  if (visitor.is_reading() && !std::isfinite(gain)) gain = 1.0f;
  return {};
}

AudioBusGraph::AudioBusGraph() { root = buses.spawn(AudioBus(std::string(kRootName))); }

Handle<AudioBus> AudioBusGraph::add_bus(AudioBus bus, Handle<AudioBus> parent) {
  // Checked before spawning, so a stale parent handle panics while the pool is still unchanged.
  if (!buses.try_borrow(parent)) panic("The handle must be valid!");
  bus.parent_bus = parent;
  const Handle<AudioBus> handle = buses.spawn(std::move(bus));
  buses.borrow_mut(parent).child_buses.push_back(handle);
  return handle;
}

// Scans the pool in its own order, so with duplicate names the first match wins.
Handle<AudioBus> AudioBusGraph::find_bus(std::string_view name) const {
  for (auto [handle, bus] : buses.iter_with_handles()) {
    if (bus.name == name) return handle;
  }
  return Handle<AudioBus>::NONE;
}

// Unlike add_bus(), a bad handle yields null here, and State::render relies on that to skip
// sources and sends.
AudioBus* AudioBusGraph::try_get_bus_mut(Handle<AudioBus> handle) {
  auto bus = buses.try_borrow_mut(handle);
  return bus ? *bus : nullptr;
}

const AudioBus* AudioBusGraph::try_get_bus(Handle<AudioBus> handle) const {
  auto bus = buses.try_borrow(handle);
  return bus ? *bus : nullptr;
}

void AudioBusGraph::prepare(usize frames) {
  for (AudioBus& bus : buses) bus.ping_pong_buffer.prepare(frames);
}

namespace bus_cpp {

void mute_if_not_finite(AudioBus& bus) {
  std::vector<Frame>& block = bus.ping_pong_buffer.current();
  for (const Frame& frame : block) {
    if (std::isfinite(frame.left) && std::isfinite(frame.right)) continue;
    if (!bus.reported_non_finite) {
      bus.reported_non_finite = true;
      // The message must be built before the fill below, because frame refers into the block being
      // cleared.
      Log::err(fmt::format("Audio bus '{}' produced samples that are not finite (l={} r={}); such blocks are muted.",
                           bus.name, frame.left, frame.right));
    }
    std::fill(block.begin(), block.end(), Frame{});
    return;
  }
}

}  // namespace bus_cpp

// Visits children before parents: childless buses are queued first, and a parent joins when its
// last child is done. With children A and B the root starts at count 2, drops to 1 after A, and is
// queued after B.
void AudioBusGraph::render(std::span<Frame> output) {
  const u32 record_count = buses.record_count();
  pending_.assign(record_count, Pending{});
  queue_.clear();
  for (auto [handle, bus] : buses.iter_with_handles()) {
    if (bus.child_buses.empty()) {
      queue_.push_back(handle);
    } else {
      // The generation is kept beside the count so that a handle to a reused slot does not match;
      // generation 0 marks an entry that waits for nothing.
      pending_[handle.index()] = Pending{handle.generation(), static_cast<u32>(bus.child_buses.size())};
    }
  }
  MultiBorrowContext<AudioBus> borrows(buses);
  for (usize next = 0; next < queue_.size(); ++next) {
    const Handle<AudioBus> handle = queue_[next];
    auto borrowed = borrows.try_get_mut(handle);
    if (!borrowed) panic("Malformed bus graph! " + borrowed.error().to_string());
    AudioBus& bus = **borrowed;
    PingPongBuffer& halves = bus.ping_pong_buffer;
    for (Effect& effect : bus.effects) {
      // An effect reads the current half and writes the spare one; flipping the flag makes its
      // result the input of the next effect.
      effect.render(halves.current(), halves.spare());
      halves.first_is_input = !halves.first_is_input;
    }
    bus_cpp::mute_if_not_finite(bus);
    const std::vector<Frame>& source = halves.current();
    // The output is the fallback for a bus that has no parent, names itself as parent, or whose
    // parent cannot be borrowed.
    std::span<Frame> destination = output;
    std::optional<PoolRefMut<AudioBus>> parent;
    if (bus.parent_bus.is_some() && bus.parent_bus != handle) {
      if (auto found = borrows.try_get_mut(bus.parent_bus)) {
        parent.emplace(std::move(*found));
        destination = (*parent)->ping_pong_buffer.current();
      }
    }
    const usize n = std::min(destination.size(), source.size());
    for (usize i = 0; i < n; ++i) {
      destination[i].left += source[i].left * bus.gain;
      destination[i].right += source[i].right * bus.gain;
    }
    const Handle<AudioBus> parent_handle = bus.parent_bus;
    parent.reset();
    if (parent_handle.is_some() && parent_handle.index() < pending_.size()) {
      Pending& entry = pending_[parent_handle.index()];
      if (entry.generation != 0 && entry.generation == parent_handle.generation()) {
        if (--entry.count == 0) {
          // Clearing the generation keeps a parent from being queued twice and its count from
          // wrapping below zero.
          entry.generation = 0;
          queue_.push_back(parent_handle);
        }
      }
    }
  }
}

VisitResult AudioBusGraph::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(buses.visit("Buses", visitor));
  return root.visit("Root", visitor);
}

}  // namespace torvu::sound
