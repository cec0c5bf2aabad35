#include "hx/loader.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hx/page.h"
#include "hx/text.h"
#include "hx/version.h"

// A library file is read once, checked, and loaded from a sealed copy in memory: a file that is
// truncated, half-copied or copied over while the host runs can then neither crash the loading
// nor the running host. The check is against accidents, not malice: a library runs its code as
// soon as it loads, so whoever names the files is trusted.

namespace hx {
namespace {

[[noreturn]] void Refuse(const std::filesystem::path& library, const std::string& reason) {
  throw AutomationError(ErrorCode::CannotLoadLibrary, library.string() + ": " + reason);
}

std::string SystemError(const char* what, int error) {
  return std::string(what) + " (" + std::strerror(error) + ")";
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Get() const { return fd_; }
  void Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // The descriptor stays open for the rest of the process.
  int Keep() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

bool Unchanged(const struct stat& before, const struct stat& after) {
  return before.st_dev == after.st_dev && before.st_ino == after.st_ino &&
         before.st_size == after.st_size && before.st_mtim.tv_sec == after.st_mtim.tv_sec &&
         before.st_mtim.tv_nsec == after.st_mtim.tv_nsec;
}

// The whole file, refused when it changed while it was read.
std::vector<unsigned char> ReadWhole(const std::filesystem::path& library, int fd,
                                     struct stat& before) {
  if (::fstat(fd, &before) != 0) Refuse(library, SystemError("cannot read it", errno));
  if (!S_ISREG(before.st_mode)) Refuse(library, "not a regular file");
  std::vector<unsigned char> image(static_cast<std::size_t>(before.st_size));
  std::size_t done = 0;
  while (done < image.size()) {
    const ssize_t got =
        ::pread(fd, image.data() + done, image.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Refuse(library, SystemError("cannot read it", errno));
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  unsigned char beyond = 0;
  const bool grew = ::pread(fd, &beyond, 1, static_cast<off_t>(done)) > 0;
  struct stat after {};
  if (::fstat(fd, &after) != 0) Refuse(library, SystemError("cannot read it", errno));
  if (done != image.size() || grew || !Unchanged(before, after)) {
    Refuse(library, "the file changed while it was read (is it being copied?)");
  }
  return image;
}

// Whether [offset, offset + length) lies inside a file of `size` bytes, without overflow.
bool Inside(std::uint64_t offset, std::uint64_t length, std::size_t size) {
  return offset <= size && length <= size - offset;
}

// The ELF header of the code running here: its class, byte order and machine are this build's.
const ElfW(Ehdr) & OwnHeader() {
  static const auto* header = [] {
    Dl_info info{};
    ::dladdr(reinterpret_cast<const void*>(&OwnHeader), &info);
    return static_cast<const ElfW(Ehdr)*>(info.dli_fbase);
  }();
  return *header;
}

template <class T>
T At(const std::vector<unsigned char>& image, std::uint64_t offset) {
  T value;
  std::memcpy(&value, image.data() + offset, sizeof value);
  return value;
}

// A complete shared object for this machine: every header and every segment inside the file,
// and the tables the dynamic linker reads not blank (as a half-copied file's zeros would be).
void CheckSharedObject(const std::filesystem::path& library,
                       const std::vector<unsigned char>& image) {
  const std::size_t size = image.size();
  if (size < EI_NIDENT || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0) {
    Refuse(library, "not an ELF file");
  }
  const ElfW(Ehdr)& own = OwnHeader();
  if (image[EI_CLASS] != own.e_ident[EI_CLASS] || image[EI_DATA] != own.e_ident[EI_DATA]) {
    Refuse(library, "built for another machine (word size or byte order)");
  }
  if (size < sizeof(ElfW(Ehdr))) Refuse(library, "truncated inside its ELF header");
  const auto header = At<ElfW(Ehdr)>(image, 0);
  if (header.e_machine != own.e_machine) {
    Refuse(library, "built for another machine (ELF machine " + std::to_string(header.e_machine) +
                        ", this one is " + std::to_string(own.e_machine) + ")");
  }
  if (header.e_type != ET_DYN) Refuse(library, "not a shared object");

  const auto truncated = [&](const std::string& what, std::uint64_t end) {
    Refuse(library, "truncated: " + what + " ends at byte " + std::to_string(end) + " of " +
                        std::to_string(size));
  };
  if (header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0) {
    Refuse(library, "no valid program header table");
  }
  const std::uint64_t programHeadersSize = std::uint64_t{header.e_phnum} * sizeof(ElfW(Phdr));
  if (!Inside(header.e_phoff, programHeadersSize, size)) {
    truncated("the program header table", header.e_phoff + programHeadersSize);
  }
  bool loadable = false;
  std::optional<ElfW(Phdr)> dynamic;
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    const auto segment = At<ElfW(Phdr)>(image, header.e_phoff + i * sizeof(ElfW(Phdr)));
    if (!Inside(segment.p_offset, segment.p_filesz, size)) {
      truncated("segment " + std::to_string(i), segment.p_offset + segment.p_filesz);
    }
    loadable = loadable || segment.p_type == PT_LOAD;
    if (segment.p_type == PT_DYNAMIC) dynamic = segment;
  }
  if (!loadable || !dynamic || dynamic->p_filesz < sizeof(ElfW(Dyn))) {
    Refuse(library, "not a loadable shared object (no loadable or dynamic segment)");
  }
  if (At<ElfW(Dyn)>(image, dynamic->p_offset).d_tag == DT_NULL) {
    Refuse(library, "its dynamic segment is blank (a half-copied file?)");
  }

  if (header.e_shoff == 0 && header.e_shnum == 0) return;  // stripped of its section headers
  if (header.e_shentsize != sizeof(ElfW(Shdr))) Refuse(library, "no valid section header table");
  const std::uint64_t sectionHeadersSize = std::uint64_t{header.e_shnum} * sizeof(ElfW(Shdr));
  if (!Inside(header.e_shoff, sectionHeadersSize, size)) {
    truncated("the section header table", header.e_shoff + sectionHeadersSize);
  }
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    const auto section = At<ElfW(Shdr)>(image, header.e_shoff + i * sizeof(ElfW(Shdr)));
    if (section.sh_type != SHT_NOBITS && !Inside(section.sh_offset, section.sh_size, size)) {
      truncated("section " + std::to_string(i), section.sh_offset + section.sh_size);
    }
  }
  const bool names =
      header.e_shstrndx < header.e_shnum &&
      At<ElfW(Shdr)>(image, header.e_shoff + header.e_shstrndx * sizeof(ElfW(Shdr))).sh_type ==
          SHT_STRTAB;
  if (!names) Refuse(library, "its section headers are blank (a half-copied file?)");
}

// The instance the dynamic linker already mapped from this very file, when the program links it:
// a second, private copy would carry state of its own (the MonthView's date setting).
std::optional<std::string> AlreadyMapped(const struct stat& file) {
  struct Search {
    const struct stat* file;
    std::optional<std::string> name;
  } search{&file, std::nullopt};
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto& search = *static_cast<Search*>(data);
        struct stat mapped {};
        if (info->dlpi_name && *info->dlpi_name && ::stat(info->dlpi_name, &mapped) == 0 &&
            mapped.st_dev == search.file->st_dev && mapped.st_ino == search.file->st_ino) {
          search.name = info->dlpi_name;
          return 1;
        }
        return 0;
      },
      &search);
  return search.name;
}

// A sealed in-memory copy of the checked image, as a path the dynamic linker can open.
std::string SealedCopy(const std::filesystem::path& library,
                       const std::vector<unsigned char>& image, Descriptor& copy) {
  copy.Reset(::memfd_create(library.filename().c_str(), MFD_ALLOW_SEALING | MFD_CLOEXEC));
  if (copy.Get() < 0) Refuse(library, SystemError("cannot make a copy in memory", errno));
  std::size_t done = 0;
  while (done < image.size()) {
    const ssize_t put = ::write(copy.Get(), image.data() + done, image.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) Refuse(library, SystemError("cannot make a copy in memory", errno));
    done += static_cast<std::size_t>(put);
  }
  if (::fcntl(copy.Get(), F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) !=
      0) {
    Refuse(library, SystemError("cannot seal its copy in memory", errno));
  }
  std::string path = "/proc/self/fd/" + std::to_string(copy.Get());
  if (::access(path.c_str(), R_OK) != 0) {
    Refuse(library, "cannot open its checked copy through " + path + ": is /proc mounted?");
  }
  return path;
}

}  // namespace

