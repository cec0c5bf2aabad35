// Static files over real sockets: which names are served and with what type, the validators and
// their 304s, gzip with its own entity tag, ranges of the uncompressed file, and an edited file
// answered as it stands.

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "http_server.h"
#include "raw_http.h"
#include "site.h"
#include "static_rules.h"

namespace {

using hxtest::Exchange;
using hxtest::Get;
using namespace std::chrono_literals;

// The value of a header field of the answer's head; empty when it has none.
std::string FieldOf(const hxtest::RawReply& reply, const std::string& name) {
  // Keeps iterators into the searched string, so the text it matches has to be a named string that
  // outlives the search.
  std::smatch match;
  // The CRLF in front ties the name to the start of a line, so a search for "Tag" cannot match
  // inside "ETag". The name goes into the pattern unescaped, which suits names made of letters and
  // hyphens. With a repeated field, the first one is returned.
  const std::regex field("\r\n" + name + ": ([^\r]*)\r\n", std::regex::icase);
  // The pattern needs a CRLF after the value, so one is added in case the head's last field comes
  // without it.
  const std::string head = reply.head + "\r\n";
  return std::regex_search(head, match, field) ? match[1].str() : std::string();
}

// Unpacks a whole gzip body in one call, into a buffer of 1 MiB. Data that is not gzip, is cut
// short or unpacks to more than that comes back as "not gzip", which matches none of the texts the
// tests expect.
std::string Gunzipped(const std::string& bytes) {
  z_stream stream{};
  // 15 is the largest window and the added 16 makes zlib demand a gzip header and trailer, so a
  // bare zlib stream or plain text is refused.
  EXPECT_EQ(inflateInit2(&stream, 15 + 16), Z_OK);
  std::string out(1 << 20, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  // Z_STREAM_END comes only once the trailer's checksum and length have been checked, so a damaged
  // body fails too.
  const int result = inflate(&stream, Z_FINISH);
  // Cut to the bytes really written; otherwise the comparison would see the buffer's padding of
  // NULs.
  out.resize(stream.total_out);
  inflateEnd(&stream);
  return result == Z_STREAM_END ? out : "not gzip";
}

// Makes the ready .gz files the tests put beside their originals, with the same window setting
// that Gunzipped reads.
std::string Gzipped(const std::string& text) {
  // compressBound allows for zlib's own 6-byte wrapper; gzip's header and trailer take 18, which
  // the extra 32 covers. The output therefore fits, and the single deflate call below can finish
  // the stream.
  std::string out(compressBound(static_cast<uLong>(text.size())) + 32, '\0');
  z_stream stream{};
  deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// 48 bytes, offsets 0 to 47. The range tests count on this: bytes 5-9 are "{ col", and offset 40
// leaves the last 8 bytes.
const std::string kStyle = "body { color: red; margin: 0 auto; padding: 0 }\n";

// Gives each test a folder of its own, with the site in a subfolder and a secret one level above
// it. A test puts its files, calls Settle if it needs them cached, then Start, and only then
// Fetch, which uses the server that Start makes.
class StaticServing : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep test processes running side by side out of each
    // other's files.
    root_ = std::filesystem::temp_directory_path() /
            ("hxhost-static-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that ended early under the same process id may have left its folder behind.
    std::filesystem::remove_all(root_);
    // Makes root_ and the site folder on the way to "sub". Put does not create folders: into a
    // missing one it would write nothing and report nothing.
    std::filesystem::create_directories(Site() / "sub");
    Put("style.css", kStyle);
    // Outside the site but inside root_, so a target that climbs one level, or a link, would reach
    // it.
    Put("secret.txt", "secret\n", root_);
  }
  void TearDown() override {
    // The server goes first because its handler calls into site_; the files go last, when neither
    // is left to read them.
    server_.reset();
    site_.reset();
    std::filesystem::remove_all(root_);
  }

  void Start(hx::host::SiteOptions options = {}) {
    site_ = std::make_unique<hx::host::Site>(loader_, Site(), std::move(options));
    hx::host::ServerOptions serverOptions;
    // Port 0 lets the system pick a free port, which Fetch then asks the server for.
    serverOptions.port = 0;
    serverOptions.threads = 2;
    serverOptions.logErrors = false;
    // The handler reads site_ through this at each request, so site_ has to be set before the
    // server exists and stay until it is gone.
    server_ = std::make_unique<hx::host::HttpServer>(
        serverOptions,
        [this](const hx::host::HttpRequest& request) { return site_->Handle(request); });
  }

  std::filesystem::path Site() const { return root_ / "site"; }
  void Put(const std::string& name, const std::string& text) { Put(name, text, Site()); }
  static void Put(const std::string& name, const std::string& text,
                  const std::filesystem::path& folder) {
    // Truncates and rewrites an existing file in place, so it keeps its inode. The temporary
    // stream closes at the end of the statement, so the bytes are in the file when Put returns.
    std::ofstream(folder / name, std::ios::binary | std::ios::trunc) << text;
  }
  // Long enough that the files written so far are kept (and compressed) by the file cache.
  static void Settle() {
    // The extra 100 ms takes the files clearly past the limit instead of right up to it.
    std::this_thread::sleep_for(hx::host::StaticFileCache::kSettleTime + 100ms);
  }

  // The fields are raw header lines, each with its own CRLF, so several can be joined in one
  // string. A missing CRLF would run into what follows.
  hxtest::RawReply Fetch(const std::string& target, const std::string& fields = "") {
    return Exchange(server_->Port(), Get(target, fields));
  }

  // Members are destroyed in reverse order, so the server goes before the site, and the site
  // before the loader it was given.
  hx::Loader loader_;
  std::filesystem::path root_;
  std::unique_ptr<hx::host::Site> site_;
  std::unique_ptr<hx::host::HttpServer> server_;
};

TEST_F(StaticServing, NamesAndTheirAnswers) {
  for (const char* name :
       {"app.js",        "data.json",    "logo.svg",      "photo.jpg",      "photo.webp",
        "page.html",     "paper.pdf",    "font.woff2",    "jquery.min.css", "notes.unknownext",
        "README",        "style.css~",   "style.css.bak", "style.css.orig", ".style.css.swp",
        "style.css.swp", "#style.css#",  "a#b.css",       "page.lua",       "page.lua.txt",
        "page.luac",     "_private.css", ".hidden.css",   "sub/x.css",      "caf\xC3\xA9.css",
        "%2e%2e"}) {
    // The text names its file, so a body shows which one was served, and none of these texts
    // contains "secret". The file literally called "%2e%2e" is there so that the double-encoded
    // target has something to find and is still refused for its lack of an extension.
    Put(name, std::string("contents of ") + name);
  }
  std::filesystem::create_directories(Site() / "_parts");
  std::filesystem::create_directories(Site() / ".git");
  // A .css file here and a .txt file in .git have types that are otherwise served, so their 404
  // comes from the folder's name.
  Put("_parts/a.css", "private");
  Put(".git/config.txt", "private");
  // The link's own name would pass, so the 404 comes from its being a link.
  std::filesystem::create_symlink(root_ / "secret.txt", Site() / "link.txt");
  Start();

  // The statuses draw a line: 400 for a target that is malformed or tries to move between folders,
  // 404 for a well-formed one that names nothing to be served.
  const struct {
    const char* target;
    int status;
    const char* type;  // nullptr: not checked
  } cases[] = {
      {"/app.js", 200, "text/javascript; charset=utf-8"},
      {"/data.json", 200, "application/json"},
      {"/logo.svg", 200, "image/svg+xml"},
      {"/photo.jpg", 200, "image/jpeg"},
      {"/photo.webp", 200, "image/webp"},
      {"/page.html", 200, "text/html; charset=utf-8"},
      {"/paper.pdf", 200, "application/pdf"},
      {"/font.woff2", 200, "font/woff2"},
      {"/jquery.min.css", 200, "text/css; charset=utf-8"},
      {"/style.css", 200, "text/css; charset=utf-8"},
      {"/sub/x.css", 200, "text/css; charset=utf-8"},
      {"/caf%C3%A9.css", 200, "text/css; charset=utf-8"},
      {"/jquery%2Emin.css", 200, "text/css; charset=utf-8"},  // decoded once
      // Unknown types, and no type at all.
      {"/notes.unknownext", 404, nullptr},
      {"/README", 404, nullptr},
      {"/style.CSS", 404, nullptr},
      // Backups and editors' files.
      {"/style.css~", 404, nullptr},
      {"/style.css.bak", 404, nullptr},
      {"/style.css.orig", 404, nullptr},
      {"/style.css.swp", 404, nullptr},
      {"/.style.css.swp", 404, nullptr},
      {"/%23style.css%23", 404, nullptr},
      {"/a%23b.css", 404, nullptr},
      // Page scripts and anything named after one.
      {"/page.lua", 404, nullptr},
      {"/page.lua.txt", 404, nullptr},
      {"/page.luac", 404, nullptr},
      {"/page%2Elua", 404, nullptr},
      // Names and folders starting with "_" or ".".
      {"/_private.css", 404, nullptr},
      {"/.hidden.css", 404, nullptr},
      {"/_parts/a.css", 404, nullptr},
      {"/.git/config.txt", 404, nullptr},
      {"/%2Ehidden.css", 404, nullptr},
      {"/%5Fprivate.css", 404, nullptr},
      // A link, an empty segment, a folder.
      {"/link.txt", 404, nullptr},
      {"//style.css", 404, nullptr},
      {"/sub/", 404, nullptr},
      // Dot segments, raw or encoded; an encoded "/"; NUL and control bytes; invalid UTF-8.
      {"/../secret.txt", 400, nullptr},
      {"/sub/../style.css", 400, nullptr},
      {"/sub/./x.css", 400, nullptr},
      {"/%2e%2e/secret.txt", 400, nullptr},
      {"/sub/%2E%2E/style.css", 400, nullptr},
      {"/sub%2fx.css", 400, nullptr},
      {"/sub%2Fx.css", 400, nullptr},
      {"/..%2fsecret.txt", 400, nullptr},
      {"/style.css%00.gif", 400, nullptr},
      {"/a%01.css", 400, nullptr},
      {"/a%0a.css", 400, nullptr},
      {"/a%7f.css", 400, nullptr},
      {"/%C3%28.css", 400, nullptr},
      {"/%C0%AE%C0%AE/secret.txt", 400, nullptr},  // overlong "."
      // Double-encoded: decoded once, a name with "%" in it, which is a file of its own.
      {"/%252e%252e/secret.txt", 404, nullptr},
      {"/%252e%252e", 404, nullptr},  // no extension
  };
  for (const auto& c : cases) {
    const auto reply = Fetch(c.target);
    EXPECT_EQ(reply.status, c.status) << c.target;
    // Some targets contain "secret" themselves, so this also fails if an error page repeats the
    // target.
    EXPECT_EQ(reply.body.find("secret"), std::string::npos) << c.target;
    if (c.status == 200) {
      EXPECT_EQ(FieldOf(reply, "X-Content-Type-Options"), "nosniff") << c.target;
      // Reached for status 200 only, where each row has a type; the other rows hold nullptr, which
      // must not be compared as a string.
      EXPECT_EQ(FieldOf(reply, "Content-Type"), c.type) << c.target;
    }
  }
  EXPECT_EQ(Fetch("/sub/x.css").body, "contents of sub/x.css");
}

TEST_F(StaticServing, BothValidatorsGiveNotModified) {
  Start();
  const auto first = Fetch("/style.css");
  ASSERT_EQ(first.status, 200);
  // The value keeps its quotes, so it can be put straight into a request field.
  const std::string tag = FieldOf(first, "ETag");
  const std::string modified = FieldOf(first, "Last-Modified");
  // The pattern has no room for a "W/" prefix, nor for the "-gz" ending of the compressed form,
  // since g and z are not hex digits.
  EXPECT_TRUE(std::regex_match(tag, std::regex("\"[0-9a-f-]+\""))) << tag;  // strong
  EXPECT_FALSE(modified.empty());
  // With default options a client may keep the file but has to ask again before using it, which is
  // what makes the 304s below matter.
  EXPECT_EQ(FieldOf(first, "Cache-Control"), "no-cache");

  // A date that cannot be read counts as no condition at all, and 1970 lies before the file's last
  // change; both give the whole file.
  const struct {
    std::string fields;
    int status;
  } cases[] = {
      {"If-None-Match: " + tag + "\r\n", 304},
      {"If-None-Match: W/" + tag + "\r\n", 304},  // the weak comparison
      {"If-None-Match: \"other\", " + tag + "\r\n", 304},
      {"If-None-Match: \"other\"\r\nIf-None-Match: " + tag + "\r\n", 304},
      {"If-None-Match: *\r\n", 304},
      {"If-None-Match: \"other\"\r\n", 200},
      {"If-Modified-Since: " + modified + "\r\n", 304},
      {"If-Modified-Since: Thu, 01 Jan 1970 00:00:00 GMT\r\n", 200},
      {"If-Modified-Since: yesterday\r\n", 200},
      // If-None-Match decides when both are sent.
      {"If-None-Match: \"other\"\r\nIf-Modified-Since: " + modified + "\r\n", 200},
      {"If-None-Match: " + tag + "\r\nIf-Modified-Since: Thu, 01 Jan 1970 00:00:00 GMT\r\n", 304},
  };
  for (const auto& c : cases) {
    const auto reply = Fetch("/style.css", c.fields);
    EXPECT_EQ(reply.status, c.status) << c.fields;
    // The 304 carries the tag as well, so the client can tell which of its copies is still good.
    EXPECT_EQ(FieldOf(reply, "ETag"), tag) << c.fields;
    EXPECT_EQ(reply.body, c.status == 304 ? "" : kStyle) << c.fields;
  }
  // HEAD: the same head, no body.
  const auto head =
      Exchange(server_->Port(), "HEAD /style.css HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(FieldOf(head, "ETag"), tag);
  // The length is that of the body a GET would bring, 48, although none follows.
  EXPECT_EQ(FieldOf(head, "Content-Length"), std::to_string(kStyle.size()));
  EXPECT_EQ(head.body, "");
}

TEST_F(StaticServing, GzipWithItsVaryAndItsOwnTag) {
  Put("pre.js", "let a = 1; // as written\n");
  // Written after pre.js, so its time is not the earlier one. Its text differs on purpose: the
  // answer shows whether this file was sent or pre.js was compressed on the fly.
  Put("pre.js.gz", Gzipped("let a = 1; // as the site compressed it\n"));
  Put("dot.gif", "GIF89a....");
  // A .gz left from before the file's last edit is not its compressed form; one with the
  // file's own modification time (as gzip -k leaves it) is.
  Put("old.css.gz", Gzipped("/* stale */\n"));
  Put("old.css", "/* edited after its .gz */\n");
  // The two files are written so close together that their times could be equal, so the .gz is set
  // 10 ms back explicitly. It must then be passed over and old.css itself compressed.
  std::filesystem::last_write_time(Site() / "old.css.gz",
                                   std::filesystem::last_write_time(Site() / "old.css") - 10ms);
  Put("same.css", "/* as written */\n");
  Put("same.css.gz", Gzipped("/* from gzip -k */\n"));
  // Equal times mark the other side of the rule: only a .gz older than its file is stale.
  std::filesystem::last_write_time(Site() / "same.css.gz",
                                   std::filesystem::last_write_time(Site() / "same.css"));
  // Without the wait, the files would be too fresh to be kept and compressed, and style.css could
  // come back plain.
  Settle();
  Start();
  // br comes first but is not what the server answers with; it has to look further along the list.
  const std::string gzip = "Accept-Encoding: br, gzip\r\n";
  const auto plain = Fetch("/style.css");
  const auto packed = Fetch("/style.css", gzip);
  ASSERT_EQ(packed.status, 200);
  EXPECT_EQ(FieldOf(packed, "Content-Encoding"), "gzip");
  EXPECT_EQ(FieldOf(packed, "Vary"), "Accept-Encoding");
  // The plain answer needs Vary too, or a shared cache could hand it to clients that accept gzip,
  // and the other way round.
  EXPECT_EQ(FieldOf(plain, "Vary"), "Accept-Encoding");
  EXPECT_EQ(FieldOf(plain, "Content-Encoding"), "");
  EXPECT_EQ(Gunzipped(packed.body), kStyle);
  const std::string tag = FieldOf(plain, "ETag");
  // Takes off the closing quote and adds the suffix inside it: "1a-2b" becomes "1a-2b-gz".
  EXPECT_EQ(FieldOf(packed, "ETag"), tag.substr(0, tag.size() - 1) + "-gz\"");
  // Each coding's tag validates that coding only.
  EXPECT_EQ(Fetch("/style.css", gzip + "If-None-Match: " + FieldOf(packed, "ETag") + "\r\n").status,
            304);
  EXPECT_EQ(Fetch("/style.css", "If-None-Match: " + FieldOf(packed, "ETag") + "\r\n").status, 200);
  EXPECT_EQ(Fetch("/style.css", gzip + "If-None-Match: " + tag + "\r\n").status, 200);
  // Refused or not asked for: as it is.
  for (const char* fields : {"Accept-Encoding: gzip;q=0\r\n", "Accept-Encoding: br\r\n",
                             "Accept-Encoding: *;q=0.5, gzip;q=0\r\n"}) {
    // In the last case gzip is refused by name, which outweighs the "*" that would allow it.
    EXPECT_EQ(Fetch("/style.css", fields).body, kStyle) << fields;
  }
  EXPECT_EQ(Gunzipped(Fetch("/style.css", "Accept-Encoding: *\r\n").body), kStyle);
  // A name.gz beside the file is sent as it is.
  EXPECT_EQ(Gunzipped(Fetch("/pre.js", gzip).body), "let a = 1; // as the site compressed it\n");
  EXPECT_EQ(Fetch("/pre.js").body, "let a = 1; // as written\n");
  EXPECT_EQ(Gunzipped(Fetch("/old.css", gzip).body), "/* edited after its .gz */\n");
  EXPECT_EQ(Gunzipped(Fetch("/same.css", gzip).body), "/* from gzip -k */\n");
  // An image is not compressed, and does not vary.
  const auto image = Fetch("/dot.gif", gzip);
  EXPECT_EQ(image.body, "GIF89a....");
  EXPECT_EQ(FieldOf(image, "Content-Encoding"), "");
  EXPECT_EQ(FieldOf(image, "Vary"), "");
}

TEST_F(StaticServing, RangeIsAnsweredUncompressed) {
  // With "tail" added, the file is 104 bytes over the cache's limit.
  const std::string large(hx::host::StaticFileCache::kMaxFileBytes + 100, 'x');
  Put("large.txt", large + "tail");
  // style.css is now old enough to be compressed, so a plain answer to a range is due to the range
  // and not to the file's age.
  Settle();
  Start();
  const std::string gzip = "Accept-Encoding: gzip\r\n";
  const auto whole = Fetch("/style.css");
  const std::string tag = FieldOf(whole, "ETag");
  const std::string modified = FieldOf(whole, "Last-Modified");
  const std::string size = std::to_string(kStyle.size());

  // Both ends count, so 5-9 is five bytes. The offsets refer to the file as written, which is why
  // the answer drops gzip and carries the plain tag.
  auto reply = Fetch("/style.css", gzip + "Range: bytes=5-9\r\n");
  EXPECT_EQ(reply.status, 206);
  EXPECT_EQ(FieldOf(reply, "Content-Encoding"), "");
  EXPECT_EQ(FieldOf(reply, "ETag"), tag);
  EXPECT_EQ(FieldOf(reply, "Content-Range"), "bytes 5-9/" + size);
  EXPECT_EQ(reply.body, kStyle.substr(5, 5));
  // A leading minus counts from the end: the last four bytes are "0 }\n".
  EXPECT_EQ(Fetch("/style.css", "Range: bytes=-4\r\n").body, kStyle.substr(kStyle.size() - 4));
  EXPECT_EQ(Fetch("/style.css", "Range: bytes=40-\r\n").body, kStyle.substr(40));
  // An end beyond the file is cut back to the last byte, 47.
  EXPECT_EQ(Fetch("/style.css", "Range: bytes=40-100000\r\n").body, kStyle.substr(40));

  // The last offset is 47, so a range starting at 48 has no byte to give. The 416 tells the client
  // the real size.
  reply = Fetch("/style.css", "Range: bytes=" + size + "-\r\n");
  EXPECT_EQ(reply.status, 416);
  EXPECT_EQ(FieldOf(reply, "Content-Range"), "bytes */" + size);
  // Several ranges, or one not well formed: the whole file.
  for (const char* range : {"bytes=0-1,4-5", "bytes=5-2", "lines=1-2", "bytes=x-"}) {
    reply = Fetch("/style.css", std::string("Range: ") + range + "\r\n");
    EXPECT_EQ(reply.status, 200) << range;
    EXPECT_EQ(reply.body, kStyle) << range;
  }
  // If-Range: the range when the file is the one the tag or date names, else the whole file.
  const struct {
    std::string ifRange;
    int status;
  } conditions[] = {
      {tag, 206},
      {modified, 206},
      {"\"other\"", 200},
      {"W/" + tag, 200},
      {"Thu, 01 Jan 1970 00:00:00 GMT", 200},
  };
  for (const auto& c : conditions) {
    reply = Fetch("/style.css", "Range: bytes=0-3\r\nIf-Range: " + c.ifRange + "\r\n");
    EXPECT_EQ(reply.status, c.status) << c.ifRange;
    EXPECT_EQ(reply.body, c.status == 206 ? kStyle.substr(0, 4) : kStyle) << c.ifRange;
  }
  // A file too large to keep: the range is sent from its descriptor.
  reply = Fetch("/large.txt", "Range: bytes=-6\r\n");
  EXPECT_EQ(reply.status, 206);
  EXPECT_EQ(reply.body, "xxtail");
  reply = Fetch("/large.txt", "Range: bytes=10-12\r\n");
  EXPECT_EQ(reply.body, "xxx");
  EXPECT_EQ(FieldOf(reply, "Content-Range"), "bytes 10-12/" + std::to_string(large.size() + 4));
}

// The cache checks the file's identity on every request: an edit of the same size in place, a
// replacement and a new name.gz are all answered as they stand, in both codings.
TEST_F(StaticServing, EditedFileIsServedFresh) {
  // Lets the first requests below fill the cache, both plain and compressed; otherwise there would
  // be no old copy for the edit to make stale.
  Settle();
  Start();
  const std::string gzip = "Accept-Encoding: gzip\r\n";
  const auto before = Fetch("/style.css");
  EXPECT_EQ(Gunzipped(Fetch("/style.css", gzip).body), kStyle);
  const std::string edited = "body { color: tan; margin: 0 auto; padding: 0 }\n";
  // With the size equal and the file rewritten in place, neither size nor inode gives the edit
  // away.
  ASSERT_EQ(edited.size(), kStyle.size());
  Put("style.css", edited);
  const auto after = Fetch("/style.css");
  EXPECT_EQ(after.body, edited);
  EXPECT_NE(FieldOf(after, "ETag"), FieldOf(before, "ETag"));
  // The old tag must no longer match; a 304 here would leave the client with the old text.
  EXPECT_EQ(Fetch("/style.css", "If-None-Match: " + FieldOf(before, "ETag") + "\r\n").body, edited);
  const auto fresh = Fetch("/style.css", gzip);
  // The edited file has not settled yet, so it may be sent plain or compressed. Either will do as
  // long as the text is the new one.
  EXPECT_EQ(FieldOf(fresh, "Content-Encoding") == "gzip" ? Gunzipped(fresh.body) : fresh.body,
            edited);
  Settle();
  EXPECT_EQ(Gunzipped(Fetch("/style.css", gzip).body), edited);  // kept and compressed anew
  // Ten bytes, "color: tan", which include the edited word.
  EXPECT_EQ(Fetch("/style.css", "Range: bytes=7-16\r\n").body, edited.substr(7, 10));
  // A name.gz put beside the kept file is taken from the next request on.
  Put("style.css.gz", Gzipped("/* from the site's own gzip */\n"));
  // There is no Settle before this request: the new .gz counts at once, even though a compressed
  // copy is already kept.
  EXPECT_EQ(Gunzipped(Fetch("/style.css", gzip).body), "/* from the site's own gzip */\n");
  std::filesystem::remove(Site() / "style.css.gz");
  // With the .gz gone, the server has to return to compressing the file itself.
  EXPECT_EQ(Gunzipped(Fetch("/style.css", gzip).body), edited);
}

TEST_F(StaticServing, MaxAgeFromTheOption) {
  hx::host::SiteOptions options;
  // Replaces the default "no-cache", and has to reach both codings alike.
  options.staticMaxAgeSeconds = 600;
  Start(options);
  EXPECT_EQ(FieldOf(Fetch("/style.css"), "Cache-Control"), "max-age=600");
  EXPECT_EQ(FieldOf(Fetch("/style.css", "Accept-Encoding: gzip\r\n"), "Cache-Control"),
            "max-age=600");
}

TEST(MediaTypes, ReadFromTheFileWithABuiltInFallback) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("hxhost-mime-" + std::to_string(::getpid()) + ".types");
  // The extensions inside comments must not be taken in, "css" is claimed by two types, tabs may
  // repeat, and a type without extensions adds nothing.
  std::ofstream(file) << "# comment line css\n"
                         "text/css\t\t\tcss\n"
                         "text/x-other\t\tcss mine\n"
                         "image/png png  # trailing comment jpg\n"
                         "application/x-nothing\n";
  const auto types = hx::host::MediaTypes::FromFile(file);
  // Removed before the first check that can end the test, so a failure leaves nothing behind. The
  // lookups below work without the file.
  std::filesystem::remove(file);
  ASSERT_TRUE(types);
  EXPECT_TRUE(types->FromSystemFile());
  EXPECT_EQ(types->TypeOf("css"), "text/css; charset=utf-8");  // the first line wins
  // Types under text/ get a charset, while image/png below does not.
  EXPECT_EQ(types->TypeOf("mine"), "text/x-other; charset=utf-8");
  EXPECT_EQ(types->TypeOf("png"), "image/png");
  EXPECT_FALSE(types->TypeOf("jpg"));
  EXPECT_FALSE(types->TypeOf("comment"));
  // css, mine and png: the second claim to css is not counted.
  EXPECT_EQ(types->Size(), 3u);
  // A file that cannot be opened gives an empty result, which lets a caller turn to BuiltIn
  // instead.
  EXPECT_FALSE(hx::host::MediaTypes::FromFile("/nonexistent/mime.types"));

  const auto builtIn = hx::host::MediaTypes::BuiltIn();
  EXPECT_FALSE(builtIn.FromSystemFile());
  for (const char* extension :
       {"css", "js", "json", "svg", "jpg", "webp", "html", "pdf", "woff2", "png", "gif", "ico"}) {
    EXPECT_TRUE(builtIn.TypeOf(extension)) << extension;
  }
  EXPECT_FALSE(builtIn.TypeOf("sh"));
}

TEST(HttpFields, AcceptEncodingAndRange) {
  // The whole name has to match, in either case, so "gzipx" is no gzip. Any weight above zero
  // accepts, down to 0.001, and an entry for gzip itself outweighs "*" wherever it stands.
  const struct {
    const char* field;
    bool gzip;
  } encodings[] = {
      {"gzip", true},
      {"GZIP", true},
      {"deflate, gzip;q=0.8", true},
      {"x-gzip", true},
      {"*", true},
      {"", false},
      {"br", false},
      {"gzip;q=0", false},
      {"gzip; q=0.000", false},
      {"*;q=0", false},
      {"gzip;q=0, *", false},
      {"identity", false},
      {"gzipx", false},
      {"gzip;q=0.001", true},
  };
  for (const auto& c : encodings) EXPECT_EQ(hx::host::AcceptsGzip(c.field), c.gzip) << c.field;

  using Kind = hx::host::ByteRange::Kind;
  // Expected results for a file of 100 bytes. The table gives a length, not a last offset: "0-9"
  // is 10 bytes and "-5" starts at 100 - 5 = 95. A suffix longer than the file is cut to all 100
  // bytes but remains a Part. Twenty nines do not fit in 64 bits, and count as malformed instead
  // of wrapping round.
  const struct {
    const char* field;
    Kind kind;
    std::uint64_t first, length;
  } ranges[] = {
      {"bytes=0-9", Kind::Part, 0, 10},
      {"bytes=90-", Kind::Part, 90, 10},
      {"bytes=-5", Kind::Part, 95, 5},
      {"bytes=-500", Kind::Part, 0, 100},
      {"bytes=50-5000", Kind::Part, 50, 50},
      {"bytes= 1 - 2 ", Kind::Part, 1, 2},
      {"bytes=100-", Kind::Unsatisfiable, 0, 0},
      {"bytes=-0", Kind::Unsatisfiable, 0, 0},
      {"bytes=5-1", Kind::Whole, 0, 0},
      {"bytes=0-1,3-4", Kind::Whole, 0, 0},
      {"bytes=", Kind::Whole, 0, 0},
      {"bytes=a-b", Kind::Whole, 0, 0},
      {"bytes=-", Kind::Whole, 0, 0},
      {"bytes=99999999999999999999-", Kind::Whole, 0, 0},
      {"items=0-1", Kind::Whole, 0, 0},
  };
  for (const auto& c : ranges) {
    const auto range = hx::host::ParseRange(c.field, 100);
    EXPECT_EQ(range.kind, c.kind) << c.field;
    // The zeros in the other rows only fill the table; offsets are compared for a Part alone.
    if (c.kind == Kind::Part) {
      EXPECT_EQ(range.first, c.first) << c.field;
      EXPECT_EQ(range.length, c.length) << c.field;
    }
  }
  // An empty file has no byte 0, so even the widest range cannot be met.
  EXPECT_EQ(hx::host::ParseRange("bytes=0-", 0).kind, Kind::Unsatisfiable);
}

}  // namespace
