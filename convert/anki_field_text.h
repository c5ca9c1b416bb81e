// The plain text of an Anki note field, which holds HTML.
#ifndef QUILLANE_CONVERT_ANKI_FIELD_TEXT_H_
#define QUILLANE_CONVERT_ANKI_FIELD_TEXT_H_

#include <string>
#include <string_view>

namespace quillane {

// The text that `html` (a field as Anki stores it) shows, as one fiche line:
//  - read by libxml2's HTML parser (never by patterns): tags dropped, entities
//    decoded (&nbsp; is U+00A0), the content of <script> and <style> dropped,
//    images and other empty elements giving nothing;
//  - <br> and the start and end of each block element (p, div, li, tr, h1...)
//    one space; sound references "[sound:...]" dropped;
//  - each cloze marker "{{c1::answer}}" or "{{c1::answer::hint}}" replaced by
//    its answer, nested ones from the inside out;
//  - each run of white space (CR, LF, U+2028, U+2029, tabs, blanks) one blank,
//    none at either end, so that no line end is left;
//  - ill-formed UTF-8 and NUL as U+FFFD; composed to NFC.
std::u16string AnkiFieldText(std::string_view html);

}  // namespace quillane

#endif  // QUILLANE_CONVERT_ANKI_FIELD_TEXT_H_
