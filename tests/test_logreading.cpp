// What only the widgets do in reading one notification whole: the message's tooltip shown where
// the message is cut and wrapped to the screen, the details pane shown by a double-click, its
// height kept across a restart, and a value copied from it.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QToolTip>
#include <QTreeView>
#include <QTreeWidget>

#include "TestSupport.h"
#include "TrelDockableIDENotificationsForm.h"
#include "TrelLogColumns.h"

namespace {

class LogReading : public TLogWindowTest {
 protected:
  // The window on screen, so that the list is laid out as a user sees it.
  static QTableView* ShownView() {
    Form()->resize(700, 500);
    Form()->show();
    QApplication::processEvents();
    QTableView* v = Form()->LogView();
    v->model()->submit();
    QApplication::processEvents();
    return v;
  }
  static QWidget* Pane() { return Form()->findChild<QWidget*>(QStringLiteral("pnlDetails")); }
  // The tooltip the message cell of visible row iRow shows when hovered, or none.
  static QWidget* ToolTipOf(QTableView* View, int iRow) {
    const QRect cell = View->visualRect(View->model()->index(iRow, View->model()->columnCount() - 1));
    QHelpEvent e(QEvent::ToolTip, cell.center(), View->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(View->viewport(), &e);
    // Taken: a tooltip shown; left: none.
    if (!e.isAccepted()) return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->inherits("QTipLabel") && w->isVisible()) return w;
    return nullptr;
  }
  static void Mouse(QWidget* Target, QEvent::Type eType, const QPoint& Pos) {
    QMouseEvent e(eType, QPointF(Pos), QPointF(Target->mapToGlobal(Pos)), Qt::LeftButton,
                  eType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Target, &e);
  }
};

TEST_F(LogReading, TheTooltipShowsOnlyACutMessageWrappedToHalfTheScreen) {
  Add(kivIDENotifier, "IOTAIDENotifier.AfterCompile = Succeeded: True");
  QString words;
  for (int i = 0; i < 4000; ++i) words += QStringLiteral("w%1 ").arg(i);
  Add(kivIDENotifier, QStringLiteral("IOTAIDENotifier.Long = Text: ") + words);
  QTableView* v = ShownView();
  ASSERT_EQ(v->model()->rowCount(), 2);
  EXPECT_EQ(ToolTipOf(v, 0), nullptr) << "a message shown whole";
  // Its tooltip is still there to read.
  EXPECT_EQ(v->model()->index(0, 1).data(Qt::ToolTipRole).toString(),
            QStringLiteral("IOTAIDENotifier.AfterCompile = Succeeded: True"));
  const QWidget* tip = ToolTipOf(v, 1);
  ASSERT_NE(tip, nullptr) << "a message cut at the cell's edge";
  const QRect screen = v->screen()->availableGeometry();
  EXPECT_LE(tip->width(), screen.width() / 2);
  EXPECT_LE(tip->height(), screen.height());
  EXPECT_GT(tip->height(), 3 * QFontMetrics(QToolTip::font()).height()) << "wrapped onto lines";
  EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("IOTAIDENotifier.Long = Text: w0 w1")));
  EXPECT_TRUE(QToolTip::text().endsWith(QStringLiteral("...</p>"))) << "cut at the screen's height";
  // The short one cut too, in a narrower window, its column no wider.
  Form()->LogView()->Columns().SetWidth(1, 100);
  Form()->resize(300, 500);
  QApplication::processEvents();
  EXPECT_NE(ToolTipOf(v, 0), nullptr);
  EXPECT_EQ(QToolTip::text().toStdString(),
            "<p style='white-space:pre'>IOTAIDENotifier.AfterCompile = Succeeded: True</p>");
  QToolTip::hideText();
}

