// Waiting for a window to be drawn, for the programs that take screenshots.
#ifndef QUILLANE_TESTING_SETTLE_H_
#define QUILLANE_TESTING_SETTLE_H_

#include <QCoreApplication>
#include <QElapsedTimer>

namespace quillane {

// Lets a second go by with events processed, so that the window lays itself
// out and paints.
inline void Settle() {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

}  // namespace quillane

#endif  // QUILLANE_TESTING_SETTLE_H_
