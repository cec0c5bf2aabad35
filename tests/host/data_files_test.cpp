// Server.Files over real sockets: hxhost --data DIR gives pages the folder; every way out of it
// is refused, and the next request on the same connection is served. Without --data a page has
// no Server.Files, and a --data folder that cannot be opened stops the start.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "processes.h"
#include "raw_http.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own under /tmp: site/ (the pages), data/ (what they read) and outside/.
class Folders {
 public:
  Folders() {
    char name[] = "/tmp/hxhost-files-XXXXXX";
    if (::mkdtemp(name)) base_ = name;
    fs::create_directories(Data() / "docs");
    fs::create_directories(base_ / "site");
    fs::create_directories(base_ / "outside");
    Write(base_ / "site" / "plain.lua", "Response.Write('served')");
    Write(base_ / "site" / "read.lua",
          "local text, why = Server.Files.Read(Request.QueryString('p'))\n"
          "Response.Write(text and 'text:' .. text or 'refused:' .. why)");
    Write(base_ / "site" / "list.lua",
          "local entries, why = Server.Files.List(Request.QueryString('p'))\n"
          "if not entries then Response.Write('refused:', why) return end\n"
          "for _, e in ipairs(entries) do Response.Write(e.name, '=', e.kind, ' ') end");
    Write(base_ / "site" / "has.lua", "Response.Write(tostring(Server.Files ~= nil))");
    Write(Data() / "docs" / "a.txt", "alpha");
    Write(base_ / "outside" / "secret.txt", "secret");
    fs::create_symlink("../outside", Data() / "out");
    fs::create_symlink("../outside/secret.txt", Data() / "secret");
    fs::create_symlink("/dev/null", Data() / "null");
    ::mkfifo((Data() / "fifo").c_str(), 0600);
  }
  ~Folders() { fs::remove_all(base_); }
  fs::path Data() const { return base_ / "data"; }
  std::string Site() const { return (base_ / "site").string(); }

 private:
  static void Write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  }
  fs::path base_;
};

// Every byte escaped, so that NUL and "/" reach the page as they are.
std::string Escaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (const char c : text) {
    escaped += '%';
    escaped += kHex[static_cast<unsigned char>(c) >> 4];
    escaped += kHex[static_cast<unsigned char>(c) & 15];
  }
  return escaped;
}

TEST(DataFiles, EveryWayOutIsRefusedAndTheNextRequestServed) {
  Folders folders;
  hxtest::HostProcess host(HX_HOST_PROGRAM, {"--site", folders.Site(), "--threads", "2", "--data",
                                             folders.Data().string()});
  ASSERT_NE(host.Port(), 0) << host.Errors();
  struct Case {
    const char* page;
    std::string path;
    const char* answer;
  };
  const Case cases[] = {
      {"read", "docs/a.txt", "text:alpha"},
      {"list", "docs", "a.txt=file "},
      {"list", "", "docs=folder fifo=other null=link out=link secret=link "},
      {"read", "../outside/secret.txt", "refused:the path names '.' or '..'"},
      {"list", "..", "refused:the path names '.' or '..'"},
      {"read", "/etc/passwd", "refused:an absolute path; paths are relative"},
      {"read", "secret", "refused:it is a link (links are not followed)"},
      {"read", "out/secret.txt", "refused:the path passes through a link (links are not followed)"},
      {"list", "out", "refused:it is a link (links are not followed)"},
      {"read", "null", "refused:it is a link (links are not followed)"},
      {"read", "fifo", "refused:it is a FIFO, not a regular file"},
      {"read", std::string("docs/a.txt\0", 11), "refused:the path holds a NUL byte"},
      {"read", "docs", "refused:it is a folder, not a file"},
  };
  for (const Case& c : cases) {
    const std::string target = std::string("/") + c.page + "?p=" + Escaped(c.path);
    const auto reply = hxtest::Exchange(
        host.Port(), "GET " + target + " HTTP/1.1\r\nHost: test\r\n\r\n" + hxtest::Get("/plain"));
    EXPECT_EQ(reply.status, 200) << target;
    EXPECT_EQ(reply.body.substr(0, reply.body.find("HTTP/1.1 ")), c.answer) << target;
    EXPECT_NE(reply.body.find("\r\n\r\nserved"), std::string::npos) << target << reply.body;
  }
}

