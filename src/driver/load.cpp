#include "driver/load.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "common/limits.h"

namespace plix {
namespace {

constexpr char END_OF_FILE_MARK = 0x1A;
constexpr std::size_t READ_CHUNK = 1 << 16;

/// Closes the descriptor on every way out.
class FileDescriptor {
 public:
  explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  int get() const { return descriptor_; }

 private:
  int descriptor_;
};

/// Reads up to the end of the file, the first 0x1A or one byte past the size limit,
/// whichever comes first.
LoadStatus read_source(int descriptor, std::size_t size_hint, std::string& raw) {
  raw.reserve(std::min(size_hint, SOURCE_SIZE_LIMIT) + 1);
  for (;;) {
    const std::size_t old_size = raw.size();
    raw.resize(old_size + READ_CHUNK);
    const ssize_t got = ::read(descriptor, raw.data() + old_size, READ_CHUNK);
    if (got < 0) {
      raw.resize(old_size);
      if (errno == EINTR) continue;
      return LoadStatus::Unreadable;
    }
    raw.resize(old_size + static_cast<std::size_t>(got));
    if (got == 0) break;
    const char* mark = static_cast<const char*>(
        std::memchr(raw.data() + old_size, END_OF_FILE_MARK, static_cast<std::size_t>(got)));
    if (mark != nullptr) {
      raw.resize(static_cast<std::size_t>(mark - raw.data()));
      break;
    }
    // A stream that never ends (a device, a pipe) is refused as soon as it passes the limit.
    if (raw.size() > SOURCE_SIZE_LIMIT) return LoadStatus::TooLarge;
  }
  if (raw.size() > SOURCE_SIZE_LIMIT) return LoadStatus::TooLarge;
  return LoadStatus::Loaded;
}

/// Applies the text-mode rules to `size` bytes in place; returns how many are kept.
std::size_t apply_text_mode_in_place(char* bytes, std::size_t size) {
  if (const void* mark = std::memchr(bytes, END_OF_FILE_MARK, size)) {
    size = static_cast<std::size_t>(static_cast<const char*>(mark) - bytes);
  }
  // Most sources hold no CR at all; only the stretch from the first one on is rewritten.
  const void* first_return = std::memchr(bytes, '\r', size);
  if (first_return == nullptr) return size;
  std::size_t kept = static_cast<std::size_t>(static_cast<const char*>(first_return) - bytes);
  for (std::size_t i = kept; i < size; ++i) {
    if (bytes[i] == '\r' && i + 1 < size && bytes[i + 1] == '\n') continue;
    bytes[kept++] = bytes[i];
  }
  return kept;
}

/// A regular file mapped into memory as a private copy: pages come straight from the page
/// cache, and only those that the text-mode rules rewrite are copied. A file truncated by
/// someone else while plix runs ends it with SIGBUS, as it would any program that maps it.
class MappedSource final : public SourceStorage {
 public:
  MappedSource(void* mapping, std::size_t mapped_size)
      : mapping_(mapping),
        mapped_size_(mapped_size),
        kept_(apply_text_mode_in_place(static_cast<char*>(mapping), mapped_size)) {}
  MappedSource(const MappedSource&) = delete;
  MappedSource& operator=(const MappedSource&) = delete;
  ~MappedSource() override { ::munmap(mapping_, mapped_size_); }
  std::string_view text() const override { return {static_cast<const char*>(mapping_), kept_}; }

 private:
  void* mapping_;
  std::size_t mapped_size_;
  std::size_t kept_;
};

/// Maps the whole of a regular file of `size` bytes (at least 1); nothing where the system
/// refuses or the file cannot be read through, and the caller reads the file instead.
std::unique_ptr<const SourceStorage> map_source(int descriptor, std::size_t size) {
  void* mapping = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, descriptor, 0);
  if (mapping == MAP_FAILED) return nullptr;
#ifdef MADV_POPULATE_READ
  // Every page is read at once anyway to find the lines; asking for all of them in one
  // call is faster than taking them fault by fault, and a page that cannot be read (a
  // media error, a file cut short since it was measured) shows here, where reading the
  // file instead reports it, rather than as SIGBUS later. Kernels without the call say
  // EINVAL and take the pages as they are touched.
  if (::madvise(mapping, size, MADV_POPULATE_READ) != 0 && errno != EINVAL) {
    ::munmap(mapping, size);
    return nullptr;
  }
#endif
  return std::make_unique<MappedSource>(mapping, size);
}

}  // namespace

std::string apply_text_mode(std::string raw) {
  raw.resize(apply_text_mode_in_place(raw.data(), raw.size()));
  return raw;
}

LoadedSource load_source(const char* path) {
  LoadedSource loaded;
  FileDescriptor file(::open(path, O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return loaded;
  struct stat status {};
  // A directory opens for reading on some systems but holds no source.
  if (::fstat(file.get(), &status) != 0 || S_ISDIR(status.st_mode)) return loaded;

  // A regular file within the limit is mapped rather than copied. Files that say they are
  // empty (those of /proc among them) and files over the limit, which may still end early
  // at a 0x1A, are read.
  const bool regular = S_ISREG(status.st_mode);
  const std::size_t size_hint = regular && status.st_size > 0 ? static_cast<std::size_t>(status.st_size) : 0;
  if (size_hint > 0 && size_hint <= SOURCE_SIZE_LIMIT) {
    if (std::unique_ptr<const SourceStorage> mapped = map_source(file.get(), size_hint)) {
      loaded.status = LoadStatus::Loaded;
      loaded.grid = SourceGrid(std::move(mapped));
      return loaded;
    }
  }

  std::string raw;
  loaded.status = read_source(file.get(), size_hint, raw);
  if (loaded.status == LoadStatus::Loaded) loaded.grid = SourceGrid(apply_text_mode(std::move(raw)));
  return loaded;
}

}  // namespace plix
