#pragma once

// Import options: the settings with which a resource file is imported that the file itself does
// not carry. The options of "dir/file.ext" live in the side file "dir/file.ext.options", in the
// readable text notation. A missing side file is normal (the loader's defaults apply); a broken
// one is reported and falls back to the defaults too.
//
// An import-options type is a plain record that is default-constructible, copyable, reflected
// and convertible to and from the notation (see options/*.hpp). Reading and saving are the
// generic functions below; `BaseImportOptions` is the owned polymorphic form in which loaders
// hand options around without knowing their type.
#include <concepts>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "torvu-core/io.hpp"
#include "torvu-core/notation/notation.hpp"
#include "torvu-core/notation/reflected.hpp"
#include "torvu-core/reflect/reflect.hpp"
#include "torvu-core/reflect/reflector.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-core/types.hpp"
#include "torvu-resource/resource_io.hpp"

namespace torvu {

template <class T>
concept ImportOptionsRecord =
    std::default_initializable<T> && std::copy_constructible<T> && NotationConvertible<T> && requires(const T& v) {
      ReflectRef::of(v);
    };

class BaseImportOptions {
 public:
  virtual ~BaseImportOptions() = default;

  virtual TypeId type_id() const = 0;
  // "TextureImportOptions { minification_filter: LinearMipMapLinear, ... }".
  virtual std::string debug() const = 0;
  virtual ReflectRef as_reflect() const = 0;
  virtual ReflectMut as_reflect_mut() = 0;
  virtual std::unique_ptr<BaseImportOptions> clone_box() const = 0;

  // Writes the record to exactly `path` (callers pass the side-file path) and gives true when
  // the whole text was written. The file is replaced atomically, so a failure leaves the old
  // file (or none) rather than a torn one. Failures are logged: "Operation failed! Reason: {}".
  virtual bool save(const std::filesystem::path& path) const = 0;
  virtual bool save(const std::filesystem::path& path, ResourceIo& io) const = 0;

  template <class T>
  const T* downcast() const {
    return type_id() == TypeId::of<T>() ? static_cast<const T*>(value_address()) : nullptr;
  }
  template <class T>
  T* downcast_mut() {
    return type_id() == TypeId::of<T>() ? static_cast<T*>(const_cast<void*>(value_address())) : nullptr;
  }

 protected:
  virtual const void* value_address() const = 0;
};

using ImportOptionsBoxPtr = std::unique_ptr<BaseImportOptions>;

// "dir/file.ext" -> "dir/file.ext.options", "dir/notes" -> "dir/notes.options".
std::filesystem::path import_options_path(const std::filesystem::path& resource_path);

namespace import_options_detail {

// Writes `text` (or reports the writer's failure) to `path`; logs and gives false on failure.
bool write_options_text(const std::expected<std::string, NotationError>& text, const std::filesystem::path& path,
                        ResourceIo& io);
bool write_options_text(const std::expected<std::string, NotationError>& text, const std::filesystem::path& path);

// The side file's text, or nothing: silently when it does not exist, with the warning
// "Unable to load options file {}, fallback to defaults! Reason: {}" when it cannot be read.
std::optional<std::string> options_text_or_log(const std::filesystem::path& options_path,
                                               std::expected<std::vector<u8>, io::FileError> loaded);
// Reads the notation value of a side file, or logs "Malformed options file {}, fallback to
// defaults! Reason: {}" and gives nothing.
std::optional<NotationValue> read_options_value(const std::filesystem::path& options_path, std::string_view text);
void log_malformed_options(const std::filesystem::path& options_path, const NotationError& error);

}  // namespace import_options_detail

// The text `save` writes: the pretty layout, no record name, no line feed after ")".
template <ImportOptionsRecord T>
std::expected<std::string, NotationError> import_options_to_text(const T& options) {
  return write_notation(options);
}

// One record from a side file's text: at most 128 levels, nothing but blanks and comments
// after it.
template <ImportOptionsRecord T>
std::expected<T, NotationError> import_options_from_text(std::string_view text) {
  return parse_notation<T>(text,
                           NotationReadOptions{.nesting_limit = kNotationDefaultNestingLimit, .require_end = true});
}

template <ImportOptionsRecord T>
bool save_import_options(const T& options, const std::filesystem::path& path, ResourceIo& io) {
  return import_options_detail::write_options_text(import_options_to_text(options), path, io);
}
// Through the local file system.
template <ImportOptionsRecord T>
bool save_import_options(const T& options, const std::filesystem::path& path) {
  return import_options_detail::write_options_text(import_options_to_text(options), path);
}

// The options of a resource from the result of reading its side file (the step after the
// read, shared by the synchronous and the asynchronous readers).
template <ImportOptionsRecord T>
std::optional<T> import_options_from_loaded(const std::filesystem::path& options_path,
                                            std::expected<std::vector<u8>, io::FileError> loaded) {
  auto text = import_options_detail::options_text_or_log(options_path, std::move(loaded));
  if (!text) return std::nullopt;
  auto value = import_options_detail::read_options_value(options_path, *text);
  if (!value) return std::nullopt;
  auto options = from_notation<T>(*value);
  if (!options) {
    import_options_detail::log_malformed_options(options_path, options.error());
    return std::nullopt;
  }
  return std::move(*options);
}

// The options of the resource at `resource_path` from its side file, read through `io` when the
// task is driven; nothing when there is no usable side file (the reasons are logged).
template <ImportOptionsRecord T>
Task<std::optional<T>> try_get_import_settings(std::filesystem::path resource_path, SharedResourceIo io) {
  std::filesystem::path options_path = import_options_path(resource_path);
  auto loaded = co_await io->load_file(options_path);
  co_return import_options_from_loaded<T>(options_path, std::move(loaded));
}

// The owned polymorphic form of one record.
template <ImportOptionsRecord T>
class ImportOptionsBox final : public BaseImportOptions {
 public:
  ImportOptionsBox() = default;
  explicit ImportOptionsBox(T value) : value_(std::move(value)) {}

  const T& value() const { return value_; }
  T& value_mut() { return value_; }

  TypeId type_id() const override { return TypeId::of<T>(); }
  std::string debug() const override { return ReflectRef::of(value_).debug(); }
  ReflectRef as_reflect() const override { return ReflectRef::of(value_); }
  ReflectMut as_reflect_mut() override { return ReflectMut::of(value_); }
  std::unique_ptr<BaseImportOptions> clone_box() const override {
    return std::make_unique<ImportOptionsBox>(value_);
  }
  bool save(const std::filesystem::path& path) const override { return save_import_options(value_, path); }
  bool save(const std::filesystem::path& path, ResourceIo& io) const override {
    return save_import_options(value_, path, io);
  }

 protected:
  const void* value_address() const override { return &value_; }

 private:
  T value_{};
};

template <ImportOptionsRecord T>
ImportOptionsBoxPtr box_import_options(T value) {
  return std::make_unique<ImportOptionsBox<T>>(std::move(value));
}

// `try_get_import_settings` for a loader that hands options on without knowing their type
// (its `try_load_import_settings`); null when there is no usable side file.
template <ImportOptionsRecord T>
Task<ImportOptionsBoxPtr> try_get_import_settings_opaque(std::filesystem::path resource_path, SharedResourceIo io) {
  std::optional<T> options = co_await try_get_import_settings<T>(std::move(resource_path), std::move(io));
  if (!options) co_return nullptr;
  co_return box_import_options(std::move(*options));
}

}  // namespace torvu