TEST_F(LogReading, ADoubleClickShowsThePaneItsHeightIsKeptAndAValueCopies) {
  Add(kivVersionControlNotifier,
      "IOTAVersionControlNotifier.IsFileManaged = Project: P.dproj, IdentList: a.pas\\nb.pas\\n");
  QTableView* v = ShownView();
  ASSERT_NE(Pane(), nullptr);
  EXPECT_TRUE(Pane()->isHidden());
  const QPoint at = v->visualRect(v->model()->index(0, 1)).center();
  Mouse(v->viewport(), QEvent::MouseButtonPress, at);
  Mouse(v->viewport(), QEvent::MouseButtonRelease, at);
  Mouse(v->viewport(), QEvent::MouseButtonDblClick, at);
  Mouse(v->viewport(), QEvent::MouseButtonRelease, at);
  QApplication::processEvents();
  ASSERT_FALSE(Pane()->isHidden());
  // A second double-click leaves it shown.
  Mouse(v->viewport(), QEvent::MouseButtonPress, at);
  Mouse(v->viewport(), QEvent::MouseButtonDblClick, at);
  EXPECT_FALSE(Pane()->isHidden());

  auto* table = Pane()->findChild<QTreeWidget*>(QStringLiteral("tvwDetails"));
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->topLevelItemCount(), 6);
  table->setCurrentItem(table->topLevelItem(5));
  QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QString(QChar(3)));
  QApplication::sendEvent(table, &copy);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("a.pas\nb.pas"));

  // The height the user gave it comes back at the next start.
  auto* splitter = Form()->findChild<QSplitter*>(QStringLiteral("splDetails"));
  ASSERT_NE(splitter, nullptr);
  const int total = splitter->sizes()[0] + splitter->sizes()[1];
  splitter->setSizes({total - 123, 123});
  QApplication::processEvents();
  ASSERT_EQ(Pane()->height(), 123);
  TfrmDockableIDENotifications::RemoveDockableBrowser();
  TfrmDockableIDENotifications::CreateDockableBrowser();
  ShownView();
  ASSERT_FALSE(Pane()->isHidden());
  EXPECT_EQ(Pane()->height(), 123);
}

// The summary grouped by interface and method: each group counts its kinds' records and expands to
// them; a kind of no instance lists nothing; the table of kinds stays as it was underneath.
TEST_F(LogReading, TheSummaryGroupsTheKindsOfOneMethodAcrossFiles) {
  Add(kivModuleNotifier, "IOTAModuleNotifier(Unit1.pas).Modified", 3);
  Add(kivModuleNotifier, "IOTAModuleNotifier(Unit2.pas).Modified", 2);
  Add(kivIDENotifier, "IOTAIDENotifier.FileNotification = NotifyCode: ofnFileOpened, FileName: U.pas", 4);
  ShownView();
  Form()->findChild<QAction*>(QStringLiteral("actSummary"))->trigger();
  QApplication::processEvents();
  auto* dlg = Form()->findChild<QDialog*>(QStringLiteral("dlgSummary"));
  ASSERT_NE(dlg, nullptr);
  auto* grouped = dlg->findChild<QCheckBox*>(QStringLiteral("chkSummaryGroups"));
  ASSERT_NE(grouped, nullptr);
  EXPECT_FALSE(grouped->isChecked());
  EXPECT_EQ(dlg->findChild<QTreeView*>(QStringLiteral("tvwSummaryGroups")), nullptr);
  grouped->setChecked(true);
  auto* tree = dlg->findChild<QTreeView*>(QStringLiteral("tvwSummaryGroups"));
  ASSERT_NE(tree, nullptr);
  EXPECT_FALSE(tree->isHidden());
  EXPECT_TRUE(dlg->findChild<QTableView*>(QStringLiteral("tblSummary"))->isHidden());
  const QAbstractItemModel* m = tree->model();
  ASSERT_EQ(m->rowCount(), 2);
  const QModelIndex modified = m->index(0, 0);
  EXPECT_EQ(modified.data().toString(), QStringLiteral("IOTAModuleNotifier.Modified"));
  EXPECT_EQ(m->index(0, 1).data(Qt::UserRole).toLongLong(), 5);
  ASSERT_EQ(m->rowCount(modified), 2);
  EXPECT_EQ(m->index(0, 0, modified).data().toString(), QStringLiteral("IOTAModuleNotifier(Unit1.pas).Modified"));
  EXPECT_EQ(m->index(1, 1, modified).data(Qt::UserRole).toLongLong(), 2);
  EXPECT_EQ(m->index(1, 0).data().toString(), QStringLiteral("IOTAIDENotifier.FileNotification"));
  EXPECT_EQ(m->rowCount(m->index(1, 0)), 0);
  grouped->setChecked(false);
  dlg->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
