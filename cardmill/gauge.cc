#include "cardmill/gauge.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <algorithm>

namespace quillane::cardmill {

namespace {

// What a screen reader reads of the gauge: a progress bar, its accessible name
// and its percentage ("Conversion, 40 %").
class GaugeAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit GaugeAccessible(Gauge* gauge) : QAccessibleWidget(gauge, QAccessible::ProgressBar) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return QString::number(gauge()->PercentDone()) + " %";
    return QAccessibleWidget::text(kind);
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QVariant currentValue() const override { return gauge()->PercentDone(); }
  void setCurrentValue(const QVariant&) override {}  // only the conversion moves it
  QVariant maximumValue() const override { return 100; }
  QVariant minimumValue() const override { return 0; }
  QVariant minimumStepSize() const override { return 1; }

 private:
  Gauge* gauge() const { return static_cast<Gauge*>(widget()); }
};

QAccessibleInterface* GaugeAccessibleFor(const QString&, QObject* object) {
  auto* gauge = dynamic_cast<Gauge*>(object);
  return gauge ? new GaugeAccessible(gauge) : nullptr;
}

}  // namespace

Gauge::Gauge(QWidget* parent) : QWidget(parent) {
  static const bool factory_installed = (QAccessible::installFactory(GaugeAccessibleFor), true);
  (void)factory_installed;
}

void Gauge::SetProgress(int64_t progress, int64_t maximum) {
  const int before = PercentDone();
  progress_ = std::max<int64_t>(progress, 0);
  maximum_ = std::max<int64_t>(maximum, 0);
  if (PercentDone() == before) return;
  repaint();
  if (QAccessible::isActive()) {
    QAccessibleValueChangeEvent changed(this, PercentDone());
    QAccessible::updateAccessibility(&changed);
  }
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
