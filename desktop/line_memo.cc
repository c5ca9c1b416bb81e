#include "desktop/line_memo.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>
#include <climits>
#include <optional>

#include "desktop/line_memo_accessible.h"

namespace quillane {

namespace {

// The blank around the text, as a plain-text editor leaves it.
constexpr int kMargin = 4;
// A line is never laid out wider than this; the lines of a memo are far shorter.
constexpr qreal kLayoutWidth = 1e7;

}  // namespace

LineMemo::LineMemo(QWidget* parent) : QAbstractScrollArea(parent) {
  InstallLineMemoAccessibility();
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  SetLines(0, {}, {});
}

LineMemo::~LineMemo() = default;

void LineMemo::SetLines(size_t count, LineReader line, LengthReader length) {
  count_ = count;
  line_ = std::move(line);
  length_ = std::move(length);
  cursor_ = anchor_ = {};
  wanted_x_ = -1;
  line_starts_.clear();
  line_starts_.shrink_to_fit();
  MeasureWidest();
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  viewport()->update();
  emit cursorPositionChanged();
  emit selectionChanged();
  if (QAccessible::isActive()) {
    QAccessibleTextUpdateEvent event(this, 0, QString(), QString());
    QAccessible::updateAccessibility(&event);
  }
}

QString LineMemo::line(size_t k) const { return k < count_ ? line_(k) : QString(); }

QString LineMemo::toPlainText() const { return TextBetween(0, characterCount()); }

void LineMemo::SetCursorPosition(Position to, bool keep_anchor) {
  const Position old_cursor = cursor_, old_anchor = anchor_;
  wanted_x_ = -1;
  cursor_ = Clamped(to);
  if (!keep_anchor) anchor_ = cursor_;
  EnsureVisible(cursor_);
  Notify(old_cursor, old_anchor);
}

QString LineMemo::selectedText() const {
  return TextBetween(OffsetOf(std::min(cursor_, anchor_)), OffsetOf(std::max(cursor_, anchor_)));
}

size_t LineMemo::firstVisibleLine() const {
  return static_cast<size_t>(verticalScrollBar()->value());
}

const std::vector<qsizetype>& LineMemo::LineStarts() const {
  if (line_starts_.empty() && count_ > 0) {
    line_starts_.reserve(count_);
    qsizetype start = 0;
    for (size_t k = 0; k < count_; ++k) {
      line_starts_.push_back(start);
      start += static_cast<qsizetype>(length_(k)) + 1;
    }
  }
  return line_starts_;
}

qsizetype LineMemo::OffsetOf(Position position) const {
  if (position.line == 0) return position.column;
  return LineStarts()[position.line] + position.column;
}

LineMemo::Position LineMemo::PositionAt(qsizetype offset) const {
  if (offset <= 0 || count_ == 0) return {};
  const std::vector<qsizetype>& starts = LineStarts();
  const auto after = std::upper_bound(starts.begin(), starts.end(), offset);
  const size_t k = static_cast<size_t>(after - starts.begin()) - 1;
  return Clamped({k, static_cast<int>(std::min<qsizetype>(offset - starts[k], INT_MAX))});
}

qsizetype LineMemo::characterCount() const {
  const Position end = End();
  return OffsetOf(end);
}

QString LineMemo::TextBetween(qsizetype start, qsizetype end) const {
  const Position from = PositionAt(start), to = PositionAt(end);
  if (to <= from) return {};
  if (from.line == to.line) return line(from.line).mid(from.column, to.column - from.column);
  QString text;
  text.reserve(end - start);
  text += line(from.line).mid(from.column);
  for (size_t k = from.line + 1; k < to.line; ++k) {
    text += QChar(u'\n');
    text += line_(k);
  }
  text += QChar(u'\n');
  text += line(to.line).left(to.column);
  return text;
}

QRect LineMemo::CharacterRect(Position position) const {
  position = Clamped(position);
  QTextLayout layout;
  LayOut(position.line, layout);
  const QTextLine text_line = layout.lineAt(0);
  const qreal left = text_line.cursorToX(position.column);
  const int next = layout.nextCursorPosition(position.column);
  const qreal right = next > position.column ? text_line.cursorToX(next) : left + 1;
  const int top = kMargin + static_cast<int>(position.line - firstVisibleLine()) * LineHeight();
  const int x = kMargin - horizontalScrollBar()->value();
  return QRect(x + static_cast<int>(left), top, std::max(1, static_cast<int>(right - left)),
               LineHeight());
}

LineMemo::Position LineMemo::PositionAtPoint(QPoint point) const {
  const int row = point.y() < kMargin ? -1 : (point.y() - kMargin) / LineHeight();
  const qsizetype k = static_cast<qsizetype>(firstVisibleLine()) + row;
  if (k < 0) return {};
  if (static_cast<size_t>(k) >= std::max<size_t>(count_, 1)) return End();
  QTextLayout layout;
  LayOut(static_cast<size_t>(k), layout);
  const qreal x = point.x() - kMargin + horizontalScrollBar()->value();
  return {static_cast<size_t>(k), layout.lineAt(0).xToCursor(x)};
}

void LineMemo::EnsureVisible(Position position) {
  QScrollBar* vertical = verticalScrollBar();
  const auto k = static_cast<int>(std::min<size_t>(position.line, INT_MAX));
  if (k < vertical->value()) vertical->setValue(k);
  if (k >= vertical->value() + VisibleLines()) vertical->setValue(k - VisibleLines() + 1);
  QTextLayout layout;
  LayOut(position.line, layout);
  const int x = static_cast<int>(layout.lineAt(0).cursorToX(position.column));
  WidenTo(static_cast<int>(layout.lineAt(0).naturalTextWidth()) + 1);
  QScrollBar* horizontal = horizontalScrollBar();
  const int room = viewport()->width() - 2 * kMargin;
  if (x < horizontal->value()) horizontal->setValue(x);
  if (x >= horizontal->value() + room) horizontal->setValue(x - room + 1);
}

void LineMemo::selectAll() {
  const Position old_cursor = cursor_, old_anchor = anchor_;
  anchor_ = {};
  cursor_ = End();
  Notify(old_cursor, old_anchor);
}

void LineMemo::copy() {
  if (hasSelection()) QGuiApplication::clipboard()->setText(selectedText());
}

void LineMemo::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const Position from = std::min(cursor_, anchor_), to = std::max(cursor_, anchor_);
  QTextCharFormat selected;
  selected.setBackground(palette().brush(QPalette::Highlight));
  selected.setForeground(palette().brush(QPalette::HighlightedText));
  const int x = kMargin - horizontalScrollBar()->value();
  const int height = LineHeight();
  const size_t shown = std::max<size_t>(count_, 1);
  painter.setPen(palette().color(QPalette::Text));
  int y = kMargin;
  for (size_t k = firstVisibleLine(); k < shown && y < viewport()->height(); ++k, y += height) {
    QTextLayout layout;
    LayOut(k, layout);
    WidenTo(static_cast<int>(layout.lineAt(0).naturalTextWidth()) + 1);
    QList<QTextLayout::FormatRange> selections;
    if (from != to && from.line <= k && k <= to.line) {
      const int start = k == from.line ? from.column : 0;
      const int end = k == to.line ? to.column : static_cast<int>(layout.text().size());
      if (end > start) selections.append({start, end - start, selected});
      if (k < to.line) {  // the line break is selected too
        const qreal after = layout.lineAt(0).cursorToX(static_cast<int>(layout.text().size()));
        painter.fillRect(QRectF(x + after, y, painter.fontMetrics().horizontalAdvance(u' '),
                                layout.lineAt(0).height()),
                         selected.background());
      }
    }
    layout.draw(&painter, QPointF(x, y), selections);
    if (k == cursor_.line && caret_shown_ && hasFocus()) {
      layout.drawCursor(&painter, QPointF(x, y), cursor_.column, 1);
    }
  }
}

