/*
 * Serializes a tree of FBX records into the binary form of the format, in memory. The file is a
 * fixed magic and a version, the records written depth first, an empty record that ends the top
 * level, and a footer. A record's header holds its end and its property length before either is
 * known, so zeros are written first and patched once the body is out. The version decides the
 * width of those header numbers, and the patching, the offsets and the empty records must all
 * agree on it.
 */
#include "varlen-tools/fbx_writer.hpp"

#include <bit>
#include <cstring>
#include <iterator>
#include <string_view>

#include <zlib.h>

#include "torvu-core/panic.hpp"

namespace varlen::tools {

namespace fbx_writer_detail {

static_assert(std::endian::native == std::endian::little, "records are written in memory order");

// Appends the value's bytes as they lie in memory, which is the file's little-endian order only
// because of the assertion above. The type decides the width, so callers name it where an argument
// might have another one.
template <class T>
void put(std::vector<u8>& out, T value) {
  const auto* bytes = reinterpret_cast<const u8*>(&value);
  out.insert(out.end(), bytes, bytes + sizeof(T));
}

// Holds references only, so the buffer and the options must outlive it.
struct FbxOut {
  std::vector<u8>& out;
  const FbxWriteOptions& options;
  bool wide() const { return options.version >= 7500; }
};

// A record header number: 64-bit from 7500 on.
void put_header_number(FbxOut& w, std::uint64_t value) {
  if (w.wide()) {
    put<std::uint64_t>(w.out, value);
  } else {
    put<std::uint32_t>(w.out, static_cast<std::uint32_t>(value));
  }
}

// Takes an offset and not a pointer, because the buffer may have been reallocated since the
// placeholder was written. The width must match the one put_header_number used, or neighbouring
// header fields are overwritten.
void put_header_number_at(FbxOut& w, size_t at, std::uint64_t value) {
  if (w.wide()) {
    std::memcpy(w.out.data() + at, &value, 8);
  } else {
    const auto narrow = static_cast<std::uint32_t>(value);
    std::memcpy(w.out.data() + at, &narrow, 4);
  }
}

// Writes the type code, the element count, an encoding flag, the stored byte length and the data.
// Three doubles uncompressed give count 3, flag 0, length 24 and 24 bytes. The count is of
// elements even when the data is compressed, so a reader can work out the unpacked size.
template <class T>
void put_array(FbxOut& w, char code, const std::vector<T>& values) {
  std::vector<u8>& out = w.out;
  const auto* bytes = reinterpret_cast<const u8*>(values.data());
  const size_t size = values.size() * sizeof(T);
  out.push_back(static_cast<u8>(code));
  put<std::uint32_t>(out, static_cast<std::uint32_t>(values.size()));
  if (!w.options.compress_arrays) {
    put<std::uint32_t>(out, 0);
    put<std::uint32_t>(out, static_cast<std::uint32_t>(size));
    out.insert(out.end(), bytes, bytes + size);
    return;
  }
  // Goes in as the capacity of the buffer and comes back from compress2 as the size really used,
  // which is what is written below.
  uLongf length = compressBound(static_cast<uLong>(size));
  std::vector<u8> stored(length);
  if (compress2(stored.data(), &length, bytes, static_cast<uLong>(size), Z_DEFAULT_COMPRESSION) != Z_OK) {
    torvu::panic("an FBX array cannot be compressed");
  }
  put<std::uint32_t>(out, 1);
  put<std::uint32_t>(out, static_cast<std::uint32_t>(length));
  out.insert(out.end(), stored.data(), stored.data() + length);
}

// The one-letter code tells a reader the type and so the size of what follows; it must match the
// bytes written after it.
void put_property(FbxOut& w, const FbxProperty& p) {
  std::vector<u8>& out = w.out;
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
          // Strings and raw bytes carry a 32-bit length and no terminator, so embedded zeros, as
          // in object names, survive.
          put<std::uint32_t>(out, static_cast<std::uint32_t>(v.size()));
          out.insert(out.end(), v.begin(), v.end());
        } else if constexpr (std::is_same_v<T, std::vector<u8>>) {
          out.push_back('R');
          put<std::uint32_t>(out, static_cast<std::uint32_t>(v.size()));
          out.insert(out.end(), v.begin(), v.end());
        } else if constexpr (std::is_same_v<T, std::vector<i32>>) {
          put_array(w, 'i', v);
        } else if constexpr (std::is_same_v<T, std::vector<f64>>) {
          put_array(w, 'd', v);
        } else if constexpr (std::is_same_v<T, std::vector<f32>>) {
          put_array(w, 'f', v);
        } else {
          // Takes whichever alternative no branch above has matched and labels it as an array of
          // 64-bit integers. A type newly added to the property value needs its own branch, or it
          // would land here.
          put_array(w, 'l', v);
        }
      },
      p.value);
}

