// The Comparison window over two sides, as a user works it: what only its widgets do (the fold of
// Only Differences, Swap, Compare Kinds Only, Copy as a unified diff, a double-click on a line of
// no tab, the kinds table sortable and back in its order at the next comparison).
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTableView>
#include <QTableWidget>

#include "TrelLogComparisonWindow.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }

QAction* Act(QWidget& w, const char* text) {
  for (QAction* a : w.findChildren<QAction*>())
    if (a->text() == U(text)) return a;
  return nullptr;
}
QStringList Shown(QWidget& w) {
  const QAbstractItemModel* m = w.findChild<QTableView*>(U("tblCompareLines"))->model();
  QStringList l;
  for (int r = 0; r < m->rowCount(); ++r) l << m->index(r, 0).data().toString();
  return l;
}
}  // namespace

TEST(ComparisonWindow, FoldSwapKindsCopyAndALineOfNoTab) {
  TLogComparisonWindow w(nullptr);
  const auto A = TLogCompareSide::FromTexts(
      {U("I.Open = File: a"), U("I.X"), U("I.Y"), U("I.Z"), U("I.W"), U("I.Close")}, U("A.log"));
  const auto B = TLogCompareSide::FromTexts(
      {U("I.Open = File: b"), U("I.X"), U("I.Y"), U("I.Z"), U("I.W"), U("I.Close"), U("I.More")}, U("B.log"));
  w.Show(A, {-1, U("the baseline")}, B, {-1, U("B.log")});
  EXPECT_EQ(Shown(w), QStringList({U("-I.Open = File: a"), U("+I.Open = File: b"), U(" I.X"), U(" I.Y"), U(" I.Z"),
                                   U(" I.W"), U(" I.Close"), U("+I.More")}));
  auto* kinds = w.findChild<QTableWidget*>(U("tblCompareKinds"));
  ASSERT_EQ(kinds->rowCount(), 1);
  EXPECT_EQ(kinds->item(0, 0)->text(), U("I.More"));
  EXPECT_EQ(kinds->item(0, 3)->text(), U("1"));

  Act(w, "Only Differences")->trigger();
  EXPECT_EQ(Shown(w),
            QStringList({U("-I.Open = File: a"), U("+I.Open = File: b"), U("  5 equal lines"), U("+I.More")}));
  // The aligned sequence itself stays whole for what reads it.
  EXPECT_EQ(w.findChild<QAbstractItemModel*>(U("mdlCompareLines"))->rowCount(), 8);

  Act(w, "Copy")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(),
            // As diff -u writes it: five equal lines between two changes keep them in one hunk.
            U("--- A.log\n+++ B.log\n@@ -1,6 +1,7 @@\n-I.Open = File: a\n+I.Open = File: b\n I.X\n I.Y\n I.Z\n"
              " I.W\n I.Close\n+I.More\n"));

  // A double-click on a line only in a side that is no tab says so.
  auto* lines = w.findChild<QTableView*>(U("tblCompareLines"));
  emit lines->doubleClicked(lines->model()->index(0, 0));
  EXPECT_EQ(w.findChild<QLabel*>(U("lblCompareStatus"))->text(),
            U("This line is only in the baseline, which is not open in a tab"));

  Act(w, "Swap")->trigger();
  EXPECT_EQ(Shown(w).first(), U("-I.Open = File: b"));
  EXPECT_EQ(Shown(w).last(), U("-I.More"));

  Act(w, "Only Differences")->trigger();
  Act(w, "Compare Kinds Only")->trigger();
  EXPECT_EQ(Shown(w).first(), U(" I.Open"));
  EXPECT_EQ(lines->model()->index(0, 1).data().toString(), U("File: b -> a"));
}
