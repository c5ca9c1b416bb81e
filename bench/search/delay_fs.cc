// A read-only FUSE passthrough that waits a chosen time in each lookup, open,
// opendir and readdir: a tree as a school's file server shows it to a
// classroom, for timing the search where waiting, not the CPU, decides.
//   delay_fs SOURCE MOUNTPOINT MICROSECONDS [FUSE OPTIONS...]
#define FUSE_USE_VERSION 31
#include <dirent.h>
#include <fcntl.h>
#include <fuse3/fuse.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string source;
std::chrono::microseconds delay{0};

void Wait() {
  if (delay.count() > 0) std::this_thread::sleep_for(delay);
}

std::string Real(const char* path) { return source + path; }

void* Init(fuse_conn_info*, fuse_config* config) {
  // Every lookup reaches this file system, as it would a share whose
  // attributes change under it; file contents stay in the page cache.
  config->entry_timeout = 0;
  config->attr_timeout = 0;
  config->negative_timeout = 0;
  config->kernel_cache = 1;
  config->use_ino = 1;
  return nullptr;
}

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
  Wait();
  return lstat(Real(path).c_str(), st) == 0 ? 0 : -errno;
}

int ReadLink(const char* path, char* buffer, size_t size) {
  const ssize_t length = readlink(Real(path).c_str(), buffer, size - 1);
  if (length < 0) return -errno;
  buffer[length] = '\0';
  return 0;
}

int OpenDir(const char* path, fuse_file_info* info) {
  Wait();
  DIR* folder = opendir(Real(path).c_str());
  if (!folder) return -errno;
  info->fh = reinterpret_cast<uint64_t>(folder);
  return 0;
}

int ReadDir(const char*, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info* info,
            fuse_readdir_flags) {
  Wait();
  DIR* folder = reinterpret_cast<DIR*>(info->fh);
  rewinddir(folder);
  errno = 0;
  while (dirent* entry = readdir(folder)) {
    struct stat st = {};
    st.st_ino = entry->d_ino;
    st.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
    if (fill(buffer, entry->d_name, &st, 0, static_cast<fuse_fill_dir_flags>(0)) != 0) break;
  }
  return -errno;
}

int ReleaseDir(const char*, fuse_file_info* info) {
  closedir(reinterpret_cast<DIR*>(info->fh));
  return 0;
}

int Open(const char* path, fuse_file_info* info) {
  Wait();
  if ((info->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
  const int file = open(Real(path).c_str(), info->flags);
  if (file < 0) return -errno;
  info->fh = static_cast<uint64_t>(file);
  return 0;
}

int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* info) {
  const ssize_t got = pread(static_cast<int>(info->fh), buffer, size, offset);
  return got < 0 ? -errno : static_cast<int>(got);
}

int Release(const char*, fuse_file_info* info) {
  close(static_cast<int>(info->fh));
  return 0;
}

int StatFs(const char* path, struct statvfs* st) {
  return statvfs(Real(path).c_str(), st) == 0 ? 0 : -errno;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s SOURCE MOUNTPOINT MICROSECONDS [FUSE OPTIONS...]\n", argv[0]);
    return 2;
  }
  char* real = realpath(argv[1], nullptr);
  if (!real) {
    std::perror(argv[1]);
    return 2;
  }
  source = real;
  std::free(real);
  delay = std::chrono::microseconds(std::strtoll(argv[3], nullptr, 10));

  fuse_operations operations = {};
  operations.init = Init;
  operations.getattr = GetAttr;
  operations.readlink = ReadLink;
  operations.opendir = OpenDir;
  operations.readdir = ReadDir;
  operations.releasedir = ReleaseDir;
  operations.open = Open;
  operations.read = Read;
  operations.release = Release;
  operations.statfs = StatFs;

  std::vector<char*> arguments = {argv[0], argv[2], const_cast<char*>("-o"),
                                  const_cast<char*>("ro,fsname=delay_fs")};
  for (int i = 4; i < argc; ++i) arguments.push_back(argv[i]);
  return fuse_main(static_cast<int>(arguments.size()), arguments.data(), &operations, nullptr);
}
