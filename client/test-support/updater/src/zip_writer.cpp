/*
 * Builds a zip archive in memory. One pass over the entries appends each local header and its data
 * to the output, and the matching directory record to a second buffer; that buffer follows the
 * last entry, and the end record closes the file. Names, modes and link targets are written as
 * given, without checks.
 */
#include "client-test/updater/zip_writer.hpp"

#include <sys/stat.h>
#include <zlib.h>

#include <stdexcept>

namespace varlen::client::updater::testing {

namespace {

using game::u16;
using game::u32;

// Low byte first, as zip requires: 0x0304 is written as 04 03.
void put16(std::string& out, u32 value) {
  out += static_cast<char>(value & 0xff);
  out += static_cast<char>((value >> 8) & 0xff);
}

void put32(std::string& out, u32 value) {
  put16(out, value & 0xffff);
  put16(out, value >> 16);
}

// Window bits of -15 give a bare deflate stream without zlib's header and checksum, the form zip
// entries hold. The buffer has deflateBound's size, so one Z_FINISH call can complete the stream.
std::string raw_deflate(const std::string& data) {
  z_stream z{};
  if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

std::string make_zip(const std::vector<ZipEntry>& entries) {
  constexpr u32 kUtf8Names = 0x0800;
  std::string out;
  std::string central;
  for (const ZipEntry& entry : entries) {
    const bool deflated = entry.deflate && entry.kind == ZipEntry::Kind::File;
    const std::string stored = deflated ? raw_deflate(entry.data) : entry.data;
    // The checksum is of the uncompressed bytes, also for deflated entries.
    const u32 crc = static_cast<u32>(
        crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size())));
    const u32 type = entry.kind == ZipEntry::Kind::File        ? S_IFREG
                     : entry.kind == ZipEntry::Kind::Directory ? S_IFDIR
                                                               : S_IFLNK;
    // The Unix type and mode fill the upper 16 bits, and 0x10 is the DOS folder flag. A file with
    // mode 0644 gives 0x81a4 << 16, or 0x81a40000.
    const u32 external = ((type | entry.mode) << 16) | (entry.kind == ZipEntry::Kind::Directory ? 0x10 : 0);
    // Taken before the local header is written, because the directory record must point at that
    // header's start.
    const u32 offset = static_cast<u32>(out.size());
    const u32 method = deflated ? 8 : 0;

    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, kUtf8Names);
    put16(out, method);
    put16(out, 0);     // time
    put16(out, 0x21);  // date: 1980-01-01
    put32(out, crc);
    put32(out, static_cast<u32>(stored.size()));
    put32(out, static_cast<u32>(entry.data.size()));
    put16(out, static_cast<u32>(entry.name.size()));
    put16(out, 0);
    out += entry.name;
    out += stored;

    put32(central, 0x02014b50);
    put16(central, (3 << 8) | 20);  // made by Unix
    put16(central, 20);
    put16(central, kUtf8Names);
    put16(central, method);
    put16(central, 0);
    put16(central, 0x21);
    put32(central, crc);
    put32(central, static_cast<u32>(stored.size()));
    put32(central, static_cast<u32>(entry.data.size()));
    put16(central, static_cast<u32>(entry.name.size()));
    put16(central, 0);  // extra
    put16(central, 0);  // comment
    put16(central, 0);  // disk
    put16(central, 0);  // internal attributes
    put32(central, external);
    put32(central, offset);
    central += entry.name;
  }
  // Read before the directory is appended, so it is the offset where the directory begins.
  const u32 central_offset = static_cast<u32>(out.size());
  out += central;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<u32>(entries.size()));
  put16(out, static_cast<u32>(entries.size()));
  put32(out, static_cast<u32>(central.size()));
  put32(out, central_offset);
  put16(out, 0);
  return out;
}

}  // namespace varlen::client::updater::testing