void LineMemo::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void LineMemo::keyPressEvent(QKeyEvent* event) {
  if (event == QKeySequence::SelectAll) {
    selectAll();
    return;
  }
  if (event == QKeySequence::Copy) {
    copy();
    return;
  }
  const std::optional<Position> to = [&]() -> std::optional<Position> {
    const Position moved = Moved(cursor_, event->key(), event->modifiers());
    if (moved == Position{SIZE_MAX, -1}) return std::nullopt;
    return moved;
  }();
  if (!to) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  const bool vertical = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down ||
                        event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
  if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
    // A page scrolls the view with the caret, as far as the text allows.
    const int step = event->key() == Qt::Key_PageUp ? -VisibleLines() : VisibleLines();
    verticalScrollBar()->setValue(verticalScrollBar()->value() + step);
  }
  const int wanted_x = wanted_x_;
  SetCursorPosition(*to, event->modifiers() & Qt::ShiftModifier);
  if (vertical) wanted_x_ = wanted_x;
  RestartBlink();
  event->accept();
}

LineMemo::Position LineMemo::Moved(Position from, int key, Qt::KeyboardModifiers modifiers) {
  const bool control = modifiers & Qt::ControlModifier;
  QTextLayout layout;
  LayOut(from.line, layout);
  const int length = static_cast<int>(layout.text().size());
  auto at_x = [this](size_t k, int x) {
    QTextLayout other;
    LayOut(k, other);
    return Position{k, other.lineAt(0).xToCursor(x)};
  };
  auto vertical = [&](qsizetype lines) {
    if (wanted_x_ < 0) wanted_x_ = static_cast<int>(layout.lineAt(0).cursorToX(from.column));
    const qsizetype last = static_cast<qsizetype>(std::max<size_t>(count_, 1)) - 1;
    const qsizetype k = std::clamp(static_cast<qsizetype>(from.line) + lines, qsizetype{0}, last);
    return at_x(static_cast<size_t>(k), wanted_x_);
  };
  const QTextLayout::CursorMode mode =
      control ? QTextLayout::SkipWords : QTextLayout::SkipCharacters;
  switch (key) {
    case Qt::Key_Left:
      if (from.column > 0) return {from.line, layout.previousCursorPosition(from.column, mode)};
      if (from.line == 0) return from;
      return {from.line - 1, static_cast<int>(length_(from.line - 1))};
    case Qt::Key_Right:
      if (from.column < length) return {from.line, layout.nextCursorPosition(from.column, mode)};
      if (from.line + 1 >= count_) return from;
      return {from.line + 1, 0};
    case Qt::Key_Up:
      return vertical(-1);
    case Qt::Key_Down:
      return vertical(1);
    case Qt::Key_PageUp:
      return vertical(-VisibleLines());
    case Qt::Key_PageDown:
      return vertical(VisibleLines());
    case Qt::Key_Home:
      return control ? Position{} : Position{from.line, 0};
    case Qt::Key_End:
      return control ? End() : Position{from.line, length};
    default:
      return {SIZE_MAX, -1};
  }
}

