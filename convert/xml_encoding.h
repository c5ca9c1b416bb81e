// How the bytes of an XML document are to be read, by their own account: the
// byte order mark, else the first bytes, else the XML declaration.
#ifndef QUILLANE_CONVERT_XML_ENCODING_H_
#define QUILLANE_CONVERT_XML_ENCODING_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace quillane {

struct XmlEncoding {
  enum class Kind {
    kUtf8,     // UTF-8
    kUtf16LE,  // UTF-16, which expat reads itself
    kUtf16BE,
    kConverter,  // `converter`, an ICU converter name, to transcode to UTF-8
  };
  Kind kind = Kind::kUtf8;
  std::string converter;
  // EBCDIC: NL (U+0085 once decoded) ends lines, as LF does.
  bool nel_ends_lines = false;
  // The bytes of the byte order mark and of the XML declaration, which the
  // parser is never given: their encoding has been settled here.
  size_t skip = 0;
  // The line ends (CR LF, CR, LF) in the declaration: the parser's line 1 is
  // the file's line 1 + line_ends.
  size_t line_ends = 0;
  // Not empty when the declaration makes the document unreadable: white space
  // comes before it, it is not well-formed, it names an encoding that no
  // converter knows, or one that the first bytes cannot be in. The cause, in expat's manner of
  // words ("unknown encoding \"NAME\""). `kind` and `converter` then read the bytes in their family
  // (ISO-8859-1 for 8-bit bytes, ibm-037 for EBCDIC), enough to find the document's root.
  std::string failure;
};

// The encoding of `bytes`, a whole XML document:
// 1. A byte order mark decides, whatever the declaration says: UTF-8, UTF-16LE,
//    UTF-16BE, UTF-32LE, UTF-32BE.
// 2. Else the first bytes do (XML 1.0, Appendix F): a "<" as 00 00 00 3C or
//    3C 00 00 00 is UTF-32; a zero in the first two bytes UTF-16 (00 3C BE,
//    3C 00 LE); "<?xm" as 4C 6F A7 94 EBCDIC.
// 3. Else, and for EBCDIC, the declaration names it: any name or alias that ICU
//    has a converter for (windows-1251, Shift_JIS, IBM1047...), provided that
//    it writes XML's markup (letters, digits, white space and <>?/="'&;-._:)
//    with the same bytes as the first bytes' family: ASCII for 8-bit bytes,
//    EBCDIC for EBCDIC. So 8-bit bytes declared UTF-16, UTF-32, UCS-4, BOCU-1,
//    IMAP-mailbox-name or an EBCDIC page fail, as EBCDIC bytes declared UTF-8
//    do. Without a declaration or an encoding in it, UTF-8 (ibm-037 for
//    EBCDIC).
// The declaration is read strictly, as expat reads XML 1.0's XMLDecl: version,
// then perhaps encoding (a name starting with a letter), then perhaps
// standalone ("yes" or "no"), each quoted, of the characters [A-Za-z0-9._-]
// only, separated by white space, up to "?>". It runs from "<?xml" (followed
// by white space or "?") to the first "?>", or, when another "<" comes first
// (a "?" or a quote lost), up to that "<"; any other text there makes it not
// well-formed, in any encoding. White space before "<?xml" misplaces it. The
// first failure of these, in this order, is the cause: misplaced, not
// well-formed, unknown name, name that does not match. A name shown in a
// failure is cut after 200 characters, then "…".
XmlEncoding FindXmlEncoding(std::string_view bytes);

}  // namespace quillane

#endif  // QUILLANE_CONVERT_XML_ENCODING_H_
