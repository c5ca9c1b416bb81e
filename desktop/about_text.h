// The about text that both windows show in a memo.
#ifndef QUILLANE_DESKTOP_ABOUT_TEXT_H_
#define QUILLANE_DESKTOP_ABOUT_TEXT_H_

#include <QString>

namespace quillane {

// The about text, in French, in short lines: the banner of the product family
// "Quillane Zephyl" with its version (QUILLANE_VERSION) and date; the program
// line, `program` ("Lexifind") with the same version and date, then ": " and
// `description`; a line inviting remarks, with the contact address; then the
// repository's LICENSE: the rights notice, the three redistribution conditions
// and the disclaimer of warranty in capitals.
QString AboutText(const QString& program, const QString& description);

}  // namespace quillane

#endif  // QUILLANE_DESKTOP_ABOUT_TEXT_H_
