#include "lib/store_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace velmorane {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void throwErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// Closes and removes the temporary file unless the rename took it.
class TempFile {
 public:
  explicit TempFile(std::string path) : path_(std::move(path)) {
    fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
    if (fd_ < 0) throwErrno("cannot create a temporary file in " + path_);
  }
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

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
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throwErrno("cannot close " + path_);
  }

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

void writeFileAtomically(const fs::path& file, const std::string& bytes) {
  const fs::path folder = file.parent_path();
  fs::create_directories(folder);
  TempFile temp((folder / ("." + file.filename().string() + ".XXXXXX")).string());
  temp.writeAll(bytes);
  temp.renameOver(file);
  syncFolder(folder);
}

}  // namespace velmorane
