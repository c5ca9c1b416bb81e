// Any bytes as an Anki collection database give decks of notes or a
// PackageFault, never a crash, a hang or memory beyond the fuzzer's limit.
#include <cstdint>
#include <string>

#include "convert/anki_archive.h"
#include "convert/anki_collection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string database(reinterpret_cast<const char*>(data), size);
  try {
    quillane::ReadAnkiCollection(database);
  } catch (const quillane::PackageFault&) {
  }
  return 0;
}
