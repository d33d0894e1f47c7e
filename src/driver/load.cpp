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
#include "common/text_mode.h"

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
    const char* mark =
        static_cast<const char*>(std::memchr(raw.data() + old_size, END_OF_FILE_MARK, static_cast<std::size_t>(got)));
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

/// A copy of a regular file in memory of its own, taken in one piece: unlike a mapping of
/// the file itself, what others do to the file later cannot change or take away the text.
class CopiedSource final : public SourceStorage {
 public:
  CopiedSource(void* block, std::size_t block_size, std::size_t size)
      : block_(block), block_size_(block_size), kept_(apply_text_mode_in_place(static_cast<char*>(block), size)) {}
  CopiedSource(const CopiedSource&) = delete;
  CopiedSource& operator=(const CopiedSource&) = delete;
  ~CopiedSource() override { ::munmap(block_, block_size_); }
  std::string_view text() const override { return {static_cast<const char*>(block_), kept_}; }

 private:
  void* block_;
  std::size_t block_size_;
  std::size_t kept_;
};

/// Copies a regular file that claims `size` bytes (at least 1) into memory whose pages are
/// all taken in one call, far cheaper than one fault each; nothing where the system refuses
/// or the file is not as long as it claimed, and the caller reads it the ordinary way.
std::unique_ptr<const SourceStorage> copy_source(int descriptor, std::size_t size) {
  const std::size_t block_size = size + 1;
  void* block = ::mmap(nullptr, block_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  // Reading at offsets leaves the file position at 0 for the ordinary way.
  std::size_t got = 0;
  while (got < block_size) {
    const ssize_t part =
        ::pread(descriptor, static_cast<char*>(block) + got, block_size - got, static_cast<off_t>(got));
    if (part < 0 && errno == EINTR) continue;
    if (part <= 0) break;
    got += static_cast<std::size_t>(part);
  }
  if (got != size) {
    ::munmap(block, block_size);
    return nullptr;
  }
  return std::make_unique<CopiedSource>(block, block_size, size);
}

}  // namespace

LoadedSource load_source(const char* path) {
  LoadedSource loaded;
  FileDescriptor file(::open(path, O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return loaded;
  struct stat status {};
  // A directory opens for reading on some systems but holds no source.
  if (::fstat(file.get(), &status) != 0 || S_ISDIR(status.st_mode)) return loaded;

  // A regular file within the limit is copied in one piece. Files that say they are empty
  // (those of /proc among them) and files over the limit, which may still end early at a
  // 0x1A, are read chunk by chunk.
  const bool regular = S_ISREG(status.st_mode);
  const std::size_t size_hint = regular && status.st_size > 0 ? static_cast<std::size_t>(status.st_size) : 0;
  if (size_hint > 0 && size_hint <= SOURCE_SIZE_LIMIT) {
    if (std::unique_ptr<const SourceStorage> copied = copy_source(file.get(), size_hint)) {
      loaded.status = LoadStatus::Loaded;
      loaded.grid = SourceGrid(std::move(copied));
      return loaded;
    }
  }

  std::string raw;
  loaded.status = read_source(file.get(), size_hint, raw);
  if (loaded.status == LoadStatus::Loaded) loaded.grid = SourceGrid(apply_text_mode(std::move(raw)));
  return loaded;
}

}  // namespace plix
