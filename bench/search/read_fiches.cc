// The plain read that the search benchmark compares with: reads every file of a
// NUL-separated list (as `find -print0` writes it) to its end, and nothing else,
// on THREADS threads (default 1), each taking every THREADS-th file of the list.
//   read_fiches LIST [THREADS]
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  const int threads = argc == 3 ? std::atoi(argv[2]) : 1;
  if (argc < 2 || argc > 3 || threads < 1) {
    std::fputs("usage: read_fiches LIST [THREADS]\n", stderr);
    return 2;
  }
  std::ifstream list(argv[1], std::ios::binary);
  const std::string names((std::istreambuf_iterator<char>(list)), {});
  std::vector<std::string> paths;
  for (size_t start = 0; start < names.size();) {
    const size_t end = names.find('\0', start);
    paths.push_back(names.substr(start, end - start));
    start = end == std::string::npos ? names.size() : end + 1;
  }
  std::atomic<unsigned long long> total{0};
  auto read_share = [&](int first) {
    std::vector<char> buffer(size_t{1} << 20);
    unsigned long long bytes = 0;
    for (size_t i = first; i < paths.size(); i += threads) {
      const int fd = open(paths[i].c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      for (ssize_t n; (n = read(fd, buffer.data(), buffer.size())) > 0;) bytes += n;
      close(fd);
    }
    total += bytes;
  };
  std::vector<std::thread> others;
  for (int t = 1; t < threads; ++t) others.emplace_back(read_share, t);
  read_share(0);
  for (std::thread& other : others) other.join();
  return total == 0 ? 1 : 0;
}
