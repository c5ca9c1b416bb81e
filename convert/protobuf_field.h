// The one thing read from Anki's protobuf messages: whether a field is there,
// and a varint field's value. No protobuf library: the wire format is small.
#ifndef QUILLANE_CONVERT_PROTOBUF_FIELD_H_
#define QUILLANE_CONVERT_PROTOBUF_FIELD_H_

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillane {

struct ProtobufField {
  uint32_t wire_type = 0;  // 0 varint, 1 eight bytes, 2 length-delimited, 5 four bytes
  uint64_t varint = 0;     // the value, for wire type 0
};

// The first field `number` of the serialized message `message`; nothing when
// it is absent. Throws PackageFault when the message is malformed before it.
std::optional<ProtobufField> FindProtobufField(std::string_view message, uint32_t number);

}  // namespace quillane

#endif  // QUILLANE_CONVERT_PROTOBUF_FIELD_H_