// An all-zero header: three numbers and a name length byte, so 3 * 8 + 1 = 25 bytes or 3 * 4 + 1 =
// 13.
size_t null_record_size(const FbxOut& w) { return w.wide() ? 25 : 13; }

void put_record(FbxOut& w, const FbxRecord& r) {
  std::vector<u8>& out = w.out;
  // The name's length is stored in a single byte, so a longer name could not be represented.
  if (r.name.size() > 255) torvu::panic("an FBX record name is longer than 255 bytes");
  const size_t number = w.wide() ? 8 : 4;
  // Offsets in headers count from the start of the file, which works because the buffer already
  // holds the magic and version. The first record starts at 23 + 4 = 27; with narrow numbers and a
  // one-letter name its properties start at 27 + 12 + 1 + 1 = 41.
  const size_t start = out.size();
  put_header_number(w, 0);  // end offset, filled below
  put_header_number(w, r.properties.size());
  put_header_number(w, 0);  // property list length, filled below
  out.push_back(static_cast<u8>(r.name.size()));
  out.insert(out.end(), r.name.begin(), r.name.end());
  const size_t properties = out.size();
  for (const FbxProperty& p : r.properties) put_property(w, p);
  // The property length is the third header number, hence two widths past the start. It is taken
  // before the children are written, since it must not include them.
  put_header_number_at(w, start + 2 * number, out.size() - properties);
  if (!r.children.empty()) {
    for (const FbxRecord& child : r.children) put_record(w, child);
    // The empty record marks the end of the children; a record without any gets none.
    out.insert(out.end(), null_record_size(w), 0);
  }
  // Patched last, so the end covers the properties, the nested records and their end marker.
  put_header_number_at(w, start, out.size());
}

}  // namespace fbx_writer_detail

using namespace fbx_writer_detail;

// Builds a "P" record whose first four properties are always the texts in this order, followed by
// the values, of which there may be none.
FbxRecord fbx_property70(std::string name, std::string type, std::string label, std::string flags,
                         std::vector<FbxProperty> values) {
  std::vector<FbxProperty> all = {FbxProperty::text(std::move(name)), FbxProperty::text(std::move(type)),
                                  FbxProperty::text(std::move(label)), FbxProperty::text(std::move(flags))};
  all.insert(all.end(), std::make_move_iterator(values.begin()), std::make_move_iterator(values.end()));
  return FbxRecord{"P", std::move(all), {}};
}

// Joins the two parts with the bytes 0 and 1, so "Cube" and "Model" give an 11-byte string. The
// result must be handled by its size, since C string functions would stop at the zero.
std::string fbx_object_name(std::string_view name, std::string_view object_class) {
  std::string out(name);
  out.push_back('\0');
  out.push_back('\1');
  out += object_class;
  return out;
}

std::vector<u8> write_fbx(const std::vector<FbxRecord>& top_level, const FbxWriteOptions& options) {
  std::vector<u8> out;
  FbxOut w{out, options};
  // The length is given explicitly because the text contains zero bytes, at the first of which a
  // plain literal conversion would stop.
  constexpr std::string_view magic("Kaydara FBX Binary  \0\x1a\0", 23);
  out.insert(out.end(), magic.begin(), magic.end());
  put<std::uint32_t>(out, static_cast<std::uint32_t>(options.version));
  for (const FbxRecord& r : top_level) put_record(w, r);
  // Ends the list of top-level records in the same way as a list of children, and is written even
  // when there are none.
  out.insert(out.end(), null_record_size(w), 0);
  // The footer the format's writers append: an identifier, padding to 16 bytes, the version,
  // 120 zero bytes and a closing magic.
  const u8 footer_id[16] = {0xfa, 0xbc, 0xab, 0x09, 0xd0, 0xc8, 0xd4, 0x66,
                            0xb1, 0x76, 0xfb, 0x83, 0x1c, 0xf7, 0x26, 0x7e};
  out.insert(out.end(), std::begin(footer_id), std::end(footer_id));
  // These four zeros come before the padding and are always present; the loop then adds 0 to 15
  // more until the size is a multiple of 16.
  out.insert(out.end(), 4, 0);
  while (out.size() % 16 != 0) out.push_back(0);
  put<std::uint32_t>(out, static_cast<std::uint32_t>(options.version));
  out.insert(out.end(), 120, 0);
  const u8 closing[16] = {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e,
                          0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};
  out.insert(out.end(), std::begin(closing), std::end(closing));
  return out;
}

}  // namespace varlen::tools
