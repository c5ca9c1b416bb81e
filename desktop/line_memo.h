// A read-only memo over lines that someone else keeps: it draws only the lines
// in view, asking for them as it paints, so millions of lines cost it nothing
// until they are shown or copied. It offers what a person does with a memo:
// selection with the mouse and with Shift and the arrows across lines, Ctrl+A,
// Ctrl+C, Home/End/PgUp/PgDn/Ctrl+Home/Ctrl+End, both scroll bars, the context
// menu, the widget's font and palette, and the text interface of accessibility.
//
// No Qt view does this: QPlainTextEdit and QTextEdit hold their whole text in a
// document (a search of 2 million lines took most of a minute and gigabytes),
// and QListView, which reads a model lazily, selects whole items, with no caret
// nor a selection that starts and ends inside lines. So this is a scroll area of
// its own, which lays out each shown line with QTextLayout.
#ifndef QUILLANE_DESKTOP_LINE_MEMO_H_
#define QUILLANE_DESKTOP_LINE_MEMO_H_

#include <QAbstractScrollArea>
#include <QString>
#include <cstddef>
#include <functional>
#include <vector>

class QTextLayout;

namespace quillane {

class LineMemo : public QAbstractScrollArea {
  Q_OBJECT

 public:
  // A place in the text: a line and a UTF-16 offset within it.
  struct Position {
    size_t line = 0;
    int column = 0;
    friend auto operator<=>(const Position&, const Position&) = default;
  };
  // Line k of the text, for k below the count; and its length in UTF-16 units,
  // without making it.
  using LineReader = std::function<QString(size_t k)>;
  using LengthReader = std::function<size_t(size_t k)>;

  explicit LineMemo(QWidget* parent = nullptr);
  ~LineMemo() override;

  // Shows `count` lines read through `line` and `length`, which must stay valid
  // and give the same lines until the next call; the caret goes to the start and
  // nothing is selected. An empty memo shows one empty line.
  void SetLines(size_t count, LineReader line, LengthReader length);

  size_t lineCount() const { return count_; }
  QString line(size_t k) const;
  // The whole text, the lines joined by "\n": made on each call.
  QString toPlainText() const;

  Position cursorPosition() const { return cursor_; }
  Position anchorPosition() const { return anchor_; }
  // Moves the caret; with `keep_anchor` the selection stretches from the anchor to it.
  void SetCursorPosition(Position to, bool keep_anchor = false);
  bool hasSelection() const { return cursor_ != anchor_; }
  // The selected text, lines joined by "\n": made on each call.
  QString selectedText() const;

  // The first line in view.
  size_t firstVisibleLine() const;

  // Offsets in the whole text (each line followed by one "\n" but the last), for
  // accessibility. The line starts are counted once per text, on first use.
  const std::vector<qsizetype>& LineStarts() const;
  qsizetype OffsetOf(Position position) const;
  Position PositionAt(qsizetype offset) const;
  qsizetype characterCount() const;
  // The text between two offsets.
  QString TextBetween(qsizetype start, qsizetype end) const;
  // The rectangle of the character at `position`, in viewport coordinates.
  QRect CharacterRect(Position position) const;
  // The place under a point of the viewport.
  Position PositionAtPoint(QPoint point) const;
  // Scrolls until `position` is in view.
  void EnsureVisible(Position position);

 public slots:
  void selectAll();
  void copy();

 signals:
  void cursorPositionChanged();
  void selectionChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  // Line k laid out in the memo's font, as one line without wrapping.
  void LayOut(size_t k, QTextLayout& layout) const;
  int LineHeight() const;
  int VisibleLines() const;  // whole lines that fit in the viewport, at least 1
  Position End() const;
  Position Clamped(Position position) const;
  // The caret moved by one step of a key, or the same when no key of these.
  Position Moved(Position from, int key, Qt::KeyboardModifiers modifiers);
  void UpdateScrollBars();
  void MeasureWidest();
  void WidenTo(int width);
  void Notify(Position old_cursor, Position old_anchor);
  void SetSelectionClipboard() const;
  void RestartBlink();

  size_t count_ = 0;
  LineReader line_;
  LengthReader length_;
  Position cursor_;
  Position anchor_;
  int wanted_x_ = -1;  // the caret's x that Up and Down keep, -1 for none
  int widest_ = 0;     // the widest line measured
  bool dragging_ = false;
  int scroll_timer_ = 0;  // repeats the selection drag while the mouse is outside
  int blink_timer_ = 0;
  bool caret_shown_ = false;
  QPoint last_drag_point_;
  mutable std::vector<qsizetype> line_starts_;  // offsets, counted on first use
};

}  // namespace quillane

#endif  // QUILLANE_DESKTOP_LINE_MEMO_H_
