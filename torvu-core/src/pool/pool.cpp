/*
 * Does the pool work that needs no element type: it words the panics, guards the counters,
 * searches the free stack, validates loaded records and lays out the debug text. The panic helpers
 * put their details in a message and pass it to panic. check_loaded returns an error instead, so
 * the caller can refuse bad data without a panic.
 */
#include "torvu-core/pool/pool.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "torvu-core/panic.hpp"

namespace torvu::pool_detail {

void panic_with(const PoolError& error) { panic(error.to_string()); }

void panic_free_stack_invalid_index(u32 index) {
  panic(fmt::format("free stack contained invalid index: {}", PoolError::invalid_index(index).to_string()));
}

void panic_spawn_on_occupied(u32 index) {
  panic(fmt::format("Attempt to spawn an object at pool record with payload! Record index is {}", index));
}

void panic_spawn_at_reserved() {
  panic(
      "free_stack must contain the index of the empty record (most likely attempting to spawn at a reserved "
      "index)!");
}

void panic_spawn_changed_pool() { panic("spawn_with: the pool was changed while the object was being made"); }

void panic_armed_ticket(u32 index) {
  panic(
      fmt::format("An object at index {} must be returned to a pool it was taken from! Call "
                  "Pool::forget_ticket if you don't "
                  "need the object anymore.",
                  index));
}

void panic_invalid_ticket(u32 index) {
  panic(fmt::format("Ticket index was invalid: {}", PoolError::invalid_index(index).to_string()));
}

void panic_ticket_record_occupied(u32 index) {
  panic(fmt::format("assertion failed: the record {} of a ticket must be empty when its object is put back",
                    index));
}

void panic_same_index(u32 a, u32 b) {
  panic(fmt::format(
      "assertion failed: borrow_two_mut needs handles of different indices (left: {}, right: {})", a, b));
}

void panic_borrow_count_overflow() { panic("borrow count overflowed i64"); }

void panic_record_count_overflow() { panic("records.len() overflowed u32"); }

u32 alive_count_u32(usize count) {
  // A count above 4294967295 would lose its upper bits in the cast, so it panics.
  if (count > std::numeric_limits<u32>::max()) panic("alive_count overflowed u32");
  return static_cast<u32>(count);
}

u32 next_generation(u32 generation) {
  // Adding one to the largest value would wrap to 0 and repeat old generations, so it panics
  // instead.
  if (generation == std::numeric_limits<u32>::max()) panic("generation overflowed u32");
  return generation + 1;
}

bool remove_free_index(std::vector<u32>& free_stack, u32 index) {
  const auto found = std::find(free_stack.rbegin(), free_stack.rend(), index);
  if (found == free_stack.rend()) return false;
  // A reverse iterator's base is one element past the one it names, hence the extra step: when 7
  // is found in {4, 7, 9}, found.base() is at 9 and next(found).base() is at 7. The other entries
  // keep their order.
  free_stack.erase(std::next(found).base());
  return true;
}

bool contains_free_index(std::span<const u32> free_stack, u32 index) {
  return std::find(free_stack.begin(), free_stack.end(), index) != free_stack.end();
}

std::string record_region_name(u32 index) { return fmt::format("Item{}", index); }

// Returns nullopt when the records and the free stack agree, otherwise the first problem met. A
// vacant record that the free stack does not name is no error here.
std::optional<VisitError> check_loaded(std::span<const LoadedRecord> records,
                                       std::span<const u32> free_stack) {
  for (usize i = 0; i < records.size(); ++i) {
    if (records[i].occupied && records[i].generation == 0) {
      return VisitError::user(fmt::format("pool record {} holds an object but has generation 0", i));
    }
  }
  // One flag per record finds repeated indices in a single pass: with three vacant records, the
  // stack {2, 0, 2} fails at its third entry.
  std::vector<bool> listed(records.size(), false);
  for (usize i = 0; i < records.size(); ++i) {
    // The next object placed in a vacant record takes the generation after its own, and there
    // is none after the largest.
    if (!records[i].occupied && records[i].generation == std::numeric_limits<u32>::max()) {
      return VisitError::any_from(PoolError::invalid_generation(records[i].generation));
    }
  }
  for (const u32 index : free_stack) {
    // This bound must be checked first, since index goes on to subscript both records and listed.
    if (index >= records.size()) {
      return VisitError::user(
          fmt::format("pool free stack names record {}, but the pool has {} records", index, records.size()));
    }
    if (records[index].occupied) {
      return VisitError::user(fmt::format("pool free stack names record {}, which holds an object", index));
    }
    if (listed[index]) return VisitError::user(fmt::format("pool free stack names record {} twice", index));
    listed[index] = true;
  }
  return std::nullopt;
}

namespace {

// Every line after the first moves one level in.
std::string indent_nested(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (const char c : text) {
    out += c;
    if (c == '\n') out += "    ";
  }
  return out;
}

}  // namespace

// An empty pool prints as the bare word Pool. Entries 0: A and 1: B give "Pool { 0: A, 1: B }", or
// in the alternate form one indented line each, ending in a comma.
std::string debug_text(std::span<const DebugEntry> entries, bool alternate) {
  std::string out = "Pool";
  if (entries.empty()) return out;
  if (alternate) {
    out += " {";
    for (const DebugEntry& entry : entries) {
      out += fmt::format("\n    {}: {},", entry.label, indent_nested(entry.text));
    }
    out += "\n}";
    return out;
  }
  out += " { ";
  for (usize i = 0; i < entries.size(); ++i) {
    if (i != 0) out += ", ";
    out += fmt::format("{}: {}", entries[i].label, entries[i].text);
  }
  out += " }";
  return out;
}

}  // namespace torvu::pool_detail
