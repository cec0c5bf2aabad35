/*
 * Encodes text for links and for HTML attributes. Both appenders walk the bytes once, copy each
 * unchanged run in one piece and put a replacement where a byte needs one; the functions returning
 * a string wrap them around a fresh buffer.
 */
#include "link_text.h"

namespace hx::tree {
namespace {

bool Unreserved(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

std::string_view Reference(char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    default:
      // An empty view means the character stands for itself, which the caller uses to extend the
      // run.
      return {};
  }
}

}  // namespace

// Runs of bytes that stay as they are go out in one append.
void AppendPercentEncoded(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::size_t run = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // Plain char may be signed; without the cast, bytes from 0x80 up could give a negative table
    // index.
    const auto byte = static_cast<unsigned char>(text[at]);
    if (Unreserved(byte)) continue;
    out.append(text.substr(run, at - run));
    // High half first: a space, 0x20, becomes %20.
    const char escape[3] = {'%', kHex[byte >> 4], kHex[byte & 0x0F]};
    out.append(escape, 3);
    run = at + 1;
  }
  // Writes the tail after the last replacement, or the whole text if there was none.
  out.append(text.substr(run));
}

std::string PercentEncode(std::string_view text) {
  std::string encoded;
  // A lower bound only; the string grows when bytes are escaped.
  encoded.reserve(text.size());
  AppendPercentEncoded(encoded, text);
  return encoded;
}

void AppendEscapedHtml(std::string& out, std::string_view text) {
  std::size_t run = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const std::string_view reference = Reference(text[at]);
    if (reference.empty()) continue;
    out.append(text.substr(run, at - run)).append(reference);
    run = at + 1;
  }
  out.append(text.substr(run));
}

std::string EscapeHtml(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  AppendEscapedHtml(escaped, text);
  return escaped;
}

}  // namespace hx::tree
