#pragma once

// Reflection of hash maps: the ReflectHashMap view, no fields, the name "self" is the whole map.
// A key is accepted only when it is exactly of the key type; positions follow the map's
// iteration order. A view walks on from the position it answered last when the map is as it was
// then (see MapCursor), else from the first entry, so a walk by position costs one step an entry.
// The type name names the key, the value and the hasher: maps that differ in any of them are
// different types.
#include <atomic>
#include <iterator>
#include <unordered_map>

#include "torvu-core/engine_hash.hpp"
#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/reflect/reflector.hpp"
#include "torvu-core/sip_hash.hpp"

namespace torvu {

// The name a map's type gives its hasher.
template <class H>
struct HasherName;
template <class K>
struct HasherName<std::hash<K>> {
  static constexpr std::string_view text = "std::hash";
};
template <class K>
struct HasherName<EngineHash<K>> {
  static constexpr std::string_view text = "torvu_core::hash::EngineHasher";
};
template <class K>
struct HasherName<KeyedHash<K>> {
  static constexpr std::string_view text = "std::hash::SipHasher13";
};

namespace reflect_detail {
inline constexpr std::string_view kHashMapOpen = "std::unordered_map<";
inline constexpr std::string_view kCommaSpace = ", ";

// Counts the insertions and removals made through reflection on any map: a cursor taken before
// one of them is not used (a removal and an insertion leave the length as it was).
inline std::atomic<u64> map_order_changes{0};

// The entry at position `index` of `m` (its end when there is none), walking from the cursor's
// entry when the map still holds it and is as it was, and remembering this one. Reflected changes
// are always seen; a typed removal and insertion made in the middle of one view's walk that keep the
// length, the first entry, the buckets and the remembered entry are not, and may shift the rest of
// that walk (never unsafe: the remembered entry is only read once found among the map's own).
template <class Map>
auto map_seek(Map& m, usize index, MapCursor& cursor) -> decltype(m.begin()) {
  if (index >= m.size()) return m.end();
  auto at = m.begin();
  usize from = 0;
  if (cursor.entry != nullptr && cursor.index <= index && cursor.len == m.size() &&
      cursor.buckets == m.bucket_count() && cursor.first == &*at &&
      cursor.changes == map_order_changes.load(std::memory_order_relaxed)) {
    // Typed code may have removed the entry meanwhile: find it among the entries filed where it
    // was, by address, before reading it.
    for (auto local = m.begin(cursor.bucket); local != m.end(cursor.bucket); ++local) {
      if (static_cast<const void*>(&*local) == cursor.entry) {
        at = m.find(local->first);
        from = cursor.index;
        break;
      }
    }
  }
  std::advance(at, static_cast<std::ptrdiff_t>(index - from));
  cursor = MapCursor{index,
                     &*at,
                     &*m.begin(),
                     m.size(),
                     m.bucket_count(),
                     m.bucket(at->first),
                     map_order_changes.load(std::memory_order_relaxed)};
  return at;
}
}  // namespace reflect_detail

template <class K, class V, class H, class E, class A>
struct Reflector<std::unordered_map<K, V, H, E, A>> : LeafReflector {
  using M = std::unordered_map<K, V, H, E, A>;
  using HeldTypes = ReflectHeld<V>;  // keys are never walked
  static constexpr std::string_view type_name_text =
      joined_text_v<reflect_detail::kHashMapOpen, type_name_v<K>, reflect_detail::kCommaSpace, type_name_v<V>,
                    reflect_detail::kCommaSpace, HasherName<H>::text, reflect_detail::kCloseAngle>;

  static void fmt(const M& m, std::string& out, bool alternate) {
    std::vector<std::pair<std::string, std::string>> entries;
    entries.reserve(m.size());
    for (const auto& [key, value] : m) {
      entries.emplace_back(ReflectRef::of(key).debug(alternate), ReflectRef::of(value).debug(alternate));
    }
    out += debug_text::map_text(entries, alternate);
  }

  struct HashMapShape {
    static std::optional<ReflectBox> reflect_insert(M& m, ReflectBox key, ReflectBox value) {
      if (key.type_id() != TypeId::of<K>() || value.type_id() != TypeId::of<V>()) return std::nullopt;
      K k = std::move(*take<K>(std::move(key)));
      V v = std::move(*take<V>(std::move(value)));
      auto [it, inserted] = m.try_emplace(std::move(k), std::move(v));
      if (inserted) {
        reflect_detail::map_order_changes.fetch_add(1, std::memory_order_relaxed);
        return std::nullopt;
      }
      // try_emplace left `v` untouched: exchange it with the stored value.
      using std::swap;
      swap(it->second, v);
      return ReflectBox::make<V>(std::move(v));
    }
    static usize reflect_len(const M& m) { return m.size(); }
    static void reflect_get(const M& m, ReflectRef key, FunctionRef<void(std::optional<ReflectRef>)> f) {
      downcast_ref<K>(key, [&](const K* k) {
        const auto it = k != nullptr ? m.find(*k) : m.end();
        if (it == m.end()) return f(std::nullopt);
        f(ReflectRef::of(it->second));
      });
    }
    static void reflect_get_mut(M& m, ReflectRef key, FunctionRef<void(std::optional<ReflectMut>)> f) {
      downcast_ref<K>(key, [&](const K* k) {
        const auto it = k != nullptr ? m.find(*k) : m.end();
        if (it == m.end()) return f(std::nullopt);
        f(ReflectMut::of(it->second));
      });
    }
    static std::optional<ReflectRef> reflect_get_nth_value_ref(const M& m, usize i, MapCursor& c) {
      const auto it = reflect_detail::map_seek(m, i, c);
      if (it == m.end()) return std::nullopt;
      return ReflectRef::of(it->second);
    }
    static std::optional<ReflectMut> reflect_get_nth_value_mut(M& m, usize i, MapCursor& c) {
      const auto it = reflect_detail::map_seek(m, i, c);
      if (it == m.end()) return std::nullopt;
      return ReflectMut::of(it->second);
    }
    static std::optional<std::pair<ReflectRef, ReflectRef>> reflect_get_at(const M& m, usize i,
                                                                           MapCursor& c) {
      const auto it = reflect_detail::map_seek(m, i, c);
      if (it == m.end()) return std::nullopt;
      return std::pair<ReflectRef, ReflectRef>(ReflectRef::of(it->first), ReflectRef::of(it->second));
    }
    static std::optional<std::pair<ReflectRef, ReflectMut>> reflect_get_at_mut(M& m, usize i, MapCursor& c) {
      const auto it = reflect_detail::map_seek(m, i, c);
      if (it == m.end()) return std::nullopt;
      return std::pair<ReflectRef, ReflectMut>(ReflectRef::of(it->first), ReflectMut::of(it->second));
    }
    static void reflect_remove(M& m, ReflectRef key, FunctionRef<void(std::optional<ReflectBox>)> f) {
      std::optional<ReflectBox> removed;
      downcast_ref<K>(key, [&](const K* k) {
        if (k == nullptr) return;
        const auto it = m.find(*k);
        if (it == m.end()) return;
        removed.emplace(ReflectBox::make<V>(std::move(it->second)));
        m.erase(it);  // the key may live in this entry: it is not read after this
        reflect_detail::map_order_changes.fetch_add(1, std::memory_order_relaxed);
      });
      f(std::move(removed));
    }
  };
};

template <class K, class V, class H, class E, class A>
struct ReflectCopyable<std::unordered_map<K, V, H, E, A>>
    : std::bool_constant<ReflectCopyable<K>::value && ReflectCopyable<V>::value> {};

}  // namespace torvu
