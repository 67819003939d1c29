#pragma once

// The updater's one HTTP request: a GET over HTTPS only (redirects too), the certificate and host
// name always verified, a time limit for the whole request, the body handed over as it arrives.
#include <chrono>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "game/scalars.hpp"
#include "torvu-core/function_ref.hpp"

namespace varlen::client::updater {

struct GetError {
  enum class Stage : game::u8 {
    Request,  // before the response's body began: the transport's text, or "HTTP {}"
    Body,     // the transport failed while the body was arriving
    Sink,     // the body sink refused a chunk: its own text
  };
  Stage stage = Stage::Request;
  std::string text;
};

// Takes each piece of the body as it arrives; an error stops the request with that text.
using BodySink = torvu::FunctionRef<std::expected<void, std::string>(std::span<const char>)>;

// A URL that is not https is refused before anything is sent: "update URL must be https: {}". A
// response with a status of 400 or more fails with "HTTP {}" before its body is read. `ca_file`
// (PEM, may be empty) is trusted besides the system's certificate authorities.
std::expected<void, GetError> get(std::string_view url, std::chrono::milliseconds timeout,
                                  std::string_view ca_file, BodySink on_body);

}  // namespace varlen::client::updater
