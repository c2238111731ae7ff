// POSIX file facilities of the store.
#include "lib/platform_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace velmorane {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void throwErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// Closes a descriptor on every path out.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now and reports the error close gave.
  int close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd);
  }

 private:
  int fd_;
};

// A writer's temporary file beside `<name>`: ".<name>.velmorane-XXXXXX",
// the six characters mkostemp's. Nothing else in the folder is ours.
constexpr std::string_view kTemporaryMark = ".velmorane-";

std::string temporaryPrefix(const std::string& fileName) {
  return "." + fileName + std::string(kTemporaryMark);
}

bool isTemporaryOf(const std::string& name, const std::string& prefix) {
  if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) return false;
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// Closes and removes the temporary file unless the rename took it. Holds a
// lock on it while it lives, so a starting instance knows it is not a leftover.
class TempFile {
 public:
  explicit TempFile(std::string path) : path_(std::move(path)) {
    fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
    if (fd_ < 0) throwErrno("cannot create a temporary file in " + path_);
    ::flock(fd_, LOCK_EX | LOCK_NB);
  }
  ~TempFile() {
    if (!committed_) ::unlink(path_.c_str());
    if (fd_ >= 0) ::close(fd_);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  void setMode(mode_t mode) {
    if (::fchmod(fd_, mode) != 0) throwErrno("cannot set the permissions of " + path_);
  }

  void writeAll(const std::string& bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
      const ssize_t n = ::write(fd_, data, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        throwErrno("cannot write " + path_);
      }
      data += n;
      left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd_) != 0) throwErrno("cannot flush " + path_);
  }

  // The descriptor stays open (and locked) until the rename is done.
  void renameOver(const fs::path& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0)
      throwErrno("cannot replace " + target.string());
    committed_ = true;
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool committed_ = false;
};

void syncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // the rename is done; this only hurries it to disk
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::optional<FileStamp> fileStamp(const fs::path& file) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0) return std::nullopt;
  FileStamp stamp;
  stamp.device = static_cast<std::uint64_t>(info.st_dev);
  stamp.file = static_cast<std::uint64_t>(info.st_ino);
  stamp.size = static_cast<std::uint64_t>(info.st_size);
  stamp.modified =
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return stamp;
}

StoreFileRead readStoreFile(const fs::path& file, std::uintmax_t limit) {
  StoreFileRead result;
  // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer.
  Fd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  struct stat info {};
  if (fd.get() < 0) {
    const int error = errno;
    // ENOTDIR: a file stands where a folder of the path should be, so there
    // is no store file either.
    if (error == ENOENT || error == ENOTDIR) return result;
    if (::lstat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
      result.kind = StoreFileRead::Kind::notRegular;
      return result;
    }
    result.kind = StoreFileRead::Kind::unreadable;
    result.error = std::strerror(error);
    return result;
  }
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    result.kind = StoreFileRead::Kind::notRegular;
    return result;
  }
  if (static_cast<std::uintmax_t>(info.st_size) > limit) {
    result.kind = StoreFileRead::Kind::tooLarge;
    return result;
  }
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      result.kind = StoreFileRead::Kind::unreadable;
      result.error = std::strerror(errno);
      result.bytes.clear();
      return result;
    }
    result.bytes.append(buffer, static_cast<std::size_t>(n));
    // Grown since it was asked: still too large to hold.
    if (result.bytes.size() > limit) {
      result.kind = StoreFileRead::Kind::tooLarge;
      result.bytes.clear();
      return result;
    }
  }
  result.kind = StoreFileRead::Kind::regular;
  return result;
}

void writeFileAtomically(const fs::path& file, const std::string& bytes) {
  const fs::path folder = file.parent_path();
  fs::create_directories(folder);
  struct stat existing {};
  const bool exists = ::lstat(file.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) {
    // A link, FIFO or folder in the file's place is the user's: never replaced.
    throw std::runtime_error(file.string() + " is not a regular file");
  }
  TempFile temp((folder / (temporaryPrefix(file.filename().string()) + "XXXXXX")).string());
  if (exists) temp.setMode(existing.st_mode & 07777);
  temp.writeAll(bytes);
  temp.renameOver(file);
  syncFolder(folder);
}

bool renameWithoutReplacing(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS) throwErrno("cannot rename " + from.string());
  // A file system without the flag: a hard link never replaces either.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  if (errno == EEXIST) return false;
  throwErrno("cannot rename " + from.string());
}

void removeLeftoverTemporaries(const fs::path& file) {
  const fs::path folder = file.parent_path();
  const std::string prefix = temporaryPrefix(file.filename().string());
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (!isTemporaryOf(name, prefix)) continue;
    const int fd = ::openat(::dirfd(dir.get()), name.c_str(),
                            O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    Fd held(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) continue;
    // A writer of another running instance holds its lock; a crashed one does not.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) continue;
    ::unlinkat(::dirfd(dir.get()), name.c_str(), 0);
  }
}

}  // namespace velmorane
