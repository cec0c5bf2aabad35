/*
 * Builds a fixed in-memory tree of a computer, its drives, folders and files, and finds folders in
 * it by key. Each key is the parent's key plus a cleaned-up name, and sizes and dates are derived
 * from a hash of the key, so renaming an entry changes its key, its date and the keys below it.
 * The tree is built bottom-up on first use and then shared read-only. Lookups walk it depth first
 * and hand out pointers into it, which stay valid because nothing alters it afterwards.
 */
#include "demo_data.h"

#include <array>
#include <cctype>
#include <cstdio>

namespace hx::host::demo {
namespace {

// The icon also decides whether an entry counts as a folder, so a row using folder, drive or
// computer would turn its files into folders.
struct FileType {
  std::string_view extension;
  std::string_view icon;
  std::string_view type;
};

constexpr std::array kFileTypes{
    FileType{"txt", "document", "Text document"},
    FileType{"doc", "document", "Document"},
    FileType{"md", "document", "Markdown text"},
    FileType{"cpp", "source", "C++ source"},
    FileType{"h", "source", "C++ header"},
    FileType{"py", "source", "Python script"},
    FileType{"cfg", "gear", "Settings"},
    FileType{"gif", "picture", "GIF image"},
    FileType{"png", "picture", "PNG image"},
    FileType{"jpg", "picture", "JPEG image"},
    FileType{"ogg", "music", "Ogg audio"},
    FileType{"zip", "archive", "ZIP archive"},
    FileType{"csv", "sheet", "Comma-separated values"},
    FileType{"ics", "calendar", "Calendar"},
    FileType{"eml", "mail", "Mail message"},
    FileType{"exe", "gear", "Program"},
};

// Sizes and dates that look real and stay the same from run to run.
std::uint32_t Hash(std::string_view text) {
  // 32-bit FNV-1a; the unsigned multiplication wraps by design. The cast to unsigned char gives
  // the same hash whether plain char is signed or not.
  std::uint32_t h = 2166136261u;
  for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

std::string Modified(std::string_view seed) {
  const std::uint32_t h = Hash(seed);
  // Peels independent digits off one hash: each divisor is the product of the earlier ranges (12,
  // 12 * 28 = 336, 336 * 10 = 3360). A hash of 4000 gives month 5, day 26, hour 9, minute 1, so
  // "2024-05-26 09:01". Days stop at 28 so that every month has them.
  const int month = 1 + static_cast<int>(h % 12);
  const int day = 1 + static_cast<int>((h / 12) % 28);
  const int hour = 8 + static_cast<int>((h / 336) % 10);
  const int minute = static_cast<int>((h / 3360) % 60);
  char text[32];
  std::snprintf(text, sizeof text, "2024-%02d-%02d %02d:%02d", month, day, hour, minute);
  return text;
}

// Lower-cases letters and digits and turns each run of other characters into one "-", with none at
// either end: "~$plan.doc" becomes "plan-doc". Names that differ only in punctuation or case
// therefore collide under one parent.
std::string KeyPart(std::string_view name) {
  std::string part;
  for (const char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      part += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!part.empty() && part.back() != '-') {
      part += '-';
    }
  }
  while (!part.empty() && part.back() == '-') part.pop_back();
  return part;
}

// The name must not be empty, because its first character is read below.
Entry File(const std::string& parentKey, std::string name) {
  Entry file;
  file.key = parentKey + "-" + KeyPart(name);
  const std::size_t dot = name.rfind('.');
  const std::string_view extension =
      dot == std::string::npos ? std::string_view() : std::string_view(name).substr(dot + 1);
  // Defaults for a name without a dot or with an extension missing from the table; the match is
  // case-sensitive.
  file.icon = "document";
  file.type = "File";
  for (const auto& known : kFileTypes) {
    if (known.extension == extension) {
      file.icon = known.icon;
      file.type = known.type;
    }
  }
  const std::uint32_t h = Hash(file.key);
  // Needs the icon chosen above: archives get 1 to 90000, other files 1 to 2400. A hash of 100000
  // gives 10001 for an archive and 1601 otherwise.
  file.sizeKb = static_cast<std::int32_t>(1 + h % (file.icon == "archive" ? 90000 : 2400));
  file.modified = Modified(file.key);
  file.hidden = name.front() == '~' || name.front() == '.';
  file.recent = file.modified.compare(0, 7, "2024-12") == 0;
  // Moved last, since the extension is a view into this string.
  file.name = std::move(name);
  return file;
}

// Subfolders arrive already built, so the caller must have used the same key that is computed
// here. They come before the files among the children.
Entry Folder(const std::string& parentKey, const std::string& name,
             const std::vector<std::string>& files, std::vector<Entry> folders = {}) {
  Entry folder;
  folder.key = parentKey.empty() ? KeyPart(name) : parentKey + "-" + KeyPart(name);
  folder.name = name;
  folder.icon = "folder";
  folder.type = "File folder";
  folder.modified = Modified(folder.key);
  folder.children = std::move(folders);
  for (const auto& file : files) folder.children.push_back(File(folder.key, file));
  return folder;
}

// Folders whose key depends on the parent are built with the parent's key in hand.
template <class Build>
Entry Nest(const std::string& key, const std::string& name, std::string icon, std::string type,
           Build build) {
  Entry entry;
  entry.key = key;
  entry.name = name;
  entry.icon = std::move(icon);
  entry.type = std::move(type);
  entry.modified = Modified(key);
  entry.children = build(key);
  return entry;
}

Entry Project(const std::string& parent, const std::string& name) {
  // Must match the key Folder derives from the same parent and name, or the subfolders' keys would
  // not extend their parent's.
  const std::string key = parent + "-" + KeyPart(name);
  const std::string lower = KeyPart(name);
  return Folder(
      parent, name, {"README.md", "~$plan.doc", lower + "-overview.png"},
      {
          Folder(key, "Documents", {"requirements.doc", "interfaces.doc", "test-plan.doc"}),
          Folder(key, "Source", {"main.cpp", lower + ".cpp", lower + ".h", "build.py"}),
          Folder(key, "Meetings", {"kick-off.ics", "review.ics", "minutes.eml"}),
      });
}

Entry UserHome(const std::string& parent, const std::string& name) {
  const std::string key = parent + "-" + KeyPart(name);
  return Folder(
      parent, name, {".profile.cfg"},
      {
          Folder(key, "Documents",
                 {"letter.doc", "notes.txt", "budget.csv", "travel.doc", "ideas.md"}),
          Folder(key, "Pictures", {"holiday-01.jpg", "holiday-02.jpg", "family.jpg", "garden.png"}),
          Folder(key, "Music", {"morning.ogg", "evening.ogg", "rain.ogg"}),
          Folder(key, "Mail", {"welcome.eml", "invoice.eml"}),
      });
}

Entry BuildComputer() {
  // The root key is left out of the drives' keys, which start at "c" and "d"; the default folder's
  // key, "d-projects-apollo", relies on that.
  return Nest("computer", "Computer", "computer", "Computer", [](const std::string& root) {
    std::vector<Entry> drives;
    drives.push_back(Nest("c", "System (C:)", "drive", "Local disk", [](const std::string& c) {
      return std::vector<Entry>{
          Folder(c, "Programs", {},
                 {
                     Folder(c + "-programs", "Halvex Studio",
                            {"studio.exe", "studio.cfg", "license.txt", "plugins.zip"}),
                     Folder(c + "-programs", "Image Tools",
                            {"resize.exe", "convert.exe", "palette.gif"}),
                     Folder(c + "-programs", "Sound Mixer", {"mixer.exe", "presets.cfg"}),
                     Folder(c + "-programs", "Mail Client",
                            {"mail.exe", "accounts.cfg", "signature.txt"}),
                 }),
          Folder(c, "Users", {},
                 {UserHome(c + "-users", "anna"), UserHome(c + "-users", "ben"),
                  UserHome(c + "-users", "chris")}),
          Folder(c, "Settings", {"network.cfg", "display.cfg", "printers.cfg", "fonts.zip"}),
      };
    }));
    drives.push_back(Nest("d", "Data (D:)", "drive", "Local disk", [](const std::string& d) {
      return std::vector<Entry>{
          Folder(d, "Projects", {"portfolio.csv"},
                 {Project(d + "-projects", "Apollo"), Project(d + "-projects", "Borealis"),
                  Project(d + "-projects", "Cygnus"), Project(d + "-projects", "Draco")}),
          Folder(d, "Archive", {"2019.zip", "2020.zip", "2021.zip", "2022.zip", "2023.zip"}),
          Folder(d, "Shared", {"holidays.csv", "phone-list.csv", "rooms.csv", "team-calendar.ics"}),
      };
    }));
    (void)root;
    return drives;
  });
}

// The chain holds the entries from the root to the current one. A match copies it to found, and a
// non-empty found stops any further descent. A file's key matches nothing, as only folders
// qualify.
void Collect(const Entry& entry, std::vector<const Entry*>& chain, std::string_view key,
             std::vector<const Entry*>& found) {
  chain.push_back(&entry);
  if (entry.key == key && entry.IsFolder()) found = chain;
  for (const auto& child : entry.children) {
    if (found.empty()) Collect(child, chain, key, found);
  }
  chain.pop_back();
}

}  // namespace

const Entry& Computer() {
  // Initialised on the first call, once even when several threads arrive together.
  static const Entry computer = BuildComputer();
  return computer;
}

// For "c-users-anna" the result is computer, c, c-users, c-users-anna; the root's own key gives a
// chain of one.
std::vector<const Entry*> PathTo(std::string_view key) {
  std::vector<const Entry*> chain;
  std::vector<const Entry*> found;
  Collect(Computer(), chain, key, found);
  return found;
}

const Entry* FindFolder(std::string_view key) {
  const auto path = PathTo(key);
  return path.empty() ? nullptr : path.back();
}

}  // namespace hx::host::demo
