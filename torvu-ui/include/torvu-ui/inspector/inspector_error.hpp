#pragma once

// Why an inspector could not build or synchronise an editor. No display text: log lines print
// the debug form.
#include <string>
#include <variant>
#include <vector>

#include "torvu-core/reflect/reflect.hpp"

namespace torvu {

class InspectorError {
 public:
  // A field's value is not of the definition's value type.
  using CastError = ::torvu::CastError;
  // `sync` met a field for which the context has no row.
  struct OutOfSync {
    friend bool operator==(const OutOfSync&, const OutOfSync&) = default;
  };
  // An editor family's own reason.
  struct Custom {
    std::string text;
    friend bool operator==(const Custom&, const Custom&) = default;
  };
  // The errors of a nested inspector's synchronisation, in order.
  struct Group {
    std::vector<InspectorError> errors;
    friend bool operator==(const Group&, const Group&) = default;
  };
  using Cases = std::variant<CastError, OutOfSync, Custom, Group>;
  Cases value;

  InspectorError(CastError e) : value(std::move(e)) {}  // NOLINT: each case is an error
  InspectorError(OutOfSync e) : value(e) {}             // NOLINT
  InspectorError(Custom e) : value(std::move(e)) {}     // NOLINT
  InspectorError(Group e) : value(std::move(e)) {}      // NOLINT
  static InspectorError out_of_sync() { return OutOfSync{}; }
  static InspectorError custom(std::string text) { return Custom{std::move(text)}; }

  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  friend bool operator==(const InspectorError& a, const InspectorError& b);
  // CastError(TypeMismatch { ... }), OutOfSync, Custom("..."), Group([OutOfSync, ...])
  std::string debug() const;
};

}  // namespace torvu
