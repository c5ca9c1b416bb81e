// The progress gauge of the converter window.
#ifndef QUILLANE_CARDMILL_GAUGE_H_
#define QUILLANE_CARDMILL_GAUGE_H_

#include <QString>
#include <QWidget>
#include <cstdint>

namespace quillane::cardmill {

// A horizontal bar with a single border: navy on white, with the whole
// percentage of progress over maximum followed by "%" in its middle ("0%" when
// the maximum is 0; never a busy bar). It starts at 0 of 100.
//
// The conversion runs in the window's thread and gives the window no chance to
// paint, so the gauge paints itself at once (QWidget::repaint) whenever its
// percentage changes while it is visible. Screen readers read it as a progress
// bar with its percentage as value.
class Gauge : public QWidget {
 public:
  explicit Gauge(QWidget* parent = nullptr);

  int64_t maximum() const { return maximum_; }
  int64_t progress() const { return progress_; }
  // Sets both at once; negative values count as 0. A progress above the maximum
  // shows more than 100%.
  void SetProgress(int64_t progress, int64_t maximum);

  // progress * 100 / maximum, rounded down; 0 when the maximum is 0.
  int PercentDone() const;
  // PercentDone() followed by "%": "66%".
  QString Text() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int64_t maximum_ = 100;
  int64_t progress_ = 0;
};

}  // namespace quillane::cardmill

#endif  // QUILLANE_CARDMILL_GAUGE_H_
