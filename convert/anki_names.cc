/*
 * Makes deck parts usable as file names, then tries shorter cuts with more "+"s until the folded
 * form is new to the folder.
 */
#include "convert/anki_names.h"

#include "fiche/case_fold.h"
#include "fiche/nfc.h"
#include "platform/free_name.h"
#include "platform/utf.h"

namespace quillane {

namespace {

std::string UsableText(std::string_view text) {
  std::string usable;
  for (const char c : ValidUtf8(text)) {
    // Comparing single bytes is enough: in UTF-8 neither "/" nor NUL occurs inside a longer
    // character.
    if (c == '/') {
      usable += "\xEF\xBC\x8F";  // U+FF0F
    } else if (c == '\0') {
      usable += '_';
    } else {
      usable += c;
    }
  }
  // As exported names are made visible: "_" before an empty or hidden name.
  return VisibleBase(usable);
}

std::u16string Folded(std::string_view name) { return FoldCase(ComposeNfc(Utf8ToUtf16(name))); }

}  // namespace

std::string FolderNames::Take(std::string_view text, std::string_view ending) {
  const std::string usable = UsableText(text);
  // The bound keeps the subtraction below from wrapping round.
  for (size_t pluses = 0; ending.size() + pluses < limit_; ++pluses) {
    std::string name(CutAtCharacter(usable, limit_ - ending.size() - pluses));
    if (name.empty()) return {};
    name.append(pluses, '+');
    name += ending;
    // Tests and takes in one step.
    if (taken_.insert(Folded(name)).second) return name;
  }
  return {};
}

}  // namespace quillane
