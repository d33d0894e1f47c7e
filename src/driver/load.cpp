#include "driver/load.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

}  // namespace

std::string apply_text_mode(std::string raw) {
  const std::size_t mark = raw.find(END_OF_FILE_MARK);
  if (mark != std::string::npos) raw.resize(mark);
  // Most sources hold no CR at all; only the stretch from the first one on is copied.
  std::size_t kept = raw.find('\r');
  if (kept == std::string::npos) return raw;
  for (std::size_t i = kept; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    raw[kept++] = raw[i];
  }
  raw.resize(kept);
  return raw;
}

LoadedSource load_source(const char* path) {
  LoadedSource loaded;
  FileDescriptor file(::open(path, O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return loaded;
  struct stat status {};
  // A directory opens for reading on some systems but holds no source.
  if (::fstat(file.get(), &status) != 0 || S_ISDIR(status.st_mode)) return loaded;

  std::string raw;
  const std::size_t size_hint = S_ISREG(status.st_mode) ? static_cast<std::size_t>(status.st_size) : 0;
  loaded.status = read_source(file.get(), size_hint, raw);
  if (loaded.status == LoadStatus::Loaded) loaded.grid = SourceGrid(apply_text_mode(std::move(raw)));
  return loaded;
}

}  // namespace plix