void LineMemo::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  wanted_x_ = -1;
  dragging_ = true;
  last_drag_point_ = event->position().toPoint();
  SetCursorPosition(PositionAtPoint(last_drag_point_), event->modifiers() & Qt::ShiftModifier);
  RestartBlink();
}

void LineMemo::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return;
  last_drag_point_ = event->position().toPoint();
  SetCursorPosition(PositionAtPoint(last_drag_point_), true);
  const bool outside = !viewport()->rect().contains(last_drag_point_);
  if (outside && scroll_timer_ == 0) scroll_timer_ = startTimer(50);
  if (!outside && scroll_timer_ != 0) {
    killTimer(scroll_timer_);
    scroll_timer_ = 0;
  }
}

void LineMemo::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragging_) return;
  dragging_ = false;
  if (scroll_timer_ != 0) killTimer(scroll_timer_);
  scroll_timer_ = 0;
  SetSelectionClipboard();
}

void LineMemo::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The word under the pointer.
  const Position at = PositionAtPoint(event->position().toPoint());
  const QString text = line(at.line);
  QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
  words.setPosition(at.column);
  const qsizetype start =
      words.isAtBoundary() && (words.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
          ? at.column
          : std::max<qsizetype>(words.toPreviousBoundary(), 0);
  words.setPosition(at.column);
  const qsizetype end = words.toNextBoundary();
  SetCursorPosition({at.line, static_cast<int>(start)});
  SetCursorPosition({at.line, static_cast<int>(end < 0 ? text.size() : end)}, true);
  SetSelectionClipboard();
}

void LineMemo::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* copy_action = menu.addAction(QCoreApplication::translate("QWidgetTextControl", "&Copy"),
                                        this, &LineMemo::copy);
  copy_action->setShortcut(QKeySequence::Copy);
  copy_action->setEnabled(hasSelection());
  menu.addSeparator();
  QAction* all_action = menu.addAction(
      QCoreApplication::translate("QWidgetTextControl", "Select All"), this, &LineMemo::selectAll);
  all_action->setShortcut(QKeySequence::SelectAll);
  all_action->setEnabled(count_ > 0);
  menu.exec(event->globalPos());
}

void LineMemo::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  RestartBlink();
}

void LineMemo::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  if (blink_timer_ != 0) killTimer(blink_timer_);
  blink_timer_ = 0;
  caret_shown_ = false;
  viewport()->update();
}

void LineMemo::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    MeasureWidest();
  }
}

void LineMemo::timerEvent(QTimerEvent* event) {
  if (event->timerId() == blink_timer_) {
    caret_shown_ = !caret_shown_;
    viewport()->update();
  } else if (event->timerId() == scroll_timer_) {
    // The pointer is outside the text: the view follows it and the selection with it.
    const QRect inside = viewport()->rect();
    if (last_drag_point_.y() < inside.top())
      verticalScrollBar()->triggerAction(QScrollBar::SliderSingleStepSub);
    if (last_drag_point_.y() > inside.bottom())
      verticalScrollBar()->triggerAction(QScrollBar::SliderSingleStepAdd);
    if (last_drag_point_.x() < inside.left())
      horizontalScrollBar()->triggerAction(QScrollBar::SliderSingleStepSub);
    if (last_drag_point_.x() > inside.right())
      horizontalScrollBar()->triggerAction(QScrollBar::SliderSingleStepAdd);
    SetCursorPosition(PositionAtPoint(last_drag_point_), true);
  } else {
    QAbstractScrollArea::timerEvent(event);
  }
}