void* Loader::Open(const std::filesystem::path& library) {
  Descriptor file(::open(library.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) Refuse(library, SystemError("cannot open it", errno));
  struct stat status {};
  const std::vector<unsigned char> image = ReadWhole(library, file.Get(), status);
  CheckSharedObject(library, image);

  // RTLD_LOCAL: the libraries share nothing but the public vocabulary types.
  void* handle = nullptr;
  Descriptor copy(-1);
  if (const auto mapped = AlreadyMapped(status)) {
    handle = ::dlopen(mapped->c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  } else {
    handle = ::dlopen(SealedCopy(library, image, copy).c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  if (!handle) Refuse(library, ::dlerror());
  // The dynamic linker knows the copy by its /proc path: the number must never name another.
  copy.Keep();
  return handle;
}

void Loader::Load(const std::filesystem::path& library) {
  void* symbol = dlsym(Open(library), HX_CLASS_TABLE_SYMBOL);
  if (!symbol) Refuse(library, "has no " HX_CLASS_TABLE_SYMBOL " entry point");
  const auto table = reinterpret_cast<ClassTable (*)()>(symbol)();
  classes_.insert(classes_.end(), table.entries, table.entries + table.count);
}

void Loader::LoadPages(const std::filesystem::path& library, PageRegistry& registry) {
  void* handle = Open(library);
  void* version = dlsym(handle, HX_PAGE_VERSION_SYMBOL);
  void* entry = dlsym(handle, HX_PAGE_ENTRY_SYMBOL);
  if (!version || !entry) {
    Refuse(library, "is no page library (it has no " HX_PAGE_ENTRY_SYMBOL
                    " and " HX_PAGE_VERSION_SYMBOL " entry points: see HX_PAGE_LIBRARY)");
  }
  // The page objects are C++ classes: only the same version promises the same layout.
  const std::string builtWith = reinterpret_cast<const char* (*)()>(version)();
  if (builtWith != HX_PACKAGE_VERSION) {
    Refuse(library, "built against Halvex Web Controls " + builtWith + ", but this host is " +
                        HX_PACKAGE_VERSION + "; rebuild it against " HX_PACKAGE_VERSION);
  }
  reinterpret_cast<void (*)(PageRegistry&)>(entry)(registry);
}

ObjectRef Loader::Create(std::string_view programmaticId) const {
  for (const auto& entry : classes_) {
    if (EqualsIgnoringCase(entry.programmaticId, programmaticId)) return entry.create();
  }
  throw AutomationError(ErrorCode::CannotCreateObject,
                        "no loaded library registers '" + std::string(programmaticId) + "'");
}

}  // namespace hx
