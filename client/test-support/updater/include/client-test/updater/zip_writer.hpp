#pragma once

// Writes zip files the way the tests need them, hostile ones included: any entry name, links,
// any stored mode, entries stored or deflated.
#include <string>
#include <vector>

#include "game/scalars.hpp"

namespace varlen::client::updater::testing {

struct ZipEntry {
  enum class Kind { File, Directory, Symlink };
  std::string name;  // stored as given (a folder's name usually ends in '/')
  Kind kind = Kind::File;
  std::string data;       // a file's bytes, a link's target
  game::u32 mode = 0644;  // permission bits, setuid and friends included
  bool deflate = false;

  static ZipEntry file(std::string name, std::string data, game::u32 mode = 0644) {
    return ZipEntry{std::move(name), Kind::File, std::move(data), mode};
  }
  static ZipEntry folder(std::string name, game::u32 mode = 0755) {
    return ZipEntry{std::move(name), Kind::Directory, {}, mode};
  }
  static ZipEntry link(std::string name, std::string target) {
    return ZipEntry{std::move(name), Kind::Symlink, std::move(target), 0777};
  }
};

// A whole zip file: local headers and data, the central directory (made by Unix, so the modes
// and kinds are in the external attributes) and its end record.
std::string make_zip(const std::vector<ZipEntry>& entries);

}  // namespace varlen::client::updater::testing
