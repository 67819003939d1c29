#pragma once

#include <fmt/core.h>

#include <charconv>
#include <compare>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "torvu-core/types.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

template <class T>
struct Reflector;

// A handle without its element type: where handles of different pools are stored or reported
// together (pool errors, reflection's erased view).
class ErasedHandle {
 public:
  static const ErasedHandle NONE;

  constexpr ErasedHandle() = default;
  constexpr ErasedHandle(u32 index, u32 generation) : index_(index), generation_(generation) {}

  constexpr u32 index() const { return index_; }
  constexpr u32 generation() const { return generation_; }
  constexpr void set_index(u32 index) { index_ = index; }
  constexpr void set_generation(u32 generation) { generation_ = generation; }

  constexpr bool is_none() const { return index_ == 0 && generation_ == 0; }
  constexpr bool is_some() const { return !is_none(); }

  friend constexpr bool operator==(ErasedHandle a, ErasedHandle b) = default;
  // By index alone, as for typed handles.
  friend constexpr std::weak_ordering operator<=>(ErasedHandle a, ErasedHandle b) {
    return a.index_ <=> b.index_;
  }

  // ErasedHandle { index: 12, generation: 3 }; the alternate form puts each field on its own line.
  std::string debug(bool alternate = false) const;

  // A region holding the u32 fields "Index" and "Generation", as for typed handles.
  VisitResult visit(std::string_view name, Visitor& visitor);

 private:
  template <class>
  friend struct Reflector;  // fields are listed over the handle's own storage

  u32 index_ = 0;
  u32 generation_ = 0;
};

inline constexpr ErasedHandle ErasedHandle::NONE{};

// Whether a handle to a `From` also names a record of a `Pool<To>` and so converts to a
// `Handle<To>` implicitly: a concrete widget kind and the UI node pool that holds it. The library
// that defines the kinds opts in by specialising; the reverse direction stays a checked lookup.
template <class From, class To>
struct HandleUpcast : std::false_type {};

// Names one object of a `Pool<T>` without owning it. A pool never issues generation 0, so NONE
// (0:0) never resolves; a handle whose record has since been reused is stale because the
// record's generation moved on. T only tags the handle and may be incomplete.
template <class T>
class Handle {
 public:
  static const Handle NONE;

  constexpr Handle() = default;
  constexpr Handle(u32 index, u32 generation) : index_(index), generation_(generation) {}
  constexpr explicit Handle(ErasedHandle erased) : index_(erased.index()), generation_(erased.generation()) {}
  template <class U>
  requires(!std::is_same_v<U, T> && HandleUpcast<U, T>::value)
  constexpr Handle(Handle<U> other)  // NOLINT(google-explicit-constructor): a kind is its pool's element
      : index_(other.index()), generation_(other.generation()) {}

  constexpr u32 index() const { return index_; }
  constexpr u32 generation() const { return generation_; }
  constexpr void set_index(u32 index) { index_ = index; }
  constexpr void set_generation(u32 generation) { generation_ = generation; }

  constexpr bool is_none() const { return index_ == 0 && generation_ == 0; }
  constexpr bool is_some() const { return !is_none(); }

  constexpr operator ErasedHandle() const { return ErasedHandle(index_, generation_); }
  constexpr ErasedHandle to_erased() const { return ErasedHandle(index_, generation_); }
  // The same record seen as a handle of another element type (a concrete kind and its base).
  template <class U>
  constexpr Handle<U> transmute() const {
    return Handle<U>(index_, generation_);
  }

  friend constexpr bool operator==(Handle a, Handle b) = default;
  // Handles order by index alone: 3:1 and 3:2 are unequal, yet neither is less than the other.
  friend constexpr std::weak_ordering operator<=>(Handle a, Handle b) { return a.index_ <=> b.index_; }

  // [Idx: 12; Gen: 3]; the element type is not printed and both forms are the same.
  std::string debug(bool alternate = false) const;

  // A region of the given name holding the u32 fields "Index" and then "Generation".
  VisitResult visit(std::string_view name, Visitor& visitor);

 private:
  template <class>
  friend struct Reflector;  // fields are listed over the handle's own storage

  u32 index_ = 0;
  u32 generation_ = 0;
};

template <class T>
constexpr Handle<T> Handle<T>::NONE{};

namespace handle_detail {
std::string typed_debug_text(u32 index, u32 generation);
VisitResult visit_pair(std::string_view name, u32& index, u32& generation, Visitor& visitor);
// The index and then the generation, mixed as two separate 32-bit inputs.
constexpr usize hash_pair(u32 index, u32 generation) {
  u64 h = 0xcbf29ce484222325ull;
  h = (h ^ index) * 0x100000001b3ull;
  h = (h ^ generation) * 0x100000001b3ull;
  return static_cast<usize>(h ^ (h >> 29));
}
}  // namespace handle_detail

template <class T>
std::string Handle<T>::debug(bool) const {
  return handle_detail::typed_debug_text(index_, generation_);
}

template <class T>
VisitResult Handle<T>::visit(std::string_view name, Visitor& visitor) {
  return handle_detail::visit_pair(name, index_, generation_, visitor);
}

}  // namespace torvu

template <class T>
struct std::hash<torvu::Handle<T>> {
  size_t operator()(const torvu::Handle<T>& h) const noexcept {
    return torvu::handle_detail::hash_pair(h.index(), h.generation());
  }
};

template <>
struct std::hash<torvu::ErasedHandle> {
  size_t operator()(const torvu::ErasedHandle& h) const noexcept {
    return torvu::handle_detail::hash_pair(h.index(), h.generation());
  }
};

// The text form of both handle kinds: "index:generation", e.g. 12:3. Written digit by digit: a
// nested format_to would instantiate fmt's whole formatting engine in every unit that formats a
// handle.
template <>
struct fmt::formatter<torvu::ErasedHandle> {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
  template <class FormatContext>
  auto format(const torvu::ErasedHandle& h, FormatContext& ctx) const {
    char text[24];
    char* end = std::to_chars(text, text + 10, h.index()).ptr;
    *end++ = ':';
    end = std::to_chars(end, end + 10, h.generation()).ptr;
    auto out = ctx.out();
    for (const char* c = text; c != end; ++c) *out++ = *c;
    return out;
  }
};

template <class T>
struct fmt::formatter<torvu::Handle<T>> : fmt::formatter<torvu::ErasedHandle> {
  template <class FormatContext>
  auto format(const torvu::Handle<T>& h, FormatContext& ctx) const {
    return fmt::formatter<torvu::ErasedHandle>::format(h.to_erased(), ctx);
  }
};
