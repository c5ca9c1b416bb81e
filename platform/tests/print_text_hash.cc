// Prints the keyed hash of its argument, in hexadecimal: run twice, it shows
// whether two processes hash under two keys.
#include <cinttypes>
#include <cstdio>

#include "platform/keyed_hash.h"
#include "platform/utf.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::printf("%016" PRIx64 "\n", quillane::HashText(quillane::Utf8ToUtf16(argv[1])));
  return 0;
}
