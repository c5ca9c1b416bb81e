// The ANSI code page: 8-bit text of folder names, compared and sorted texts, and
// the entry texts that the converter cuts out.
#ifndef QUILLANE_FICHE_CODE_PAGE_H_
#define QUILLANE_FICHE_CODE_PAGE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quillane {

// What an ICU converter name stands for, as an ANSI code page.
enum class CodePageKind {
  kAnsi,     // an ANSI code page: see CodePage::Classify
  kUnknown,  // ICU knows no converter of that name (or the name is empty)
  kNotAnsi,  // a converter, but not an ANSI code page (UTF-8, EBCDIC, ISO-2022-JP, ...)
};

// One code page, single-byte ("windows-1252") or double-byte ("windows-932"),
// turned into lookup tables when opened; no conversion calls ICU afterwards.
// Copies are cheap and share the tables; all methods are const and thread-safe.
class CodePage {
 public:
  // Opens the code page of an ICU converter name. Its upper case is the same
  // whatever the user's language: see UpperCase.
  // Throws Error unless Classify(name) is kAnsi.
  static CodePage Open(std::string_view name);

  // kAnsi when ICU's converter `name` is an ANSI code page: its type is single-,
  // double- or multi-byte table (SBCS, LATIN_1, DBCS, MBCS), its longest
  // character takes at most 2 bytes, and the bytes 20-7E, 09, 0A and 0D each
  // decode to the character of the same value. So windows-125x, ISO-8859-x,
  // windows-932/936/949/950 and EUC-KR are taken; UTF-8/16/32, UTF-7, US-ASCII,
  // EBCDIC pages, EUC-JP, GB18030 and ISO-2022-JP are not. Other bytes may decode
  // to anything (windows-932 maps a few control bytes elsewhere).
  static CodePageKind Classify(std::string_view name);

  static const CodePage& Windows1252();

  const std::string& name() const;
  bool IsDoubleByte() const;
  // True when `byte` starts a two-byte character (never in a single-byte page).
  bool IsLeadByte(unsigned char byte) const;

  // To ANSI of the text composed to NFC (fiche/nfc.h), so that e + U+0301 is
  // the letter é. A character the code page has becomes its byte(s); one it
  // lacks becomes the base letter of its canonical decomposition when the code
  // page has that letter, else "?". A surrogate pair is one character and gives
  // one "?", as does a lone surrogate. Never fails (but for memory). Text
  // already in NFC costs one quick check at most, and none when all its units
  // are below U+0300.
  std::string ToAnsi(std::u16string_view text) const;
  void ToAnsi(std::u16string_view text, std::string& out) const;  // replaces `out`

  // From ANSI: every byte, or byte pair, becomes its character. In a single-byte
  // page a byte without a character becomes U+0080..U+00FF of the same value, so
  // every byte survives a round trip. A cut or unknown pair becomes U+FFFD.
  std::u16string FromAnsi(std::string_view ansi) const;
  void FromAnsi(std::string_view ansi, std::u16string& out) const;  // replaces `out`
  // The same into `out`, which has room for ansi.size() units; returns the
  // number of units written.
  size_t FromAnsi(std::string_view ansi, char16_t* out) const;
  // FromAnsi's characters as UTF-8, appended to `out`; the text's UTF-16 form is
  // never held whole, so a long text costs only its UTF-8 form.
  void AppendUtf8FromAnsi(std::string_view ansi, std::string& out) const;

  // ANSI upper case, in place: each character upper-cased by Unicode's
  // language-neutral mapping (ICU's root rules: i -> I under every locale,
  // Turkish and Azerbaijani included; in windows-1254 dotless i -> I and I with
  // dot stays) when the upper-case letter is in the code page with the same
  // length; otherwise it stays. The length never changes.
  void UpperCase(std::string& ansi) const;

  // ToAnsi followed by UpperCase, in one pass for single-byte pages.
  void ToAnsiUpper(std::u16string_view text, std::string& out) const;  // replaces `out`
  std::string ToAnsiUpper(std::u16string_view text) const;

  // Set above the byte in SingleByteUpperTable for a unit that is not one
  // character of the text as To ANSI takes it: a surrogate, or a unit that the
  // composition to NFC may join to another or change.
  static constexpr uint16_t kNotOneCharacter = 0x100;

  // For single-byte pages: for every UTF-16 unit, its upper-case ANSI byte
  // (surrogate units giving "?"), with kNotOneCharacter above it where that
  // applies; null for double-byte pages. A hot loop may read it directly: text
  // without a unit marked kNotOneCharacter converts unit by unit.
  const uint16_t* SingleByteUpperTable() const;

  struct Tables;

 private:
  explicit CodePage(std::shared_ptr<const Tables> tables) : tables_(std::move(tables)) {}
  // ToAnsi of `text` as it stands; true when it holds a unit that may compose.
  bool ToAnsiAsItIs(std::u16string_view text, std::string& out) const;
  std::shared_ptr<const Tables> tables_;
};

}  // namespace quillane

#endif  // QUILLANE_FICHE_CODE_PAGE_H_