TEST(DataFiles, AbsentWithoutTheOptionAndAFolderThatCannotBeOpenedStopsTheStart) {
  Folders folders;
  {
    hxtest::HostProcess host(HX_HOST_PROGRAM, {"--site", folders.Site(), "--threads", "1"});
    ASSERT_NE(host.Port(), 0) << host.Errors();
    EXPECT_EQ(hxtest::Exchange(host.Port(), hxtest::Get("/has")).body, "false");
  }
  hxtest::HostProcess host(HX_HOST_PROGRAM, {"--site", folders.Site(), "--data",
                                             (folders.Data() / "docs" / "a.txt").string()});
  ASSERT_EQ(host.Port(), 0) << "started with a file for its data folder";
  EXPECT_EQ(host.Wait(), 1);
  EXPECT_NE(host.Errors().find("data folder"), std::string::npos) << host.Errors();
}

// The demo's Documents page over the project's own docs: the tree opens along the request, the
// list holds the selected folder, a file shows its text and a way out shows why not.
TEST(DataFiles, TheDocumentsPageBrowsesTheDocsFolder) {
  hxtest::HostProcess host(HX_HOST_PROGRAM,
                           {"--site", HX_BUILT_SITE, "--threads", "2", "--data", HX_DOCS_FOLDER});
  ASSERT_NE(host.Port(), 0) << host.Errors();
  const auto first = hxtest::Exchange(host.Port(), hxtest::Get("/docs?markup=classic"));
  EXPECT_EQ(first.status, 200) << first.body;
  EXPECT_NE(first.body.find("aria-label=\"Close docs\""), std::string::npos);
  EXPECT_NE(first.body.find("&nbsp;mainpage.md</A>"), std::string::npos);
  // The navigation carries the classic switch; the demo's default, the modern markup, needs none.
  const auto modern = hxtest::Exchange(host.Port(), hxtest::Get("/docs"));
  EXPECT_EQ(modern.status, 200) << modern.body;
  EXPECT_NE(modern.body.find("<a class=\"here\" href=\"/docs\">Documents</a>"), std::string::npos);
  EXPECT_NE(modern.body.find("<nav class=\"hx-tree"), std::string::npos);

  const auto folder = hxtest::Exchange(
      host.Port(), hxtest::Get("/docs?sNode=%2Fscreenshots&Exp=Y&LVSort=0&markup=classic"));
  EXPECT_EQ(folder.status, 200);
  EXPECT_NE(folder.body.find("&nbsp;day.png</A>"), std::string::npos);
  EXPECT_EQ(folder.body.find("&nbsp;mainpage.md</A>"), std::string::npos);

  // A calendar day lists what was modified on it; a text that is no date lists every entry.
  const auto day =
      hxtest::Exchange(host.Port(), hxtest::Get("/docs?MV=1%2F1%2F1990&markup=classic"));
  EXPECT_NE(day.body.find("id=\"day\">Modified on 1/1/1990: 0 of "), std::string::npos);
  EXPECT_EQ(day.body.find("&nbsp;mainpage.md</A>"), std::string::npos);
  EXPECT_NE(day.body.find("id=\"calendar\""), std::string::npos);
  const auto noDay = hxtest::Exchange(host.Port(), hxtest::Get("/docs?MV=%3Cb%3E&markup=classic"));
  EXPECT_EQ(noDay.body.find("id=\"day\""), std::string::npos);
  EXPECT_NE(noDay.body.find("&nbsp;mainpage.md</A>"), std::string::npos);
  EXPECT_EQ(noDay.body.find("<b>"), std::string::npos);

  const auto text =
      hxtest::Exchange(host.Port(), hxtest::Get("/docs?view=mainpage.md&markup=classic"));
  EXPECT_NE(text.body.find("<pre class=\"file\">"), std::string::npos);
  for (const char* out : {"..%2FREADME.md", "%2Fetc%2Fpasswd", "a%00b%3Cscript%3E"}) {
    const auto refused =
        hxtest::Exchange(host.Port(), hxtest::Get(std::string("/docs?view=") + out));
    EXPECT_EQ(refused.status, 200) << out;
    EXPECT_NE(refused.body.find("id=\"refused\">Not shown: "), std::string::npos) << out;
    EXPECT_EQ(refused.body.find("<script>"), std::string::npos) << out;
    EXPECT_EQ(refused.body.find('\0'), std::string::npos) << out;
  }
}

