// The about text that both windows show in a memo.
#ifndef QUILLANE_DESKTOP_ABOUT_TEXT_H_
#define QUILLANE_DESKTOP_ABOUT_TEXT_H_

#include <QString>

namespace quillane {

// The about text, in French, in paragraphs of one line each, which a memo wraps
// at its own width (no line is broken where the memo would not break it): the
// banner of the product family "Quillane Zephyl" with its version
// (QUILLANE_VERSION) and date; the program line, `program` ("Lexifind") with the
// same version and date, then ": " and `description`; the contact line (below),
// with the contact address; then the words of the repository's LICENSE: the
// rights notice, the redistribution terms, each of the three conditions and the
// disclaimer of warranty in capitals, a paragraph each.
//
// The contact line: Lexifind invites remarks; Cardmill says where the program
// comes from.
enum class ContactLine { kRemarks, kOrigin };
QString AboutText(const QString& program, const QString& description, ContactLine contact);

}  // namespace quillane

#endif  // QUILLANE_DESKTOP_ABOUT_TEXT_H_
