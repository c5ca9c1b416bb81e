// The text that a result line shows: each part of it after To ANSI (of the text
// composed to NFC) and From ANSI, made once per distinct part.
#ifndef QUILLANE_SEARCH_SHOWN_TEXT_H_
#define QUILLANE_SEARCH_SHOWN_TEXT_H_

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "fiche/code_page.h"
#include "fiche/nfc.h"
#include "search/raw_results.h"

namespace quillane {

// The shown form of texts, From ANSI of To ANSI (which composes them to NFC). Most texts come back
// unchanged and are shown as they are. The round trip of a result line is that of each of its
// parts: no part can end inside a character of the code page.
class ShownText {
 public:
  explicit ShownText(const CodePage& code_page)
      : code_page_(code_page), unit_kept_(0x10000, kUnknown) {}

  // The shown form of `text`: `text` itself, or a copy kept in `changed`, whose
  // elements never move.
  std::u16string_view Of(std::u16string_view text, std::deque<std::u16string>& changed) {
    return Kept(text) ? text : changed.emplace_back(back_);
  }
  // True when `line` and `partner` are their own shown forms; otherwise leaves
  // those forms in shown_line() and shown_partner().
  bool PairKept(std::u16string_view line, std::u16string_view partner) {
    const bool line_kept = Kept(line);
    std::swap(back_, line_back_);
    const bool partner_kept = Kept(partner);
    if (line_kept && partner_kept) return true;
    if (line_kept) line_back_ = line;
    if (partner_kept) back_ = partner;
    return false;
  }
  std::u16string_view shown_line() const { return line_back_; }
  std::u16string_view shown_partner() const { return back_; }

 private:
  enum : uint8_t { kUnknown, kKept, kChanged };

  // True when `text` is its own shown form; otherwise leaves that form in back_.
  // To ANSI takes a text in NFC character by character and each character's
  // bytes read back alone, so a text whose units each come back alone, and
  // compose with nothing before them, comes back whole: most texts need no
  // conversion.
  bool Kept(std::u16string_view text) {
    bool known_kept = true;
    for (char16_t unit : text) {
      uint8_t& kept = unit_kept_[unit];
      if (kept == kUnknown) {
        // A surrogate is never kept (a pair is one character, shown as "?"),
        // nor a unit that may compose with the one before it.
        kept = IsNfcStarter(unit) && RoundTrip({&unit, 1}) ? kKept : kChanged;
      }
      if (kept == kChanged) {
        known_kept = false;
        break;
      }
    }
    return known_kept || RoundTrip(text);
  }
  // Leaves the shown form of `text` in back_; true when it is `text` itself.
  bool RoundTrip(std::u16string_view text) {
    code_page_.ToAnsi(text, ansi_);
    code_page_.FromAnsi(ansi_, back_);
    return back_ == text;
  }

  const CodePage& code_page_;
  std::vector<uint8_t> unit_kept_;  // by UTF-16 unit: whether it comes back alone
  std::string ansi_;
  std::u16string back_;
  std::u16string line_back_;
};

// What every shown result line takes from outside its own matching line and
// partner: the shown separators, and the shown title and path of each fiche.
struct SharedParts {
  ResultLine::Separators separators;
  std::vector<std::array<std::u16string_view, 2>> fiches;  // title, path
  std::deque<std::u16string> changed;

  SharedParts(const SharedParts&) = delete;  // its views point into `changed`
  SharedParts& operator=(const SharedParts&) = delete;
  SharedParts(const RawResults& raw, const CodePage& code_page) {
    ShownText shown(code_page);
    for (size_t i = 0; i < separators.size(); ++i) {
      separators[i] = shown.Of(ResultLine::kSeparators[i], changed);
    }
    fiches.reserve(raw.fiches.size());
    for (const RawResults::Fiche& fiche : raw.fiches) {
      fiches.push_back({shown.Of(fiche.title, changed), shown.Of(fiche.shown_path, changed)});
    }
  }
};

}  // namespace quillane

#endif  // QUILLANE_SEARCH_SHOWN_TEXT_H_