void LineMemo::scrollContentsBy(int, int) { viewport()->update(); }

void LineMemo::LayOut(size_t k, QTextLayout& layout) const {
  layout.setText(line(k));
  layout.setFont(font());
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  layout.beginLayout();
  QTextLine text_line = layout.createLine();
  text_line.setLineWidth(kLayoutWidth);
  text_line.setPosition({0, 0});
  layout.endLayout();
}

// The height of a laid-out line, rounded up, as a plain-text editor stacks its lines.
int LineMemo::LineHeight() const { return std::max(1, qCeil(QFontMetricsF(font()).height())); }

int LineMemo::VisibleLines() const {
  return std::max(1, (viewport()->height() - kMargin) / LineHeight());
}

LineMemo::Position LineMemo::End() const {
  if (count_ == 0) return {};
  return {count_ - 1, static_cast<int>(length_(count_ - 1))};
}

LineMemo::Position LineMemo::Clamped(Position position) const {
  if (count_ == 0) return {};
  if (position.line >= count_) return End();
  position.column = std::clamp(position.column, 0, static_cast<int>(length_(position.line)));
  return position;
}

void LineMemo::UpdateScrollBars() {
  QScrollBar* vertical = verticalScrollBar();
  const size_t shown = std::max<size_t>(count_, 1);
  const int pages = VisibleLines();
  vertical->setRange(0, static_cast<int>(std::min<size_t>(shown - 1, INT_MAX)) -
                            std::min(pages - 1, static_cast<int>(shown - 1)));
  vertical->setPageStep(pages);
  vertical->setSingleStep(1);
  QScrollBar* horizontal = horizontalScrollBar();
  const int room = viewport()->width() - 2 * kMargin;
  horizontal->setRange(0, std::max(0, widest_ - room));
  horizontal->setPageStep(std::max(1, room));
  horizontal->setSingleStep(std::max(1, fontMetrics().averageCharWidth() * 2));
}

void LineMemo::MeasureWidest() {
  // The longest line by its units stands for the widest until wider ones are drawn.
  widest_ = 0;
  size_t longest = 0;
  for (size_t k = 1; k < count_; ++k) {
    if (length_(k) > length_(longest)) longest = k;
  }
  if (count_ > 0) {
    QTextLayout layout;
    LayOut(longest, layout);
    widest_ = static_cast<int>(layout.lineAt(0).naturalTextWidth()) + 1;
  }
  UpdateScrollBars();
  viewport()->update();
}

void LineMemo::WidenTo(int width) {
  if (width <= widest_) return;
  widest_ = width;
  UpdateScrollBars();
}

void LineMemo::Notify(Position old_cursor, Position old_anchor) {
  const bool moved = cursor_ != old_cursor;
  const bool selection_changed =
      std::minmax(cursor_, anchor_) != std::minmax(old_cursor, old_anchor) &&
      (hasSelection() || old_cursor != old_anchor);
  if (!moved && !selection_changed) return;
  viewport()->update();
  if (moved) emit cursorPositionChanged();
  if (selection_changed) emit selectionChanged();
  if (!QAccessible::isActive()) return;
  if (selection_changed) {
    QAccessibleTextSelectionEvent event(this,
                                        static_cast<int>(OffsetOf(std::min(cursor_, anchor_))),
                                        static_cast<int>(OffsetOf(std::max(cursor_, anchor_))));
    event.setCursorPosition(static_cast<int>(OffsetOf(cursor_)));
    QAccessible::updateAccessibility(&event);
  } else {
    QAccessibleTextCursorEvent event(this, static_cast<int>(OffsetOf(cursor_)));
    QAccessible::updateAccessibility(&event);
  }
}

void LineMemo::SetSelectionClipboard() const {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (hasSelection() && clipboard->supportsSelection()) {
    clipboard->setText(selectedText(), QClipboard::Selection);
  }
}

void LineMemo::RestartBlink() {
  if (blink_timer_ != 0) killTimer(blink_timer_);
  blink_timer_ = 0;
  caret_shown_ = hasFocus();
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  if (hasFocus() && flash > 0) blink_timer_ = startTimer(flash / 2);
  viewport()->update();
}

}  // namespace quillane
