// The error box of both windows, and the guard that brings a handler's error to it.
#ifndef QUILLANE_DESKTOP_ERROR_BOX_H_
#define QUILLANE_DESKTOP_ERROR_BOX_H_

#include <QString>
#include <functional>
#include <string_view>

namespace quillane {

// Shows an error: a modal QMessageBox with the critical icon and one OK button,
// titled with the application title (QCoreApplication::applicationName(), which
// each program's main sets), whose text is ErrorBoxText(`message`). `message` is
// UTF-8. Returns when the user closes the box.
void ShowErrorBox(std::string_view message);

// What ShowErrorBox does with the box's title and text. Tests put in one that
// records them, so that nothing waits for a click.
using ErrorBoxHook = std::function<void(const QString& title, const QString& text)>;
// Replaces the hook and returns the one it replaced; an empty hook restores the box.
ErrorBoxHook SetErrorBoxHook(ErrorBoxHook hook);

// Runs an event handler's body. An error that escapes it (quillane::Error, an
// exhausted memory, any std::exception) is shown in the error box and goes no
// further: what the body did before stays done and the window goes on.
void RunHandler(const std::function<void()>& body);

}  // namespace quillane

#endif  // QUILLANE_DESKTOP_ERROR_BOX_H_
