#include "convert/accent_table.h"

#include <algorithm>
#include <array>
#include <bit>

namespace quillane {

const std::vector<AccentRow>& AccentRows() {
  // The searched text is the letter's UTF-8 bytes read as windows-1252; U+008D
  // stands for the byte 8D, which has no letter there.
  static const std::vector<AccentRow> rows = {
      {u"\u00C3\u00B4", u"\u00F4"},  // ô
      {u"\u00C3\u00A9", u"\u00E9"},  // é
      {u"\u00C3\u00A8", u"\u00E8"},  // è
      {u"\u00C3\u00BB", u"\u00FB"},  // û
      {u"\u00C3\u00A2", u"\u00E2"},  // â
      {u"\u00C3\u00AA", u"\u00EA"},  // ê
      {u"\u00C3\u00AE", u"\u00EE"},  // î
      {u"\u00C5\u201C", u"oe"},      // œ
      {u"\u00C3\u00A0", u"\u00E0"},  // à
      {u"\u00C3\u00B9", u"\u00F9"},  // ù
      {u"\u00C3\u00BC", u"\u00FC"},  // ü
      {u"\u00C3\u0178", u"\u00DF"},  // ß
      {u"\u00C3\u00B6", u"\u00F6"},  // ö
      {u"\u00C3\u00A4", u"\u00E4"},  // ä
      {u"\u00C3\u00AD", u"\u00ED"},  // í
      {u"\u00C3\u00A1", u"\u00E1"},  // á
      {u"\u00C3\u00B3", u"\u00F3"},  // ó
      {u"\u00C3\u00B1", u"\u00F1"},  // ñ
      {u"\u00C3\u00BA", u"\u00FA"},  // ú
      {u"\u00C3\u2013", u"\u00D6"},  // Ö
      {u"\u00C3\u201E", u"\u00C4"},  // Ä
      {u"\u00C3\u0153", u"\u00DC"},  // Ü
      {u"\u00C3\u00A7", u"\u00E7"},  // ç
      {u"\u00C3\u00BD", u"\u00FD"},  // ý
      {u"\u00C5\u00BE", u"\u017E"},  // ž
      {u"\u00C5\u2122", u"\\v r"},   // ř
      {u"\u00C4\u203A", u"\\v e"},   // ě
      {u"\u00C5\u00A1", u"\u0161"},  // š
      {u"\u00C5\u00AF", u"\\o u"},   // ů
      {u"\u00C4\u008D", u"\\v c"},   // č
      {u"\u00C4\u0152", u"\\v C"},   // Č
  };
  return rows;
}

AccentTable AccentTable::For(const CodePage& code_page) {
  std::vector<std::string> remplac;
  std::vector<std::string> recherc;
  for (const AccentRow& row : AccentRows()) {
    std::string searched = code_page.ToAnsi(row.searched);
    std::string replacement = code_page.ToAnsi(row.replacement);
    // A substitute would make the row match, or write, other letters.
    if (code_page.FromAnsi(searched) != row.searched ||
        code_page.FromAnsi(replacement) != row.replacement) {
      continue;
    }
    recherc.push_back(std::move(searched));
    remplac.push_back(std::move(replacement));
  }
  return AccentTable(std::move(remplac), std::move(recherc));
}

// The chain of stages at work on one stretch of text. Each stage holds at most
// its first byte (a bit of `holding`); Feed hands a byte to the stages from
// `from` on, depth first, so that every stage sees its bytes in order.
class AccentTable::Chain {
 public:
  Chain(const AccentTable& table, std::string& out) : table_(table), out_(out) {}

  bool empty() const { return holding_ == 0; }

  void Feed(unsigned char byte, size_t from) {
    const std::vector<Stage>& stages = table_.stages_;
    for (;;) {
      const uint64_t later = from < stages.size() ? ~uint64_t{0} << from : 0;
      const uint64_t concerned = (holding_ | table_.first_of_[byte]) & later;
      if (concerned == 0) {
        out_.push_back(static_cast<char>(byte));
        return;
      }
      const size_t i = static_cast<size_t>(std::countr_zero(concerned));
      const uint64_t bit = uint64_t{1} << i;
      if ((holding_ & bit) == 0) {  // the byte begins this stage's text
        holding_ |= bit;
        return;
      }
      holding_ &= ~bit;
      if (byte == stages[i].second) {
        for (char c : table_.remplac_[stages[i].row]) Feed(static_cast<unsigned char>(c), i + 1);
        return;
      }
      // No match: the held byte goes on, and this byte is looked at again here.
      Feed(stages[i].first, i + 1);
      from = i;
    }
  }

