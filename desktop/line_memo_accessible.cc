#include "desktop/line_memo_accessible.h"

#include <QAccessibleWidget>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <climits>

#include "desktop/line_memo.h"

namespace quillane {

namespace {

// Offsets of the text interface are ints: a longer text ends, for it, at INT_MAX.
int ToInt(qsizetype offset) { return static_cast<int>(std::min<qsizetype>(offset, INT_MAX)); }

// Above this many units the whole text is not given as the value: a screen
// reader reads it through the text interface, line by line.
constexpr qsizetype kLongestValue = 100'000;

class LineMemoAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit LineMemoAccessible(LineMemo* memo)
      : QAccessibleWidget(memo, QAccessible::EditableText) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
  }
  QString text(QAccessible::Text kind) const override {
    if (kind != QAccessible::Value) return QAccessibleWidget::text(kind);
    if (memo()->characterCount() <= kLongestValue) return memo()->toPlainText();
    return memo()->line(memo()->cursorPosition().line);
  }

  // QAccessibleTextInterface
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    if (index != 0 || !memo()->hasSelection()) return;
    const LineMemo::Position cursor = memo()->cursorPosition(), anchor = memo()->anchorPosition();
    const auto [from, to] = std::minmax(cursor, anchor);
    *start = ToInt(memo()->OffsetOf(from));
    *end = ToInt(memo()->OffsetOf(to));
  }
  int selectionCount() const override { return memo()->hasSelection() ? 1 : 0; }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int index) override {
    if (index == 0) memo()->SetCursorPosition(memo()->cursorPosition());
  }
  void setSelection(int index, int start, int end) override {
    if (index != 0) return;
    memo()->SetCursorPosition(memo()->PositionAt(start));
    memo()->SetCursorPosition(memo()->PositionAt(end), true);
  }
  int cursorPosition() const override { return ToInt(memo()->OffsetOf(memo()->cursorPosition())); }
  void setCursorPosition(int position) override {
    memo()->SetCursorPosition(memo()->PositionAt(position));
  }
  QString text(int start, int end) const override { return memo()->TextBetween(start, end); }
  int characterCount() const override { return ToInt(memo()->characterCount()); }
  QRect characterRect(int offset) const override {
    const QRect place = memo()->CharacterRect(memo()->PositionAt(offset));
    return QRect(memo()->viewport()->mapToGlobal(place.topLeft()), place.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    const QPoint inside = memo()->viewport()->mapFromGlobal(point);
    if (!memo()->viewport()->rect().contains(inside)) return -1;
    return ToInt(memo()->OffsetOf(memo()->PositionAtPoint(inside)));
  }
  void scrollToSubstring(int start, int end) override {
    memo()->EnsureVisible(memo()->PositionAt(end));
    memo()->EnsureVisible(memo()->PositionAt(start));
  }
  QString attributes(int offset, int* start, int* end) const override {
    *start = *end = offset;
    return {};
  }
  // The boundaries are looked for within the line of the offset: lines are
  // paragraphs, and no word or sentence crosses a line break.
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                       int* end) const override {
    return Around(offset, boundary, 0, start, end);
  }
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                           int* end) const override {
    return Around(offset, boundary, -1, start, end);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                          int* end) const override {
    return Around(offset, boundary, 1, start, end);
  }

 private:
  LineMemo* memo() const { return static_cast<LineMemo*>(widget()); }

  // The item of `boundary` at `offset`, or the one before (-1) or after (1) it.
  QString Around(int offset, QAccessible::TextBoundaryType boundary, int step, int* start,
                 int* end) const {
    *start = *end = -1;
    const int count = characterCount();
    if (offset < 0 || offset > count) return {};
    if (boundary == QAccessible::NoBoundary) {
      if (step != 0) return {};
      *start = 0;
      *end = count;
      return memo()->TextBetween(0, count);
    }
    const LineMemo::Position at = memo()->PositionAt(offset);
    const int line_start = ToInt(memo()->OffsetOf({at.line, 0}));
    const QString line = memo()->line(at.line);
    const int line_end = line_start + static_cast<int>(line.size());
    if (boundary == QAccessible::LineBoundary || boundary == QAccessible::ParagraphBoundary) {
      if (step < 0 && at.line == 0) return {};
      if (step > 0 && at.line + 1 >= memo()->lineCount()) return {};
      const size_t k = step < 0 ? at.line - 1 : step > 0 ? at.line + 1 : at.line;
      *start = ToInt(memo()->OffsetOf({k, 0}));
      const QString text = memo()->line(k);
      *end = *start + static_cast<int>(text.size());
      return text;
    }
    QTextBoundaryFinder::BoundaryType type = QTextBoundaryFinder::Grapheme;
    if (boundary == QAccessible::WordBoundary) type = QTextBoundaryFinder::Word;
    if (boundary == QAccessible::SentenceBoundary) type = QTextBoundaryFinder::Sentence;
    QTextBoundaryFinder finder(type, line);
    const qsizetype column = offset - line_start;
    // The item at the offset, then the one before or after it.
    finder.setPosition(column);
    qsizetype from = finder.isAtBoundary() ? column : finder.toPreviousBoundary();
    finder.setPosition(column);
    qsizetype to = column < line.size() ? finder.toNextBoundary() : -1;
    if (step < 0) {
      to = from;
      finder.setPosition(std::max<qsizetype>(from, 0));
      from = finder.toPreviousBoundary();
    } else if (step > 0 && to >= 0) {
      from = to;
      finder.setPosition(to);
      to = finder.toNextBoundary();
    }
    if (from < 0 || to <= from) return {};
    *start = line_start + static_cast<int>(from);
    *end = std::min(line_end, line_start + static_cast<int>(to));
    return line.mid(from, to - from);
  }
};

QAccessibleInterface* MakeAccessible(const QString&, QObject* object) {
  if (auto* memo = qobject_cast<LineMemo*>(object)) return new LineMemoAccessible(memo);
  return nullptr;
}

}  // namespace

void InstallLineMemoAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(MakeAccessible);
    return true;
  }();
  (void)installed;
}

}  // namespace quillane
