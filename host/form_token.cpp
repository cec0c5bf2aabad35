/*
 * Makes and checks the tokens that tie a form to a browser, a path and a time. Nothing is stored
 * per token: checking recomputes the MAC from the same inputs and compares the text, so making and
 * checking both go through TokenFor. The browser's part is a random value that travels in a
 * cookie; its shape is tested before it is used in a check.
 */
#include "form_token.h"

#include <nettle/base64.h>
#include <nettle/hmac.h>
#include <nettle/memops.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace hx::host {
namespace {

constexpr std::size_t kBrowserBytes = 32;
// 32 bytes in base64url without its padding.
constexpr std::size_t kEncodedLength = 43;

// 32 bytes encode to 44 characters, the last of them '=', which leaves the 43 of kEncodedLength.
std::string Base64Url(std::span<const std::uint8_t> bytes) {
  base64_encode_ctx context;
  base64url_encode_init(&context);
  std::string text(BASE64_ENCODE_LENGTH(bytes.size()) + BASE64_ENCODE_FINAL_LENGTH, '\0');
  std::size_t length = base64_encode_update(&context, text.data(), bytes.size(), bytes.data());
  length += base64_encode_final(&context, text.data() + length);
  text.resize(length);
  // The padding is the same for every value of this length, and '=' needs escaping in a URL.
  while (!text.empty() && text.back() == '=') text.pop_back();
  return text;
}

// Each field goes into the MAC after its length, so no two (browser, path) pairs feed it the
// same bytes.
void AddField(hmac_sha256_ctx& context, std::string_view field) {
  // The length is written big-endian in 8 bytes: a field of 13 bytes gives seven zeros and then
  // 13. Without it "ab" + "c" and "a" + "bc" would be the same input.
  std::array<std::uint8_t, 8> length{};
  for (std::size_t i = 0; i < length.size(); ++i) {
    length[i] = static_cast<std::uint8_t>(field.size() >> (8 * (7 - i)));
  }
  hmac_sha256_update(&context, length.size(), length.data());
  hmac_sha256_update(&context, field.size(), reinterpret_cast<const std::uint8_t*>(field.data()));
}

// Counts whole windows since the epoch: seconds 3600 to 7199 are window 1, and 7200 starts window
// 2.
std::int64_t WindowOf(std::chrono::system_clock::time_point now) {
  return std::chrono::floor<std::chrono::seconds>(now.time_since_epoch()).count() /
         kFormTokenWindow.count();
}

// The order and the set of fields are the token's format: changing either makes tokens already in
// open forms fail. The fixed first field keeps these MACs apart from other uses of the secret that
// begin differently.
std::string TokenFor(const HostSecret& secret, std::string_view browserValue, std::string_view path,
                     std::int64_t window) {
  hmac_sha256_ctx context;
  const auto key = secret.Bytes();
  hmac_sha256_set_key(&context, key.size(), key.data());
  AddField(context, "hx form token");
  AddField(context, browserValue);
  AddField(context, path);
  AddField(context, std::to_string(window));
  std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
  hmac_sha256_digest(&context, digest.size(), digest.data());
  return Base64Url(digest);
}

}  // namespace

std::string NewBrowserValue() {
  std::array<std::uint8_t, kBrowserBytes> bytes{};
  FillRandom(bytes);
  return Base64Url(bytes);
}

// Padding fails here too, as '=' is outside the accepted characters.
bool IsBrowserValue(std::string_view text) {
  return text.size() == kEncodedLength && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '_';
         });
}

std::string_view BrowserCookieName(bool https) {
  return https ? "__Host-hx_browser" : "hx_browser";
}

// Returns an empty string when SetCookieHeader refuses; the reason in `error` is dropped.
std::string BrowserCookieHeader(std::string_view browserValue, const CookieContext& context) {
  std::string error;
  // The defaults are the browser cookie's: HttpOnly, SameSite=Lax, Path=/, no Domain.
  const auto header =
      SetCookieHeader(BrowserCookieName(context.https), browserValue, {}, context, error);
  // A value of NewBrowserValue's always passes; anything else is the caller's mistake.
  return header.value_or(std::string());
}

// Takes the browser value as it is; one of the wrong shape still gives a token, but CheckFormToken
// will refuse it.
std::string MakeFormToken(const HostSecret& secret, std::string_view browserValue,
                          std::string_view path, std::chrono::system_clock::time_point now) {
  return TokenFor(secret, browserValue, path, WindowOf(now));
}

bool CheckFormToken(const HostSecret& secret, std::string_view browserValue, std::string_view path,
                    std::string_view token, std::chrono::system_clock::time_point now) {
  // The length test must come first, since the comparison below reads kEncodedLength bytes of the
  // token.
  if (!IsBrowserValue(browserValue) || token.size() != kEncodedLength) return false;
  const std::int64_t window = WindowOf(now);
  bool accepted = false;
  // A token made at second 3600 (window 1) passes until 10799, the end of window 2. Both windows
  // are tried without an early exit, so the time taken does not tell which one matched.
  for (const std::int64_t made : {window, window - 1}) {
    const std::string expected = TokenFor(secret, browserValue, path, made);
    accepted |= memeql_sec(expected.data(), token.data(), kEncodedLength) != 0;
  }
  return accepted;
}

}  // namespace hx::host
