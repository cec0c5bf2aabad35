// The request as a page reads it beyond its query: the server variables, the form, the files,
// the cookies and the header fields.

#include <string>

#include "host_context.h"
#include "hx/text.h"

namespace hx::host {
namespace {

std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  // Text of blanks alone must leave here, since substr throws when its start lies past the end.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Every value of the fields the test picks, joined with ", ".
template <class Picks>
std::string JoinedValues(const HeaderFields& fields, Picks picks) {
  std::string joined;
  // A flag rather than a test for empty text, because the first value may itself be empty: "" and
  // "a" join to ", a".
  bool first = true;
  for (const auto& [name, value] : fields) {
    if (!picks(TrimBlanks(name))) continue;
    if (!first) joined += ", ";
    joined += value;
    first = false;
  }
  return joined;
}

// The header field a CGI variable's name after "HTTP_" stands for: letters in any case, "_" for
// "-". A field whose name holds "_" stands for none.
bool IsVariableOf(std::string_view field, std::string_view variable) {
  if (field.size() != variable.size() || field.find('_') != std::string_view::npos) return false;
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  for (std::size_t i = 0; i < field.size(); ++i) {
    // Only the field's hyphen is mapped: "Accept-Language" answers to "ACCEPT_LANGUAGE", but a
    // variable spelled "ACCEPT-LANGUAGE" matches nothing.
    if (upper(field[i] == '-' ? '_' : field[i]) != upper(variable[i])) return false;
  }
  return true;
}

// The Host field without its port: "[::1]:8080" is "[::1]", "example.org:80" is "example.org".
std::string_view HostName(std::string_view host) {
  // In "[::1]:8080" the bracket closes at 4, so five characters are kept. Without a closing
  // bracket, npos + 1 wraps to 0 and the name is empty.
  if (!host.empty() && host.front() == '[') return host.substr(0, host.find(']') + 1);
  return host.substr(0, host.find(':'));
}

}  // namespace

// The text is copied, so the facts do not depend on the request staying alive; the form is shared
// through its pointer.
RequestFacts FactsOf(const HttpRequest& request) {
  RequestFacts facts;
  facts.method = request.method;
  facts.query = SplitTarget(request.target).query;
  facts.headers = request.headers;
  facts.cookies = request.cookies;
  facts.remoteAddress = request.remoteAddress;
  facts.https = request.https;
  facts.serverPort = request.serverPort;
  facts.form = request.form;
  facts.requestId = request.requestId;
  return facts;
}

// Each branch that reads more than path, query or method sets a PageInput flag, here or through
// Header, and Reads() reports them. The flag is set even when the value turns out empty, since a
// page can depend on that as well. A new variable that differs between clients needs its flag too.
std::string HostRequest::ServerVariables(std::string_view name) {
  using hx::scripting::PageInput;
  constexpr std::string_view kHttp = "HTTP_";
  if (EqualsIgnoringCase(name, "URL") || EqualsIgnoringCase(name, "PATH_INFO")) return url_;
  if (EqualsIgnoringCase(name, "QUERY_STRING")) return facts_.query;
  if (EqualsIgnoringCase(name, "REQUEST_METHOD")) return facts_.method;
  if (EqualsIgnoringCase(name, "REMOTE_ADDR")) {
    Mark(PageInput::ClientAddress);
    return facts_.remoteAddress;
  }
  // Header returns a temporary that HostName only views, so the name must be copied within this
  // same expression. Header also sets the Headers flag.
  if (EqualsIgnoringCase(name, "SERVER_NAME")) return std::string(HostName(Header("Host")));
  if (EqualsIgnoringCase(name, "SERVER_PORT")) {
    Mark(PageInput::Scheme);
    // Port 0 stands for an unknown port and reads as empty.
    return facts_.serverPort ? std::to_string(facts_.serverPort) : std::string();
  }
  if (EqualsIgnoringCase(name, "HTTPS")) {
    Mark(PageInput::Scheme);
    return facts_.https ? "on" : "off";
  }
  if (EqualsIgnoringCase(name, "CONTENT_TYPE")) return Header("Content-Type");
  if (EqualsIgnoringCase(name, "CONTENT_LENGTH")) return Header("Content-Length");
  // The size test asks for at least one character after the prefix, so "HTTP_" alone falls through
  // to the empty result.
  if (name.size() > kHttp.size() && EqualsIgnoringCase(name.substr(0, kHttp.size()), kHttp)) {
    Mark(PageInput::Headers);
    const std::string_view field = name.substr(kHttp.size());
    return JoinedValues(facts_.headers,
                        [&](std::string_view key) { return IsVariableOf(key, field); });
  }
  return {};
}

// Unlike the HTTP_ variables, this compares the field's own name, so a field with "_" in its name
// can be read here. Repeated fields come back joined.
std::string HostRequest::Header(std::string_view name) const {
  Mark(hx::scripting::PageInput::Headers);
  return JoinedValues(facts_.headers,
                      [&](std::string_view key) { return EqualsIgnoringCase(key, name); });
}

// Names must match in letter case, unlike header and form names. The first of several cookies with
// one name wins, and an absent cookie reads the same as an empty one.
std::string HostRequest::Cookie(std::string_view name) const {
  Mark(hx::scripting::PageInput::Cookies);
  for (const auto& [key, value] : facts_.cookies) {
    if (key == name) return value;
  }
  return {};
}

std::vector<std::string> HostRequest::FormValues(std::string_view name) const {
  // Marked before the test for a form, so a page that merely finds no form is recorded as having
  // looked.
  Mark(hx::scripting::PageInput::Form);
  std::vector<std::string> values;
  if (!facts_.form) return values;
  for (const FormField& field : facts_.form->fields) {
    if (EqualsIgnoringCase(field.name, name)) values.push_back(field.value);
  }
  return values;
}

// Has a flag of its own, apart from the one for form fields. Several files sent under one field
// name are all returned, in the form's order.
std::vector<hx::scripting::UploadedFileView> HostRequest::Files(std::string_view name) const {
  Mark(hx::scripting::PageInput::UploadedFiles);
  std::vector<hx::scripting::UploadedFileView> files;
  if (!facts_.form) return files;
  for (const UploadedFile& file : facts_.form->files) {
    if (EqualsIgnoringCase(file.field, name)) {
      files.push_back({file.fileName, file.contentType, file.contents});
    }
  }
  return files;
}

}  // namespace hx::host
