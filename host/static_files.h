#pragma once

// Static files of the site folder. A request path names a file only when it matches a strict
// pattern, checked on the path as sent (before any decoding): folders and a file name of
// letters, digits, "-" and "_", one dot before a known extension. No dot segment, no escape, no
// backslash can pass, so no encoding of a traversal reaches the file system; no link in the site
// folder is followed.

#include <filesystem>
#include <optional>
#include <string_view>

#include "http_server.h"

namespace hx::host {

// The content type for a path that names a static file, or nothing when the pattern refuses it.
std::optional<std::string_view> StaticContentType(std::string_view path);

// The file as a reply, or nothing when the pattern refuses the path or no regular file is there.
std::optional<HttpReply> ServeStaticFile(const std::filesystem::path& siteFolder,
                                         std::string_view path);

}  // namespace hx::host
