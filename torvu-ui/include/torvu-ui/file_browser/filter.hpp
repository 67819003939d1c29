#pragma once

// Which file-system paths the file widgets show and accept: only folders, or folders and files
// whose extension is one of a list of file types.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "torvu-core/reflect/path.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

struct FileType {
  std::string description;  // for people, e.g. an entry of a type selector
  std::string extension;    // without the dot; compared byte for byte, case-sensitively

  friend bool operator==(const FileType&, const FileType&) = default;
  // Region with "Description" and "Extension".
  VisitResult visit(std::string_view name, Visitor& visitor);
  TORVU_REFLECT(FileType, "torvu_ui::file_browser::filter::FileType", "torvu-ui",
                TORVU_FIELD(description).display_name("Description"),
                TORVU_FIELD(extension).display_name("Extension"))
};

struct PathFilter {
  bool folders_only = false;     // only directories pass; the types are ignored
  std::vector<FileType> types;   // in order: an index into it names one type

  friend bool operator==(const PathFilter&, const PathFilter&) = default;

  // The test of every listed entry: a directory always passes (with `folders_only`, only
  // directories do); a file passes when the list is empty or its extension is in it.
  bool supports_all(const std::filesystem::path& path) const;
  // `supports_all` for a path already known to be a directory or not: asks the file system nothing.
  bool supports_all_of_kind(const std::filesystem::path& path, bool is_dir) const;
  // The test of one chosen type (`index`), or of any type: a directory passes only by its own
  // extension, unless `folders_only` is set.
  bool supports_specific_type(const std::filesystem::path& path, std::optional<std::size_t> index) const;

  // Region with "FoldersOnly" and "Types".
  VisitResult visit(std::string_view name, Visitor& visitor);
  // The text form is the reflected record form: PathFilter { folders_only: false, types: [..] }.
  TORVU_REFLECT(PathFilter, "torvu_ui::file_browser::filter::PathFilter", "torvu-ui",
                TORVU_FIELD(folders_only).display_name("Folders Only"),
                TORVU_FIELD(types).display_name("Types"))
};

// The extension of the path's last component: none when it is not a name, is "..", has no dot
// or only a leading one; possibly empty (a name ending in a dot). Invalid UTF-8 is replaced.
std::optional<std::string> path_extension(const std::filesystem::path& path);

// Whether the path names an existing directory, links followed; an error counts as no. Every
// such question the file widgets ask goes through here.
bool is_existing_directory(const std::filesystem::path& path);
// How many times the file widgets asked the file system for a path's kind: a diagnostic count.
unsigned long long file_kind_queries();

}  // namespace torvu
