#include "varlen-tools/fbx_writer.hpp"

#include <bit>
#include <cstring>
#include <string_view>

#include "torvu-core/panic.hpp"

namespace varlen::tools {

namespace fbx_writer_detail {

static_assert(std::endian::native == std::endian::little, "records are written in memory order");

template <class T>
void put(std::vector<u8>& out, T value) {
  const auto* bytes = reinterpret_cast<const u8*>(&value);
  out.insert(out.end(), bytes, bytes + sizeof(T));
}

void put_at(std::vector<u8>& out, size_t at, std::uint32_t value) { std::memcpy(out.data() + at, &value, 4); }

template <class T>
void put_array(std::vector<u8>& out, char code, const std::vector<T>& values) {
  out.push_back(static_cast<u8>(code));
  put<std::uint32_t>(out, static_cast<std::uint32_t>(values.size()));
  put<std::uint32_t>(out, 0);  // not compressed
  put<std::uint32_t>(out, static_cast<std::uint32_t>(values.size() * sizeof(T)));
  const auto* bytes = reinterpret_cast<const u8*>(values.data());
  out.insert(out.end(), bytes, bytes + values.size() * sizeof(T));
}

void put_property(std::vector<u8>& out, const FbxProperty& p) {
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::int16_t>) {
          out.push_back('Y');
          put(out, v);
        } else if constexpr (std::is_same_v<T, bool>) {
          out.push_back('C');
          out.push_back(v ? 1 : 0);
        } else if constexpr (std::is_same_v<T, i32>) {
          out.push_back('I');
          put(out, v);
        } else if constexpr (std::is_same_v<T, f32>) {
          out.push_back('F');
          put(out, v);
        } else if constexpr (std::is_same_v<T, f64>) {
          out.push_back('D');
          put(out, v);
        } else if constexpr (std::is_same_v<T, i64>) {
          out.push_back('L');
          put(out, v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          out.push_back('S');
          put<std::uint32_t>(out, static_cast<std::uint32_t>(v.size()));
          out.insert(out.end(), v.begin(), v.end());
        } else if constexpr (std::is_same_v<T, std::vector<u8>>) {
          out.push_back('R');
          put<std::uint32_t>(out, static_cast<std::uint32_t>(v.size()));
          out.insert(out.end(), v.begin(), v.end());
        } else if constexpr (std::is_same_v<T, std::vector<i32>>) {
          put_array(out, 'i', v);
        } else if constexpr (std::is_same_v<T, std::vector<f64>>) {
          put_array(out, 'd', v);
        } else {
          put_array(out, 'l', v);
        }
      },
      p.value);
}

constexpr size_t kNullRecord = 13;

void put_record(std::vector<u8>& out, const FbxRecord& r) {
  if (r.name.size() > 255) torvu::panic("an FBX record name is longer than 255 bytes");
  const size_t start = out.size();
  put<std::uint32_t>(out, 0);  // end offset, filled below
  put<std::uint32_t>(out, static_cast<std::uint32_t>(r.properties.size()));
  put<std::uint32_t>(out, 0);  // property list length, filled below
  out.push_back(static_cast<u8>(r.name.size()));
  out.insert(out.end(), r.name.begin(), r.name.end());
  const size_t properties = out.size();
  for (const FbxProperty& p : r.properties) put_property(out, p);
  put_at(out, start + 8, static_cast<std::uint32_t>(out.size() - properties));
  if (!r.children.empty()) {
    for (const FbxRecord& child : r.children) put_record(out, child);
    out.insert(out.end(), kNullRecord, 0);
  }
  put_at(out, start, static_cast<std::uint32_t>(out.size()));
}

}  // namespace fbx_writer_detail

using namespace fbx_writer_detail;

std::string fbx_object_name(std::string_view name, std::string_view object_class) {
  std::string out(name);
  out.push_back('\0');
  out.push_back('\1');
  out += object_class;
  return out;
}

std::vector<u8> write_fbx(const std::vector<FbxRecord>& top_level) {
  std::vector<u8> out;
  constexpr std::string_view magic("Kaydara FBX Binary  \0\x1a\0", 23);
  out.insert(out.end(), magic.begin(), magic.end());
  put<std::uint32_t>(out, static_cast<std::uint32_t>(kFbxVersion));
  for (const FbxRecord& r : top_level) put_record(out, r);
  out.insert(out.end(), kNullRecord, 0);
  // The footer the format's writers append: an identifier, padding to 16 bytes, the version,
  // 120 zero bytes and a closing magic.
  const u8 footer_id[16] = {0xfa, 0xbc, 0xab, 0x09, 0xd0, 0xc8, 0xd4, 0x66,
                            0xb1, 0x76, 0xfb, 0x83, 0x1c, 0xf7, 0x26, 0x7e};
  out.insert(out.end(), std::begin(footer_id), std::end(footer_id));
  out.insert(out.end(), 4, 0);
  while (out.size() % 16 != 0) out.push_back(0);
  put<std::uint32_t>(out, static_cast<std::uint32_t>(kFbxVersion));
  out.insert(out.end(), 120, 0);
  const u8 closing[16] = {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e,
                          0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};
  out.insert(out.end(), std::begin(closing), std::end(closing));
  return out;
}

}  // namespace varlen::tools