// The Documents page over a folder whose names are markup: the tree, the list and the file's
// heading show each name as text.
TEST(DataFiles, TheDocumentsPageEncodesTheNamesItLists) {
  Folders folders;
  const fs::path hostile = folders.Data() / "<i id=f>folder";
  fs::create_directories(hostile / "inner");
  std::ofstream(folders.Data() / "<b id=x>&amp;.md") << "text";
  std::ofstream(hostile / "<u id=y>.md") << "text";
  hxtest::HostProcess host(HX_HOST_PROGRAM, {"--site", HX_BUILT_SITE, "--threads", "2", "--data",
                                             folders.Data().string()});
  ASSERT_NE(host.Port(), 0) << host.Errors();
  for (const char* target : {"/docs", "/docs?sNode=%2F%3Ci%20id%3Df%3Efolder&Exp=Y",
                             "/docs?view=%3Cb%20id%3Dx%3E%26amp%3B.md"}) {
    const auto page = hxtest::Exchange(host.Port(), hxtest::Get(target));
    EXPECT_EQ(page.status, 200) << target;
    for (const char* raw : {"<b id=x>", "<i id=f>", "<u id=y>", "&amp;.md"}) {
      EXPECT_EQ(page.body.find(raw), std::string::npos) << target << ": " << raw;
    }
  }
  const auto top = hxtest::Exchange(host.Port(), hxtest::Get("/docs"));
  EXPECT_NE(top.body.find("&lt;b id=x&gt;&amp;amp;.md"), std::string::npos) << top.body;
  EXPECT_NE(top.body.find("&lt;i id=f&gt;folder"), std::string::npos) << top.body;
}

// The value after `start` up to the first of `stops` in the text; empty when it is not there.
std::string Between(const std::string& text, std::string_view start, std::string_view stops) {
  const std::size_t from = text.find(start);
  if (from == std::string::npos) return {};
  const std::size_t begin = from + start.size();
  return text.substr(begin, text.find_first_of(stops, begin) - begin);
}

// The demo's booking form with a note whose name would not fit the booking's cookie: the form's
// fault, answered as such, never the page's failure.
TEST(DemoBooking, ANoteNameTooLongForTheCookieIsRefusedWithTheForm) {
  hxtest::HostProcess host(HX_HOST_PROGRAM, {"--site", HX_BUILT_SITE, "--threads", "2"});
  ASSERT_NE(host.Port(), 0) << host.Errors();
  const auto form = hxtest::Exchange(host.Port(), hxtest::Get("/booking"));
  const std::string browser = Between(form.head, "Set-Cookie: hx_browser=", ";\r");
  const std::string token = Between(form.body, "name=\"hx_token\" value=\"", "\"");
  ASSERT_FALSE(browser.empty() || token.empty()) << form.head;
  const auto post = [&](const std::string& noteName) {
    const auto part = [](const std::string& disposition, const std::string& value) {
      return "--XB\r\nContent-Disposition: form-data; " + disposition + "\r\n\r\n" + value + "\r\n";
    };
    const std::string body = part("name=\"hx_token\"", token) + part("name=\"day\"", "1/5/2027") +
                             part("name=\"name\"", "Ann") +
                             part("name=\"note\"; filename=\"" + noteName + "\"", "hello") +
                             "--XB--\r\n";
    const std::string origin = "http://127.0.0.1:" + std::to_string(host.Port());
    return hxtest::Exchange(
        host.Port(), "POST /booking HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(host.Port()) +
                         "\r\nConnection: close\r\nOrigin: " + origin +
                         "\r\nCookie: hx_browser=" + browser +
                         "\r\nContent-Type: multipart/form-data; boundary=XB\r\nContent-Length: " +
                         std::to_string(body.size()) + "\r\n\r\n" + body);
  };
  EXPECT_EQ(post("note.txt").status, 303);
  std::string longName;
  for (int i = 0; i < 1000; ++i) longName += "\u20ac";
  const auto refused = post(longName + ".txt");
  EXPECT_EQ(refused.status, 400) << refused.body;
  EXPECT_NE(refused.body.find("id=\"problem\""), std::string::npos) << refused.body;
  EXPECT_EQ(host.Errors().find("SetCookie"), std::string::npos) << host.Errors();
}

}  // namespace
