// What screen readers are told about a control: its name and what it does, in
// the windows' two languages.
#ifndef QUILLANE_DESKTOP_ACCESSIBLE_H_
#define QUILLANE_DESKTOP_ACCESSIBLE_H_

class QWidget;

namespace quillane {

// Gives `control` its accessible name and description (UTF-8, "French /
// English"); an empty description leaves it unset.
void SetAccessible(QWidget* control, const char* name, const char* description = "");

}  // namespace quillane

#endif  // QUILLANE_DESKTOP_ACCESSIBLE_H_
