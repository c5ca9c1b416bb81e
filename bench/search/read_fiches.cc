// The plain read that the search benchmark compares with: reads every file of a
// NUL-separated list (as `find -print0` writes it) to its end, and nothing else.
//   read_fiches LIST
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: read_fiches LIST\n", stderr);
    return 2;
  }
  std::ifstream list(argv[1], std::ios::binary);
  const std::string names((std::istreambuf_iterator<char>(list)), {});
  std::vector<char> buffer(size_t{1} << 20);
  unsigned long long total = 0;
  for (size_t start = 0; start < names.size();) {
    const size_t end = names.find('\0', start);
    const std::string path = names.substr(start, end - start);
    start = end == std::string::npos ? names.size() : end + 1;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    for (ssize_t n; (n = read(fd, buffer.data(), buffer.size())) > 0;) total += n;
    close(fd);
  }
  return total == 0 ? 1 : 0;
}
