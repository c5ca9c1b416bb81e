// Unicode's own rules for texts compared as names, apart from any locale:
// case folding and white space.
#ifndef QUILLANE_FICHE_CASE_FOLD_H_
#define QUILLANE_FICHE_CASE_FOLD_H_

#include <string>
#include <string_view>

namespace quillane {

// `text` case-folded by Unicode's full folding (CaseFolding.txt, statuses C and
// F; never the Turkic T): two texts that differ only in letter case fold to the
// same text. The length may change ("Straße" and "STRASSE" both give
// "strasse"). The fold of a concatenation is the concatenation of the folds.
// Lone surrogates stay as they are.
std::u16string FoldCase(std::u16string_view text);

// True for the characters of Unicode's White_Space property (blank, tab, line
// ends, no-break space, the em space, the ideographic space...), all of them
// below U+10000.
bool IsWhiteSpace(char16_t unit);

}  // namespace quillane

#endif  // QUILLANE_FICHE_CASE_FOLD_H_
