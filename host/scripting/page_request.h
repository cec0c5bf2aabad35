#pragma once

// What a page script reads of the request beyond what the controls read (hx::Request): the
// method, the form a POST carried, its files, the cookies and the header fields. The host's
// request implements it; the controls never see it.

#include <string>
#include <string_view>
#include <vector>

namespace hx::scripting {

// One uploaded file, as long as the request lives.
struct UploadedFileView {
  std::string_view fileName;     // as the browser sent it
  std::string_view contentType;  // as the browser sent it; empty when none
  std::string_view contents;
};

class PageRequest {
 public:
  virtual ~PageRequest() = default;
  // "GET", "HEAD" or "POST".
  virtual std::string_view Method() const = 0;
  // A form field's values in the order of the body (names ignore letter case); none without a
  // form.
  virtual std::vector<std::string> FormValues(std::string_view name) const = 0;
  // The files uploaded in the field (names ignore letter case), in the order of the body.
  virtual std::vector<UploadedFileView> Files(std::string_view name) const = 0;
  // The first cookie of the name (letter case counts), empty when none was sent.
  virtual std::string Cookie(std::string_view name) const = 0;
  // A header field's value (names ignore letter case), several joined with ", "; empty when
  // absent.
  virtual std::string Header(std::string_view name) const = 0;
  // The request came over HTTPS, as a trusted front reported it (the host itself speaks plain
  // HTTP): what a cookie's Secure flag and the scheme of the page's own address follow.
  virtual bool Https() const = 0;
};

}  // namespace hx::scripting
