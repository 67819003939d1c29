#include "client/hud/map_names.hpp"

#include <unicode/unistr.h>
#include <unicode/locid.h>

#include "torvu-core/utf8.hpp"

namespace varlen::client {

std::string prettify_map_name(std::string_view name) {
  constexpr std::string_view kBaked = "_baked";
  if (name.size() >= kBaked.size() && name.ends_with(kBaked)) name.remove_suffix(kBaked.size());
  std::string out(name);
  for (char& c : out)
    if (c == '_') c = ' ';
  if (out.empty()) return out;
  char32_t first = 0;
  const std::size_t n = torvu::utf8::decode(out, 0, first);
  if (n == 0) return out;  // not UTF-8 at the start: left as it is
  // The root locale's full mapping: one character may become several.
  icu::UnicodeString upper(static_cast<UChar32>(first));
  upper.toUpper(icu::Locale::getRoot());
  std::string head;
  upper.toUTF8String(head);
  return head + out.substr(n);
}

}  // namespace varlen::client