  // The end of the text: what the stages hold goes on, earliest stage first.
  void Finish() {
    while (holding_ != 0) {
      const size_t i = static_cast<size_t>(std::countr_zero(holding_));
      holding_ &= holding_ - 1;
      Feed(table_.stages_[i].first, i + 1);
    }
  }

 private:
  const AccentTable& table_;
  std::string& out_;
  uint64_t holding_ = 0;
};

AccentTable::AccentTable(std::vector<std::string> remplac, std::vector<std::string> recherc)
    : remplac_(std::move(remplac)), recherc_(std::move(recherc)) {
  pairs_at_.fill(-1);
  const size_t rows = std::min(remplac_.size(), recherc_.size());
  for (size_t i = 0; i < rows; ++i) {
    if (!recherc_[i].empty()) starts_[static_cast<unsigned char>(recherc_[i][0])] = true;
  }
  for (size_t i = 0; i < rows; ++i) {
    const std::string& searched = recherc_[i];
    if (searched.empty()) continue;
    if (searched.size() != 2 || stages_.size() == 63) {
      stages_.clear();  // RechercherRemplacer does the work
      return;
    }
    first_of_[static_cast<unsigned char>(searched[0])] |= uint64_t{1} << stages_.size();
    stages_.push_back(
        {static_cast<unsigned char>(searched[0]), static_cast<unsigned char>(searched[1]), i});
  }
  std::string out;
  for (int lead = 0; lead < 256; ++lead) {
    if (!starts_[lead]) continue;
    pairs_at_[lead] = static_cast<int16_t>(pairs_.size() / 256);
    for (int next = 0; next < 256; ++next) {
      out.clear();
      Chain chain(*this, out);
      chain.Feed(static_cast<unsigned char>(lead), 0);
      chain.Feed(static_cast<unsigned char>(next), 0);
      Pair& pair = pairs_.emplace_back();
      if (!chain.empty() || out.size() > sizeof(pair.bytes)) continue;
      pair.known = true;
      pair.size = static_cast<uint8_t>(out.size());
      std::copy(out.begin(), out.end(), pair.bytes);
    }
  }
}

void AccentTable::Repair(std::string_view entry_text, std::string& out) const {
  out.clear();
  if (stages_.empty()) {
    out = RechercherRemplacer(entry_text, remplac_, recherc_);
    return;
  }
  const size_t n = entry_text.size();
  size_t i = 0;
  while (i < n) {
    size_t plain = i;
    while (plain < n && !starts_[static_cast<unsigned char>(entry_text[plain])]) ++plain;
    out.append(entry_text, i, plain - i);
    i = plain;
    if (i == n) break;
    const unsigned char lead = static_cast<unsigned char>(entry_text[i]);
    if (i + 1 < n) {
      const Pair& pair =
          pairs_[pairs_at_[lead] * 256 + static_cast<unsigned char>(entry_text[i + 1])];
      if (pair.known) {
        out.append(pair.bytes, pair.size);
        i += 2;
        continue;
      }
    }
    // Held bytes in the chain: byte by byte until it is empty again.
    Chain chain(*this, out);
    do {
      chain.Feed(static_cast<unsigned char>(entry_text[i++]), 0);
    } while (!chain.empty() && i < n);
    chain.Finish();
  }
}

std::string RechercherRemplacer(std::string_view entry_text,
                                const std::vector<std::string>& Remplac,
                                const std::vector<std::string>& Recherc) {
  const size_t rows = std::min(Remplac.size(), Recherc.size());
  // Most entry texts hold no byte that starts a row: they come back at once.
  std::array<bool, 256> starts{};
  for (size_t i = 0; i < rows; ++i) {
    if (!Recherc[i].empty()) starts[static_cast<unsigned char>(Recherc[i][0])] = true;
  }
  if (std::none_of(entry_text.begin(), entry_text.end(),
                   [&](char c) { return starts[static_cast<unsigned char>(c)]; })) {
    return std::string(entry_text);
  }

  std::string text(entry_text);
  std::string replaced;
  for (size_t i = 0; i < rows; ++i) {
    const std::string& searched = Recherc[i];
    if (searched.empty()) continue;
    size_t at = text.find(searched);
    if (at == std::string::npos) continue;
    replaced.clear();
    size_t from = 0;
    do {
      replaced.append(text, from, at - from);
      replaced += Remplac[i];
      from = at + searched.size();
      at = text.find(searched, from);
    } while (at != std::string::npos);
    replaced.append(text, from);
    text.swap(replaced);
  }
  return text;
}

}  // namespace quillane
