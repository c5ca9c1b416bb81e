// What screen readers see of a LineMemo: a read-only, multi-line text with the
// text interface (text by offsets, caret, selection, character places), which
// reads only the lines it is asked for.
#ifndef QUILLANE_DESKTOP_LINE_MEMO_ACCESSIBLE_H_
#define QUILLANE_DESKTOP_LINE_MEMO_ACCESSIBLE_H_

namespace quillane {

// Makes every LineMemo accessible through that interface; idempotent.
void InstallLineMemoAccessibility();

}  // namespace quillane

#endif  // QUILLANE_DESKTOP_LINE_MEMO_ACCESSIBLE_H_
