#include "desktop/line_memo.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>
#include <vector>

#include "testing/qt_print.h"

namespace quillane {
namespace {

using Position = LineMemo::Position;

class LineMemoTest : public testing::Test {
 protected:
  LineMemoTest() {
    memo_.resize(300, 120);
    Show({"abc", "de", "fghij"});
    memo_.show();
  }
  void Show(std::vector<QString> lines) {
    lines_ = std::move(lines);
    memo_.SetLines(
        lines_.size(),
        [this](size_t k) {
          ++reads_;
          return lines_[k];
        },
        [this](size_t k) { return static_cast<size_t>(lines_[k].size()); });
  }
  void Press(int key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(&memo_, static_cast<Qt::Key>(key), modifiers);
  }
  // The middle of the character at `at`, in the viewport.
  QPoint At(Position at) const { return memo_.CharacterRect(at).center(); }

  std::vector<QString> lines_;
  int reads_ = 0;
  LineMemo memo_;
};

TEST_F(LineMemoTest, ReadsOnlyTheLinesInViewFromMillions) {
  std::vector<QString> many(2'000'000, QStringLiteral("mot : word (Liste·/a/b.fic¸)"));
  Show(std::move(many));
  reads_ = 0;
  memo_.grab();  // a paint
  const int visible = 120 / memo_.fontMetrics().lineSpacing() + 1;
  EXPECT_GT(reads_, 0);
  EXPECT_LE(reads_, 4 * visible);
  reads_ = 0;
  Press(Qt::Key_End, Qt::ControlModifier);
  memo_.grab();
  EXPECT_EQ(memo_.cursorPosition(), (Position{1'999'999, 28}));
  EXPECT_EQ(memo_.verticalScrollBar()->value(), memo_.verticalScrollBar()->maximum());
  EXPECT_LE(reads_, 8 * visible);
}

TEST_F(LineMemoTest, KeysMoveTheCaretAcrossLinesAndShiftSelects) {
  struct Case {
    Position from;
    int key;
    Qt::KeyboardModifiers modifiers;
    Position to;
  };
  const Case cases[] = {
      {{0, 3}, Qt::Key_Right, {}, {1, 0}},
      {{1, 0}, Qt::Key_Left, {}, {0, 3}},
      {{0, 0}, Qt::Key_Left, {}, {0, 0}},
      {{2, 5}, Qt::Key_Right, {}, {2, 5}},
      {{0, 1}, Qt::Key_Down, {}, {1, 1}},
      {{2, 5}, Qt::Key_Up, {}, {1, 2}},
      {{1, 1}, Qt::Key_End, {}, {1, 2}},
      {{1, 1}, Qt::Key_Home, {}, {1, 0}},
      {{1, 1}, Qt::Key_End, Qt::ControlModifier, {2, 5}},
      {{1, 1}, Qt::Key_Home, Qt::ControlModifier, {0, 0}},
      {{0, 1}, Qt::Key_Up, {}, {0, 1}},
      {{0, 2}, Qt::Key_PageDown, {}, {2, 2}},
      {{2, 0}, Qt::Key_PageUp, {}, {0, 0}},
  };
  for (const Case& c : cases) {
    memo_.SetCursorPosition(c.from);
    Press(c.key, c.modifiers);
    EXPECT_EQ(memo_.cursorPosition(), c.to) << c.from.line << "," << c.from.column << " " << c.key;
    EXPECT_FALSE(memo_.hasSelection());
  }
  memo_.SetCursorPosition({0, 2});
  for (int i = 0; i < 3; ++i) Press(Qt::Key_Right, Qt::ShiftModifier);
  Press(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(memo_.selectedText(), QStringLiteral("c\nde\nf"));
  Press(Qt::Key_Home, Qt::ShiftModifier);
  EXPECT_EQ(memo_.selectedText(), QStringLiteral("c\nde\n"));
}

TEST_F(LineMemoTest, SelectAllAndCopyPutTheTextOnTheClipboard) {
  QGuiApplication::clipboard()->clear();
  Press(Qt::Key_C, Qt::ControlModifier);  // nothing selected: nothing copied
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
  Press(Qt::Key_A, Qt::ControlModifier);
  Press(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("abc\nde\nfghij"));
  EXPECT_EQ(memo_.toPlainText(), QStringLiteral("abc\nde\nfghij"));
}

// The whole text of memos of no line, one line and several, as copying all
// of it and screen readers take it.
TEST_F(LineMemoTest, WholeTextOfAnyNumberOfLines) {
  const std::vector<std::pair<std::vector<QString>, QString>> cases = {
      {{}, ""},
      {{"abc"}, "abc"},
      {{"", ""}, "\n"},
      {{"abc", "de"}, "abc\nde"},
  };
  for (const auto& [lines, text] : cases) {
    Show(lines);
    EXPECT_EQ(memo_.toPlainText(), text) << text.toStdString();
    EXPECT_EQ(memo_.characterCount(), text.size()) << text.toStdString();
  }
}

TEST_F(LineMemoTest, TheMouseSelectsFromPressToRelease) {
  QTest::mousePress(memo_.viewport(), Qt::LeftButton, {}, At({0, 1}));
  QTest::mouseMove(memo_.viewport(), At({2, 1}));
  QTest::mouseRelease(memo_.viewport(), Qt::LeftButton, {}, At({2, 1}));
  EXPECT_EQ(memo_.anchorPosition(), (Position{0, 1}));
  EXPECT_EQ(memo_.selectedText(), QStringLiteral("bc\nde\nf"));
  // Shift and a click stretch the selection; a click alone ends it.
  QTest::mouseClick(memo_.viewport(), Qt::LeftButton, Qt::ShiftModifier, At({2, 3}));
  EXPECT_EQ(memo_.selectedText(), QStringLiteral("bc\nde\nfgh"));
  QTest::mouseClick(memo_.viewport(), Qt::LeftButton, {}, At({1, 0}));
  EXPECT_FALSE(memo_.hasSelection());
  EXPECT_EQ(memo_.cursorPosition(), (Position{1, 0}));
}

TEST_F(LineMemoTest, ScreenReadersReadTheTextByOffsets) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&memo_);
  ASSERT_NE(accessible, nullptr);
  QAccessibleTextInterface* text = accessible->textInterface();
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(accessible->state().readOnly);
  EXPECT_TRUE(accessible->state().multiLine);
  EXPECT_EQ(text->characterCount(), 12);
  EXPECT_EQ(text->text(1, 6), QStringLiteral("bc\nde"));
  int start = 0, end = 0;
  EXPECT_EQ(text->textAtOffset(5, QAccessible::LineBoundary, &start, &end), QStringLiteral("de"));
  EXPECT_EQ(start, 4);
  EXPECT_EQ(end, 6);
  EXPECT_EQ(text->textAfterOffset(5, QAccessible::LineBoundary, &start, &end),
            QStringLiteral("fghij"));
  EXPECT_EQ(start, 7);
  EXPECT_EQ(text->textAtOffset(9, QAccessible::WordBoundary, &start, &end),
            QStringLiteral("fghij"));
  EXPECT_EQ(start, 7);
  EXPECT_EQ(end, 12);
  EXPECT_EQ(text->textAtOffset(1, QAccessible::CharBoundary, &start, &end), QStringLiteral("b"));
  text->setSelection(0, 2, 8);
  EXPECT_EQ(memo_.selectedText(), QStringLiteral("c\nde\nf"));
  EXPECT_EQ(text->selectionCount(), 1);
  text->selection(0, &start, &end);
  EXPECT_EQ(start, 2);
  EXPECT_EQ(end, 8);
  EXPECT_EQ(text->cursorPosition(), 8);
  text->setCursorPosition(4);
  EXPECT_EQ(memo_.cursorPosition(), (Position{1, 0}));
  EXPECT_EQ(text->selectionCount(), 0);
  const QPoint on_d = memo_.viewport()->mapToGlobal(At({1, 0}));
  EXPECT_EQ(text->offsetAtPoint(on_d), 4);
  EXPECT_TRUE(text->characterRect(4).contains(on_d));
}

}  // namespace
}  // namespace quillane
