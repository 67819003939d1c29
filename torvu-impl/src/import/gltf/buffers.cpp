/*
 * Turns the buffers and images a document names into bytes or into a description of where the
 * bytes are. The coroutine import_buffers runs first and yields one entry per document buffer, in
 * the same order. import_images then takes those entries, since an image in a buffer view is cut
 * from them by index. The first failure ends either function with an error, and no partial result
 * is returned.
 */
#include "torvu-impl/import/gltf/buffers.hpp"

#include <fmt/format.h>

#include "torvu-core/base64.hpp"
#include "torvu-impl/import/gltf/uri.hpp"

namespace torvu::gltf {

namespace {

// Keeps an invalid path apart from the other path failures, which are all reported as an
// unsupported URI together with the URI text.
GltfLoadError buffer_uri_error(UriPathError error, const std::string& uri) {
  if (error == UriPathError::InvalidPath) return GltfLoadError::invalid_path();
  return GltfLoadError::unsupported_uri(uri);
}

}  // namespace

// The parameters are taken by value so that they live in the coroutine frame across the co_await
// below; references to a caller's objects could dangle there.
Task<std::expected<BufferData, GltfLoadError>> import_buffers(std::vector<Buffer> buffers,
                                                              std::optional<BufferBytes> bin,
                                                              BufferSource source) {
  BufferData loaded;
  loaded.reserve(buffers.size());
  for (usize i = 0; i < buffers.size(); ++i) {
    const Buffer& buffer = buffers[i];
    BufferBytes bytes;
    if (!buffer.uri) {
      if (!bin) co_return std::unexpected(GltfLoadError::missing_embedded_bin());
      bytes = std::move(*bin);
      // Moving out of the optional leaves it engaged, so the reset is what makes a second buffer
      // without a URI fail instead of receiving emptied bytes.
      bin.reset();
    } else {
      const Uri uri = parse_uri(*buffer.uri);
      if (uri.kind == Uri::Kind::Data && uri.payload) {
        auto decoded = base64::decode(*uri.payload);
        if (!decoded) co_return std::unexpected(GltfLoadError(decoded.error()));
        bytes = std::move(*decoded);
      } else if (uri.kind == Uri::Kind::Relative) {
        auto path = resolve_uri_path(source.model_path, *buffer.uri, source.root);
        if (!path) co_return std::unexpected(buffer_uri_error(path.error(), *buffer.uri));
        // Checked only once a file is needed, so documents with embedded or data URI buffers load
        // without a resource io.
        if (!source.io)
          co_return std::unexpected(
              GltfLoadError(io::FileError::custom("no resource io to read buffer files")));
        auto file = co_await source.io->load_file(std::move(*path));
        if (!file) co_return std::unexpected(GltfLoadError(std::move(file.error())));
        bytes = std::move(*file);
      } else {
        co_return std::unexpected(GltfLoadError::unsupported_uri(*buffer.uri));
      }
    }
    // Surplus bytes are accepted: 12 bytes for a declared 10 pass, 8 bytes fail.
    if (bytes.size() < buffer.byte_length) {
      co_return std::unexpected(GltfLoadError(
          DocumentError(DocumentError::Kind::Range, fmt::format("/buffers/{}", i),
                        fmt::format("holds {} bytes, {} declared", bytes.size(), buffer.byte_length))));
    }
    loaded.push_back(std::move(bytes));
  }
  co_return loaded;
}

std::expected<std::vector<SourceImage>, GltfMaterialError> import_images(
    const Document& document, std::span<const BufferBytes> buffers) {
  std::vector<SourceImage> images;
  images.reserve(document.images.size());
  for (const Image& image : document.images) {
    SourceImage source;
    source.mime_type = image.mime_type;
    if (image.buffer_view) {
      if (*image.buffer_view >= document.buffer_views.size())
        return std::unexpected(GltfMaterialError::invalid_index());
      const BufferView& view = document.buffer_views[*image.buffer_view];
      if (view.buffer >= buffers.size()) return std::unexpected(GltfMaterialError::invalid_index());
      const BufferBytes& bytes = buffers[view.buffer];
      // Comparing the offset first keeps the subtraction from wrapping below zero.
      if (view.byte_offset > bytes.size() || view.byte_length > bytes.size() - view.byte_offset) {
        return std::unexpected(GltfMaterialError::invalid_index());
      }
      source.kind = SourceImage::Kind::View;
      // The span borrows from the caller's buffers, which must outlive the returned images.
      source.view = std::span<const u8>(bytes).subspan(view.byte_offset, view.byte_length);
    } else if (image.uri) {
      const Uri uri = parse_uri(*image.uri);
      if (uri.kind == Uri::Kind::Data && uri.payload) {
        auto decoded = base64::decode(*uri.payload);
        if (!decoded) return std::unexpected(GltfMaterialError(decoded.error()));
        source.kind = SourceImage::Kind::Data;
        source.data = std::move(*decoded);
        // A MIME type written in the document wins over the one in the data URI header.
        if (!source.mime_type) source.mime_type = data_uri_media_type(uri.header);
      } else if (uri.kind == Uri::Kind::Relative) {
        auto path = relative_uri_path(*image.uri);
        if (!path) return std::unexpected(GltfMaterialError::unsupported_uri(*image.uri));
        // No file is read here; the path and the original URI are handed on for a later load.
        source.kind = SourceImage::Kind::External;
        source.path = std::move(*path);
        source.uri = *image.uri;
      } else {
        return std::unexpected(GltfMaterialError::unsupported_uri(*image.uri));
      }
    } else {
      return std::unexpected(GltfMaterialError::invalid_index());
    }
    images.push_back(std::move(source));
  }
  return images;
}

}  // namespace torvu::gltf
