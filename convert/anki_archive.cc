/*
 * Finds and inflates zip members with libzip and zstd frames with libzstd. Both readers ask `fits`
 * about kInflatedMemoryFactor times a size, not the bare size, and reject output that passes a
 * declared size. Bad data ends in a PackageFault, after the library objects involved are released
 * or while their owners release them.
 */
#include "convert/anki_archive.h"

#include <zip.h>
#include <zstd.h>

#include <algorithm>

namespace quillane {

namespace {

std::string ZipErrorText(zip_error_t* error) {
  // The text belongs to `error`, so it is copied before zip_error_fini releases it.
  std::string text = zip_error_strerror(error);
  zip_error_fini(error);
  return text;
}

}  // namespace

struct ZipArchive::Handle {
  zip_t* archive = nullptr;
  ~Handle() {
    if (archive) zip_discard(archive);  // read only: nothing to write back
  }
};

ZipArchive::ZipArchive(std::string_view bytes) : handle_(std::make_unique<Handle>()) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 keeps libzip from freeing the buffer: the source only points into `bytes`.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) throw PackageFault("zip archive: " + ZipErrorText(&error));
  handle_->archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (handle_->archive == nullptr) {
    // A failed open leaves the source with the caller; after a successful one the archive owns it
    // and zip_discard releases it.
    zip_source_free(source);
    throw PackageFault("zip archive: " + ZipErrorText(&error));
  }
  zip_error_fini(&error);
}

ZipArchive::~ZipArchive() = default;

bool ZipArchive::Has(const std::string& name) const {
  return zip_name_locate(handle_->archive, name.c_str(), ZIP_FL_ENC_RAW) >= 0;
}

std::string ZipArchive::Read(const std::string& name, const MemoryFitsFn& fits) const {
  const zip_int64_t index = zip_name_locate(handle_->archive, name.c_str(), ZIP_FL_ENC_RAW);
  if (index < 0) throw PackageFault("no member " + name);
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(handle_->archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
    throw PackageFault(name + ": no size");
  }
  // A member of 1000 bytes asks for 3000. The bound keeps both this product and the `size + 1`
  // below from wrapping around.
  if (stat.size > (UINT64_MAX / kInflatedMemoryFactor) - 1 ||
      !fits(stat.size * kInflatedMemoryFactor)) {
    throw PackageFault(name + ": too large for the memory left");
  }
  zip_file_t* file = zip_fopen_index(handle_->archive, index, 0);
  if (file == nullptr) throw PackageFault(name + ": " + zip_strerror(handle_->archive));
  // One byte more than declared: a member that fills it inflates past its size.
  std::string bytes(stat.size + 1, '\0');
  uint64_t done = 0;
  bool failed = false;
  while (done < bytes.size()) {
    const zip_int64_t n = zip_fread(file, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      failed = true;
      break;
    }
    if (n == 0) break;
    done += static_cast<uint64_t>(n);
  }
  // The message belongs to `file`, so it is copied before the close.
  const std::string file_error = failed ? zip_file_strerror(file) : "";
  zip_fclose(file);
  if (failed) throw PackageFault(name + ": " + file_error);
  // With 10 bytes declared the buffer holds 11: 11 read means too long, 9 too short, and only 10
  // passes.
  if (done != stat.size) {
    throw PackageFault(name + (done > stat.size ? ": inflates past its declared size"
                                                : ": shorter than its declared size"));
  }
  bytes.resize(done);
  return bytes;
}

std::string InflateZstd(std::string_view compressed, const MemoryFitsFn& fits) {
  const unsigned long long declared =
      ZSTD_getFrameContentSize(compressed.data(), compressed.size());
  if (declared == ZSTD_CONTENTSIZE_ERROR) throw PackageFault("not a zstd frame");
  const bool has_size = declared != ZSTD_CONTENTSIZE_UNKNOWN;
  const auto check_room = [&](uint64_t size) {
    if (size > UINT64_MAX / kInflatedMemoryFactor || !fits(size * kInflatedMemoryFactor)) {
      throw PackageFault("zstd frame: too large for the memory left");
    }
  };
  if (has_size) check_room(declared);

  const std::unique_ptr<ZSTD_DCtx, size_t (*)(ZSTD_DCtx*)> context(ZSTD_createDCtx(),
                                                                   ZSTD_freeDCtx);
  if (!context) throw std::bad_alloc();
  std::string out;
  // The first buffer follows the input, so a large declared size alone reserves little: 100
  // compressed bytes start with at most 66337, or with 65536 when no size is declared.
  out.resize(has_size ? std::min<uint64_t>(declared, compressed.size() * 8 + 65536) + 1
                      : std::max<size_t>(compressed.size() * 4, 65536));
  check_room(out.size());
  ZSTD_inBuffer in = {compressed.data(), compressed.size(), 0};
  size_t produced = 0;
  size_t last = 1;  // 0 once a frame is complete
  // Input used up is not enough: a frame may still hold output back, which `last` tells by staying
  // above 0.
  while (in.pos < in.size || last != 0) {
    if (produced == out.size()) {
      const size_t grown = out.size() * 2;
      check_room(grown);
      out.resize(grown);
    }
    ZSTD_outBuffer buffer = {out.data(), out.size(), produced};
    const size_t before_in = in.pos;
    last = ZSTD_decompressStream(context.get(), &buffer, &in);
    if (ZSTD_isError(last))
      throw PackageFault(std::string("zstd frame: ") + ZSTD_getErrorName(last));
    produced = buffer.pos;
    if (has_size && produced > declared)
      throw PackageFault("zstd frame: inflates past its declared size");
    // No input is left, none was taken and the output had room, yet the frame wants more. With a
    // full buffer the next turn grows it instead.
    if (last != 0 && in.pos == in.size && in.pos == before_in && produced < out.size()) {
      throw PackageFault("zstd frame: cut short");
    }
  }
  out.resize(produced);
  return out;
}

}  // namespace quillane
