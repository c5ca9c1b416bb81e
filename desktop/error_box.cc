#include "desktop/error_box.h"

#include <QApplication>
#include <QMessageBox>
#include <new>
#include <stdexcept>

#include "platform/error.h"

namespace quillane {
namespace {

void ShowMessageBox(const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}

ErrorBoxHook& Hook() {
  static ErrorBoxHook hook = ShowMessageBox;
  return hook;
}

}  // namespace

void ShowErrorBox(std::string_view message) {
  const std::string text = ErrorBoxText(message);
  Hook()(QCoreApplication::applicationName(), QString::fromUtf8(text.data(), text.size()));
}

ErrorBoxHook SetErrorBoxHook(ErrorBoxHook hook) {
  ErrorBoxHook previous = std::move(Hook());
  Hook() = hook ? std::move(hook) : ShowMessageBox;
  return previous;
}

void RunHandler(const std::function<void()>& body) {
  try {
    body();
  } catch (const std::bad_alloc&) {
    ShowErrorBox("Mémoire insuffisante");
  } catch (const std::exception& error) {
    ShowErrorBox(error.what());
  }
}

}  // namespace quillane
