// The two containers of an Anki package: its zip archive and the zstd frame
// of a current collection. Both inflate only as far as memory allows.
#ifndef QUILLANE_CONVERT_ANKI_ARCHIVE_H_
#define QUILLANE_CONVERT_ANKI_ARCHIVE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillane {

// What is wrong with a package, in a few words ("truncated zip archive"); the
// package reader names the file around it.
class PackageFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Tells whether that many more bytes fit in memory (FileSystem::MemoryFits).
using MemoryFitsFn = std::function<bool(uint64_t bytes)>;

// What an inflated text may take: it is kept while it is used by at most this
// many times its size (the rule by which whole files are read).
inline constexpr unsigned kInflatedMemoryFactor = 3;

// A zip archive held in memory (the bytes must outlive it). Members are only
// ever found by their exact name; no name from the archive is used for
// anything else.
class ZipArchive {
 public:
  // Throws PackageFault when the bytes are not a whole zip archive.
  explicit ZipArchive(std::string_view bytes);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  bool Has(const std::string& name) const;
  // The member's inflated bytes. Throws PackageFault when it is missing, when
  // kInflatedMemoryFactor times its declared size does not fit (`fits`), when
  // it inflates to more or less than that size, or when it is damaged.
  std::string Read(const std::string& name, const MemoryFitsFn& fits) const;

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
};

// The bytes that the zstd frames of `compressed` inflate to, decoded as a
// stream (a frame need not declare its size). Throws PackageFault when they
// are damaged or cut short, when a frame inflates past the size it declares,
// or when kInflatedMemoryFactor times the bytes inflated so far stops fitting.
std::string InflateZstd(std::string_view compressed, const MemoryFitsFn& fits);

}  // namespace quillane

#endif  // QUILLANE_CONVERT_ANKI_ARCHIVE_H_
