#pragma once

// Occlusion queries, polled across frames.
#include <memory>
#include <optional>
#include <string_view>
#include <variant>

#include "torvu-core/types.hpp"

namespace torvu {

enum class QueryKind : u8 { SamplesPassed, AnySamplesPassed };
std::string_view query_kind_name(QueryKind kind);

struct QueryResult {
  struct SamplesPassed {
    u32 count = 0;
    friend bool operator==(const SamplesPassed&, const SamplesPassed&) = default;
  };
  struct AnySamplesPassed {
    bool any = false;
    friend bool operator==(const AnySamplesPassed&, const AnySamplesPassed&) = default;
  };
  std::variant<SamplesPassed, AnySamplesPassed> value;
  friend bool operator==(const QueryResult&, const QueryResult&) = default;
};

class GpuQueryTrait {
 public:
  virtual ~GpuQueryTrait() = default;
  virtual void begin(QueryKind kind) = 0;
  virtual void end() = 0;
  // From the first `begin` on, also after `end`.
  virtual bool is_started() const = 0;
  // None until the result is available; never waits.
  virtual std::optional<QueryResult> try_get_result() = 0;
};
using GpuQuery = std::shared_ptr<GpuQueryTrait>;

}  // namespace torvu
