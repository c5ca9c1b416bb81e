#include "cardmill/gauge.h"

#include <QPainter>
#include <algorithm>

namespace quillane::cardmill {

Gauge::Gauge(QWidget* parent) : QWidget(parent) {}

void Gauge::SetProgress(int64_t progress, int64_t maximum) {
  const int before = PercentDone();
  progress_ = std::max<int64_t>(progress, 0);
  maximum_ = std::max<int64_t>(maximum, 0);
  if (PercentDone() != before) repaint();
}

int Gauge::PercentDone() const {
  if (maximum_ == 0) return 0;
  // Counts of files: far below the point where progress * 100 could overflow.
  return static_cast<int>(progress_ * 100 / maximum_);
}

QString Gauge::Text() const { return QString::number(PercentDone()) + '%'; }

void Gauge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect frame = rect().adjusted(0, 0, -1, -1);
  painter.setPen(Qt::black);
  painter.setBrush(Qt::white);
  painter.drawRect(frame);

  const QRect inside = rect().adjusted(1, 1, -1, -1);
  const int filled =
      static_cast<int>(static_cast<int64_t>(inside.width()) * std::min(PercentDone(), 100) / 100);
  const QRect bar(inside.left(), inside.top(), filled, inside.height());
  painter.fillRect(bar, Qt::darkBlue);

  // The text reads dark on the white part and white on the bar.
  const QString text = Text();
  painter.setClipRect(inside);
  painter.setPen(Qt::black);
  painter.drawText(inside, Qt::AlignCenter, text);
  painter.setClipRect(bar);
  painter.setPen(Qt::white);
  painter.drawText(inside, Qt::AlignCenter, text);
}

}  // namespace quillane::cardmill
