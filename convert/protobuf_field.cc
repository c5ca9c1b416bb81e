/*
 * Steps through a message field by field, decoding each key and skipping its payload, until the
 * wanted number or the end.
 */
#include "convert/protobuf_field.h"

#include "convert/anki_archive.h"

namespace quillane {

namespace {

uint64_t ReadVarint(std::string_view message, size_t& at) {
  uint64_t value = 0;
  // Low seven bits come first: AC 02 gives 44 + (2 << 7) = 300. A tenth byte that still continues
  // throws.
  for (unsigned shift = 0; shift < 64; shift += 7) {
    if (at == message.size()) break;
    const auto byte = static_cast<unsigned char>(message[at++]);
    value |= static_cast<uint64_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return value;
  }
  throw PackageFault("malformed protobuf message");
}

}  // namespace

std::optional<ProtobufField> FindProtobufField(std::string_view message, uint32_t number) {
  size_t at = 0;
  while (at < message.size()) {
    const uint64_t key = ReadVarint(message, at);
    ProtobufField field;
    field.wire_type = static_cast<uint32_t>(key & 7);
    uint64_t skip = 0;
    switch (field.wire_type) {
      case 0:
        field.varint = ReadVarint(message, at);
        break;
      case 1:
        skip = 8;
        break;
      case 2:
        skip = ReadVarint(message, at);
        break;
      case 5:
        skip = 4;
        break;
      default:
        throw PackageFault("malformed protobuf message");
    }
    // Compared with the bytes left, because at + skip could wrap for a huge length.
    if (skip > message.size() - at) throw PackageFault("malformed protobuf message");
    at += skip;
    // Tested after the bounds check, so a match whose payload is cut short throws.
    if ((key >> 3) == number) return field;
  }
  return std::nullopt;
}

}  // namespace quillane
