// The log view: cell texts and images, the timer that coalesces a burst of rows into one
// selection and status update, the token painting (checked on pixels of a painted row), and the
// category images.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "TestSupport.h"
#include "TrelDockableIDENotificationsForm.h"
#include "TrelIDENotifiersMessageTokens.h"
#include "TrelLogTexts.h"
#include "TrelLogViewPainter.h"

namespace {

QColor CategoryColour(int c) {
  const uint32_t v = iNotificationColour[c];
  return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

class LogView : public TLogWindowTest {
 protected:
  void SetUp() override {
    TLogWindowTest::SetUp();
    Panel0()->clear();
  }
  // The list as a user sees it: after the event loop has told it of new rows.
  static QTableView* View() {
    QApplication::processEvents();
    return Form()->LogView();
  }
  static QLabel* Panel0() { return Form()->findChild<QLabel*>(QString::fromLatin1("stbStatusBarPanel0")); }
  // Summary... from the context menu, and the dialog it opened with its table.
  static std::pair<QPointer<QDialog>, QTableView*> OpenSummary() {
    View();
    Form()->findChild<QAction*>(QStringLiteral("actSummary"))->trigger();
    QApplication::processEvents();
    QPointer<QDialog> dlg = Form()->findChild<QDialog*>(QStringLiteral("dlgSummary"));
    return {dlg, dlg ? dlg->findChild<QTableView*>(QStringLiteral("tblSummary")) : nullptr};
  }
  static void CloseSummary(QDialog* Dialog) {
    Dialog->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  static void Type(const char* s) {
    for (const char* p = s; *p; ++p) {
      QChar key = QLatin1Char(*p);
      Form()->LogView()->LogViewKeyPress(key);
    }
  }
  // A tick of the update timer once iMs have passed since the last row.
  void TickAfter(uint64_t iMs) {
    FTick.Advance(iMs);
    Form()->Log().UpdateTimerEvent();
  }
  static int SelectedRow() {
    const QModelIndexList rows = View()->selectionModel()->selectedRows();
    return rows.size() == 1 ? rows[0].row() : rows.isEmpty() ? -1 : -2;
  }
  TFakeTick FTick;
};

// The export dialog suggests a name of its time, in the folder the last export went to; the
// name's ending follows the type picked.
TEST_F(LogView, ExportSuggestsANewNameInTheLastFolder) {
  Add(kivWizard, "a");
  QTemporaryDir folder;
  const auto open = [] {
    Form()->findChild<QAction*>(QStringLiteral("actExportVisibleRows"))->trigger();
    auto* dlg = Form()->findChild<QFileDialog*>(QStringLiteral("dlgExport"));
    EXPECT_NE(dlg, nullptr);
    return dlg;
  };
  const QRegularExpression name(QStringLiteral("notifications-20[0-9]{6}-[0-9]{6}\\.(csv|jsonl)"));
  QFileDialog* dlg = open();
  ASSERT_NE(dlg, nullptr);
  auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(name.match(edit->text()).hasMatch()) << edit->text().toStdString();
  dlg->selectFile(folder.filePath(QStringLiteral("first.csv")));
  static_cast<QDialog*>(dlg)->accept();
  QApplication::processEvents();
  ASSERT_TRUE(QFile::exists(folder.filePath(QStringLiteral("first.csv"))));
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the dialog deletes itself once closed

  dlg = open();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->directory().absolutePath(), QDir(folder.path()).absolutePath());
  edit = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  EXPECT_TRUE(edit->text().endsWith(QStringLiteral(".csv")));
  dlg->selectNameFilter(QStringLiteral("JSON Lines (*.jsonl)"));
  emit dlg->filterSelected(QStringLiteral("JSON Lines (*.jsonl)"));
  EXPECT_TRUE(name.match(edit->text()).hasMatch() && edit->text().endsWith(QStringLiteral(".jsonl")))
      << edit->text().toStdString();
  dlg->reject();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// What the list shows of a row: the texts the rows give (test_logrows), the category's image in
// the message column only, right-justified dates.
TEST_F(LogView, TextAndImagePerColumn) {
  Add(kivWizard, "IOTAWizard.Execute");
  Add(kivProjectNotifier, "");
  for (int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const QModelIndex date = View()->model()->index(i, 0), msg = View()->model()->index(i, 1);
    EXPECT_EQ(date.data(Qt::DisplayRole).toString(),
              TLogTexts::LogViewGetText(Form()->Rows().MessageList(), TRecordIndex(i), 0));
    EXPECT_EQ(msg.data(Qt::DisplayRole).toString(),
              TLogTexts::LogViewGetText(Form()->Rows().MessageList(), TRecordIndex(i), 1));
    EXPECT_FALSE(date.data(Qt::DecorationRole).isValid());
    const QIcon icon = msg.data(Qt::DecorationRole).value<QIcon>();
    EXPECT_EQ(icon.cacheKey(),
              Form()
                  ->Images()[size_t(TLogTexts::LogViewGetImageIndex(Form()->Rows().MessageList(), TRecordIndex(i), 1))]
                  .cacheKey());
    EXPECT_EQ(date.data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, int(Qt::AlignRight));
    EXPECT_EQ(msg.data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, int(Qt::AlignLeft));
  }
  EXPECT_EQ(TLogTexts::LogViewGetImageIndex(Form()->Rows().MessageList(), TRecordIndex(1), 1),
            13);  // the last category
}

TEST_F(LogView, ListAndHeaderLook) {
  QTableView* v = View();
  EXPECT_EQ(v->font().family(), QString::fromLatin1("Tahoma"));
  EXPECT_EQ(v->font().pointSize(), 10);
  EXPECT_FALSE(v->font().bold());
  // One fixed height for every row, and no row header: a plain grid of two columns.
  EXPECT_EQ(v->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
  EXPECT_FALSE(v->verticalHeader()->isVisible());
  EXPECT_EQ(v->horizontalHeader()->height(), 17);
  QAbstractItemModel* m = v->model();
  EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QString::fromLatin1("Date & Time"));
  EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QString::fromLatin1("Message"));
  EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
            int(Qt::AlignRight));
  const QPalette& p = v->palette();
  EXPECT_EQ(p.color(QPalette::Inactive, QPalette::Highlight), p.color(QPalette::Active, QPalette::Highlight));
  EXPECT_EQ(p.color(QPalette::Inactive, QPalette::HighlightedText),
            p.color(QPalette::Active, QPalette::HighlightedText));
}

// "Show Message..." shows the row's whole message, selectable and read-only, with its time and
// category.
TEST_F(LogView, ShowMessageShowsTheWholeMessage) {
  const QString whole = QString(6000, QLatin1Char('m')) + QStringLiteral("<b>end</b>");
  Add(kivEditorNotifier, whole);
  QTableView* v = View();
  QMetaObject::invokeMethod(v, "customContextMenuRequested",
                            Q_ARG(QPoint, v->visualRect(v->model()->index(0, 1)).center()));
  auto* menu = v->findChild<QMenu*>(QStringLiteral("mnuLogView"));
  ASSERT_NE(menu, nullptr);
  QAction* show = nullptr;
  for (QAction* a : menu->actions())
    if (a->text() == QStringLiteral("Show Message...")) show = a;
  ASSERT_NE(show, nullptr);
  menu->close();
  show->trigger();
  auto* dlg = Form()->findChild<QDialog*>(QStringLiteral("dlgShowMessage"));
  ASSERT_NE(dlg, nullptr);
  auto* text = dlg->findChild<QPlainTextEdit*>(QStringLiteral("edtMessage"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->toPlainText(), whole);
  EXPECT_TRUE(text->isReadOnly());
  EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
  const QString about = dlg->findChild<QLabel*>(QStringLiteral("lblMessageAbout"))->text();
  EXPECT_TRUE(about.contains(TLogTexts::LogViewGetText(Form()->Rows().MessageList(), TRecordIndex(0), 0)))
      << about.toStdString();
  EXPECT_TRUE(about.contains(QStringLiteral("Editor Notifications"))) << about.toStdString();
  dlg->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The Notification Summary's dialog as the user works it: Copy puts the table on the clipboard
// (tab-separated, a header first, the most frequent kind first); a double-click on a kind makes
// it, escaped, the filter expression and closes the dialog.
TEST_F(LogView, SummaryCopiesItsTableAndFiltersOnADoubleClickedKind) {
  Add(kivModuleNotifier, "IOTAModuleNotifier(Unit1.pas).AfterSave", 2);
  Add(kivIDENotifier, "IOTAIDENotifier.FileNotification = NotifyCode: ofnFileOpened, FileName: U.pas", 3);
  Add(kivEditorNotifier, "IOTAEditorNotifier.ViewActivated = View: 1");
  View();
  auto open = [] {
    Form()->findChild<QAction*>(QStringLiteral("actSummary"))->trigger();
    QApplication::processEvents();
    return QPointer<QDialog>(Form()->findChild<QDialog*>(QStringLiteral("dlgSummary")));
  };
  QPointer<QDialog> dlg = open();
  ASSERT_FALSE(dlg.isNull());
  EXPECT_TRUE(dlg->isVisible());
  auto* copy = dlg->findChild<QPushButton*>(QStringLiteral("btnSummaryCopy"));
  ASSERT_NE(copy, nullptr);
  copy->click();
  const TMsgNotificationList& store = Form()->Rows().MessageList();
  auto times = [&](int iFirst, int iLast) {
    return TLogTexts::FormatDateTime(store.DateTime(TRecordIndex(iFirst))) + u'\t' +
           TLogTexts::FormatDateTime(store.DateTime(TRecordIndex(iLast)));
  };
  EXPECT_EQ(QApplication::clipboard()->text(),
            QStringLiteral("Kind\tCount\tFirst\tLast\n") + QStringLiteral("IOTAIDENotifier.FileNotification\t3\t") +
                times(2, 4) + QStringLiteral("\nIOTAModuleNotifier(Unit1.pas).AfterSave\t2\t") + times(0, 1) +
                QStringLiteral("\nIOTAEditorNotifier.ViewActivated\t1\t") + times(5, 5) + u'\n');
  EXPECT_TRUE(dlg->isVisible());

  // The double-click a user makes: press, release, the second press, release.
  auto* table = dlg->findChild<QTableView*>(QStringLiteral("tblSummary"));
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->model()->index(1, 0).data().toString(), QStringLiteral("IOTAModuleNotifier(Unit1.pas).AfterSave"));
  const QPoint at = table->visualRect(table->model()->index(1, 0)).center();
  for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                         QEvent::MouseButtonRelease}) {
    QMouseEvent e(t, at, table->viewport()->mapToGlobal(at), Qt::LeftButton,
                  t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(table->viewport(), &e);
  }
  EXPECT_EQ(Form()->Rows().Expression().Text(), QStringLiteral("IOTAModuleNotifier\\(Unit1\\.pas\\)\\.AfterSave"));
  EXPECT_EQ(Form()->Rows().Visible().VisibleCount(), 2);
  ASSERT_FALSE(dlg.isNull());
  EXPECT_FALSE(dlg->isVisible());
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dlg.isNull());

  // Opened again, it counts the rows the expression leaves.
  dlg = open();
  ASSERT_FALSE(dlg.isNull());
  table = dlg->findChild<QTableView*>(QStringLiteral("tblSummary"));
  ASSERT_EQ(table->model()->rowCount(), 1);
  EXPECT_EQ(table->model()->index(0, 1).data(Qt::UserRole).toLongLong(), 2);
  dlg->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Both tables of the summary sort by any column, by the values behind their texts (a duration's
// milliseconds, not its text); Copy takes the kinds table, then a blank line and the durations,
// each in the order shown.
TEST_F(LogView, TheSummarysTablesSortByAnyColumnAndCopyTakesBoth) {
  Form()->actClearExecute(nullptr);
  TMsgNotificationList& store = Form()->Rows().MessageList();
  const double t0 = 46000.5, s = 1.0 / 86400;
  const std::pair<double, const char*> lines[] = {
      {0, "IOTAModuleNotifier(A.pas).BeforeSave"},  {9, "IOTAModuleNotifier(A.pas).AfterSave"},
      {10, "IOTAModuleNotifier(B.pas).BeforeSave"}, {10.5, "IOTAModuleNotifier(B.pas).AfterSave"},
      {11, "IOTAModuleNotifier(B.pas).BeforeSave"}, {11.25, "IOTAModuleNotifier(B.pas).AfterSave"}};
  for (const auto& [at, message] : lines) store.Add(t0 + at * s, QString::fromLatin1(message), kivModuleNotifier);
  Form()->actFilterExecute(nullptr);
  Form()->findChild<QAction*>(QStringLiteral("actSummary"))->trigger();
  QApplication::processEvents();
  QPointer<QDialog> dlg = Form()->findChild<QDialog*>(QStringLiteral("dlgSummary"));
  ASSERT_FALSE(dlg.isNull());
  auto* kinds = dlg->findChild<QTableView*>(QStringLiteral("tblSummary"));
  auto* durations = dlg->findChild<QTableView*>(QStringLiteral("tblSummaryDurations"));
  ASSERT_TRUE(kinds && durations);
  EXPECT_FALSE(durations->isHidden());
  auto column = [](QTableView* t, int c) {
    QStringList out;
    for (int r = 0; r < t->model()->rowCount(); ++r) out << t->model()->index(r, c).data().toString();
    return out.join(u'|');
  };
  const QString a = QStringLiteral("IOTAModuleNotifier(A.pas).AfterSave"),
                b = QStringLiteral("IOTAModuleNotifier(B.pas).AfterSave");
  // At first the longest total first; by the count, the most pairs first; by the longest, 9.000 s
  // after 0.500 s (as texts it would come first).
  EXPECT_EQ(column(durations, 0), a + u'|' + b);
  durations->sortByColumn(1, Qt::DescendingOrder);
  EXPECT_EQ(column(durations, 0), b + u'|' + a);
  durations->sortByColumn(4, Qt::AscendingOrder);
  EXPECT_EQ(column(durations, 4), QStringLiteral("0.500 s|9.000 s"));
  kinds->sortByColumn(0, Qt::AscendingOrder);
  EXPECT_EQ(column(kinds, 1), QStringLiteral("1|1|2|2"));
  auto times = [&](int iFirst, int iLast) {
    return TLogTexts::FormatDateTime(store.DateTime(TRecordIndex(iFirst))) + u'\t' +
           TLogTexts::FormatDateTime(store.DateTime(TRecordIndex(iLast)));
  };
  dlg->findChild<QPushButton*>(QStringLiteral("btnSummaryCopy"))->click();
  EXPECT_EQ(QApplication::clipboard()->text(),
            QStringLiteral("Kind\tCount\tFirst\tLast\n") + a + QStringLiteral("\t1\t") + times(1, 1) + u'\n' +
                QStringLiteral("IOTAModuleNotifier(A.pas).BeforeSave\t1\t") + times(0, 0) + u'\n' + b +
                QStringLiteral("\t2\t") + times(3, 5) + u'\n' +
                QStringLiteral("IOTAModuleNotifier(B.pas).BeforeSave\t2\t") + times(2, 4) +
                QStringLiteral("\n\nKind\tPairs\tShortest\tMean\tLongest\tTotal\n") + b +
                QStringLiteral("\t2\t0.250 s\t0.375 s\t0.500 s\t0.750 s\n") + a +
                QStringLiteral("\t1\t9.000 s\t9.000 s\t9.000 s\t9.000 s\n"));
  dlg->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Each column of the Notification Summary is as wide as its widest text, also where that text is
// not among the longest: a kind of wide letters among many longer ones of narrow letters.
TEST_F(LogView, TheSummaryColumnsFitTheirWidestTexts) {
  Form()->actClearExecute(nullptr);
  for (int i = 0; i < 40; ++i)
    Add(kivModuleNotifier,
        QStringLiteral("IOTAModuleNotifier(") + QString(40 + i, u'i') + QStringLiteral(").AfterSave"));
  Add(kivModuleNotifier, QStringLiteral("IOTAModuleNotifier(") + QString(24, u'W') + QStringLiteral(").AfterSave"), 2);
  const auto [dlg, table] = OpenSummary();
  ASSERT_NE(table, nullptr);
  const QFontMetrics fm(table->font());
  ASSERT_EQ(table->model()->rowCount(), 41);
  for (int row = 0; row < table->model()->rowCount(); ++row)
    for (int c = 0; c < 3; ++c) {
      const QString text = table->model()->index(row, c).data().toString();
      EXPECT_GT(table->columnWidth(c), fm.horizontalAdvance(text)) << c << ": " << text.toStdString();
    }
  CloseSummary(dlg);
}

// A long kind widens the Notification Summary, up to most of the screen, so that its times stay in
// sight: its columns fit in the table or the dialog is as wide as it may be.
TEST_F(LogView, TheSummaryWidensForALongKind) {
  const int most = QGuiApplication::primaryScreen()->availableGeometry().width() * 9 / 10;
  for (int length : {20, 60, 90, 400}) {
    Form()->actClearExecute(nullptr);
    Add(kivModuleNotifier,
        QStringLiteral("IOTAModuleNotifier(") + QString(length, u'w') + QStringLiteral(".pas).AfterSave"));
    const auto [dlg, table] = OpenSummary();
    ASSERT_NE(table, nullptr);
    // Kind, Count and First as wide as their texts, and Last as wide as First.
    int columns = table->columnWidth(2);
    for (int c = 0; c < 3; ++c) columns += table->columnWidth(c);
    const bool fits = columns <= table->viewport()->width();
    EXPECT_TRUE(fits || dlg->width() >= most) << length << ": " << dlg->width() << " of " << most;
    EXPECT_GE(dlg->width(), 720);
    EXPECT_LE(dlg->width(), std::max(720, most));
    CloseSummary(dlg);
  }
}

// While the list follows, the newest row stays in view when the list grows lower or higher.
TEST_F(LogView, AResizeKeepsTheNewestRowInView) {
  Add(kivWizard, "row", 300);
  Form()->resize(600, 400);
  Form()->show();
  TickAfter(300);
  QTableView* v = View();
  ASSERT_TRUE(Form()->LogView()->Follow().Following());
  for (int height : {200, 600, 300}) {
    SCOPED_TRACE(height);
    Form()->resize(600, height);
    QApplication::processEvents();
    EXPECT_EQ(v->rowAt(v->viewport()->height() - 1), 299);
  }
  Form()->hide();
}

// The list's row header is told of every rebuild, fewer rows or more: one section a row, the
// newest row selected, current and in view at its place, while the list follows; a row hidden
// in the list (the list never hides one itself) stays hidden.
TEST_F(LogView, ARebuildKeepsTheRowHeaderAndTheNewestRow) {
  for (int i = 0; i < 400; ++i) Add(i % 3 == 0 ? kivEditorNotifier : kivWizard, "row");
  Form()->resize(600, 400);
  Form()->show();
  TickAfter(300);
  QTableView* v = View();
  const auto toggle = [](int c) {
    Form()->findChild<QAction*>(QString::fromLatin1("actFilter%1").arg(c))->trigger();
    QApplication::processEvents();
  };
  struct {
    const char* name;
    std::function<void()> step;
    int rows;
  } steps[] = {
      {"the editor hidden: fewer rows", [&] { toggle(kivEditorNotifier); }, 266},
      {"shown again: more", [&] { toggle(kivEditorNotifier); }, 400},
      {"the wizard hidden", [&] { toggle(kivWizard); }, 134},
      {"the editor hidden too: none", [&] { toggle(kivEditorNotifier); }, 0},
      {"both shown", [&] { toggle(kivEditorNotifier), toggle(kivWizard); }, 400},
      {"a hidden row, then fewer rows", [&] { v->setRowHidden(10, true), toggle(kivEditorNotifier); }, 266},
  };
  const int h = v->verticalHeader()->defaultSectionSize();
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    s.step();
    ASSERT_EQ(v->model()->rowCount(), s.rows);
    EXPECT_EQ(v->verticalHeader()->count(), s.rows);
    if (s.rows == 0) continue;
    EXPECT_EQ(SelectedRow(), s.rows - 1);
    EXPECT_EQ(v->currentIndex().row(), s.rows - 1);
    const int hidden = v->isRowHidden(10) ? 1 : 0;
    EXPECT_EQ(v->rowViewportPosition(s.rows - 1), (s.rows - 1 - hidden) * h - v->verticalHeader()->offset());
    EXPECT_EQ(v->rowAt(v->viewport()->height() - 1), s.rows - 1);
  }
  EXPECT_TRUE(v->isRowHidden(10));
  v->setRowHidden(10, false);
  Form()->hide();
}

// Rows appended to a long list are laid out as the table view's own layout would have them,
// wherever the list is scrolled to: the scroll bar's range and steps, and the row at the top.
TEST_F(LogView, RowsAppendedToALongListScrollAsAFullLayout) {
  Form()->resize(600, 400);
  Form()->show();
  QTableView* v = View();
  QScrollBar* bar = v->verticalScrollBar();
  struct TState {
    int FMax, FPage, FStep, FValue, FOffset;
    bool operator==(const TState&) const = default;
  };
  const auto state = [&] {
    return TState{bar->maximum(), bar->pageStep(), bar->singleStep(), bar->value(), v->verticalHeader()->offset()};
  };
  // The rows told, then the list's delayed layout run: its scroll range covers every row.
  const auto append = [&](int n) {
    Add(kivWizard, "row", n);
    v->model()->submit();
    for (int i = 0; i < 100 && bar->maximum() + bar->pageStep() != v->model()->rowCount(); ++i)
      QApplication::processEvents();
  };
  struct {
    const char* name;
    std::function<void()> place;
  } cases[] = {
      {"at the bottom", [&] { v->scrollToBottom(); }},
      {"at the top", [&] { v->scrollToTop(); }},
      {"in the middle", [&] { bar->setValue(bar->maximum() / 2); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Form()->actClearExecute(nullptr);
    append(300);
    ASSERT_GT(bar->maximum(), 0);
    c.place();
    QApplication::processEvents();
    for (int n : {1, 50}) {
      SCOPED_TRACE(n);
      append(n);
      const TState appended = state();
      QMetaObject::invokeMethod(v, "updateGeometries");
      EXPECT_EQ(v->model()->rowCount(), bar->maximum() + bar->pageStep());
      EXPECT_TRUE(appended == state()) << "max " << appended.FMax << "/" << state().FMax << ", page " << appended.FPage
                                       << "/" << state().FPage << ", value " << appended.FValue << "/" << state().FValue
                                       << ", offset " << appended.FOffset << "/" << state().FOffset;
    }
  }
  Form()->hide();
}

// A burst of rows moves the selection and writes the status once, 234 ms after its first row (a
// frame before 250 ms, for the paint);
// counts carry the thousands separator.
TEST_F(LogView, ABurstIsRefreshedOnce) {
  struct {
    int rows;
    const char* status;
  } cases[] = {{20, "Showing 20 of 20 Messages"}, {1000, "Showing 1,000 of 1,000 Messages"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    Form()->actClearExecute(nullptr);
    TickAfter(1000);  // a quiet spell before the burst
    View()->selectionModel()->clear();
    const QString before = Panel0()->text();
    int selectionChanges = 0;
    auto conn =
        QObject::connect(View()->selectionModel(), &QItemSelectionModel::selectionChanged, [&] { ++selectionChanges; });
    // Within 100 ms.
    for (int i = 0; i < c.rows; ++i) {
      Add(kivIDENotifier, "IOTAIDENotifier.AfterCompile = Succeeded: True");
      if (i % (c.rows / 20) == 0) TickAfter(5);
    }
    TickAfter(233 - 5 * 20);  // 233 ms after the first row: not yet
    EXPECT_EQ(Panel0()->text(), before);
    EXPECT_EQ(selectionChanges, 0);
    TickAfter(1);
    EXPECT_EQ(Panel0()->text(), QString::fromLatin1(c.status));
    EXPECT_EQ(SelectedRow(), c.rows - 1);
    EXPECT_EQ(View()->currentIndex().row(), c.rows - 1);
    TickAfter(1000);  // done: later ticks change nothing
    EXPECT_EQ(selectionChanges, 1);
    QObject::disconnect(conn);
  }
}

// A steady stream, one row every 200 ms for 3 s: refreshed about four times a second, each row
// selected and counted at most 250 ms after it came (a timer that waits for a pause would not
// refresh until the stream ends).
TEST_F(LogView, AStreamIsRefreshedWhileItLasts) {
  TickAfter(1000);
  int refreshes = 0;
  QString last = Panel0()->text();
  std::vector<int> arrived;  // time of each row, in ms from the start
  for (int t = 0; t < 3000; t += 10) {
    if (t % 200 == 0) {
      Add(kivDebuggerNotifier, "IOTADebuggerNotifier.ProcessCreated = Process: Project1.exe");
      arrived.push_back(t);
    }
    TickAfter(10);
    if (Panel0()->text() != last) {
      ++refreshes;
      last = Panel0()->text();
    }
    // Every row that came 250 ms ago or earlier has been refreshed.
    int due = -1;
    for (size_t r = 0; r < arrived.size(); ++r)
      if (arrived[r] + 250 <= t + 10) due = int(r);
    if (due >= 0) {
      ASSERT_GE(SelectedRow(), due) << "at " << t << " ms";
      ASSERT_EQ(last, QString::fromLatin1("Showing %1 of %1 Messages").arg(SelectedRow() + 1)) << "at " << t << " ms";
    }
  }
  EXPECT_GE(refreshes, 11);
  EXPECT_LE(refreshes, 13);
}

TEST_F(LogView, ClearedWhileAnUpdateIsPending) {
  Add(kivWizard, "IOTAWizard.Execute", 3);
  TickAfter(251);
  ASSERT_EQ(Panel0()->text(), QString::fromLatin1("Showing 3 of 3 Messages"));
  ASSERT_EQ(SelectedRow(), 2);
  Add(kivWizard, "IOTAWizard.Modified");
  Form()->actClearExecute(nullptr);
  TickAfter(251);
  EXPECT_EQ(Panel0()->text(), QString::fromLatin1("Showing 0 of 0 Messages"));
  EXPECT_EQ(SelectedRow(), -1);
  EXPECT_FALSE(View()->currentIndex().isValid());
}

// Panel 0 counts the list's rows (hidden ones too) against all stored records.
TEST_F(LogView, CountsRowsAgainstRecords) {
  QAction* wizard = nullptr;
  for (QAction* a : Form()->findChildren<QAction*>())
    if (a->text() == QString::fromLatin1("Wizard Notifications")) wizard = a;
  ASSERT_NE(wizard, nullptr);
  Add(kivWizard, "IOTAWizard.Execute");
  Add(kivIDENotifier, "IOTAIDENotifier.AfterSave");
  Add(kivIDENotifier, "IOTAIDENotifier.BeforeSave");
  Form()->actFilterExecute(wizard);       // hides the wizard's row
  Add(kivWizard, "IOTAWizard.Modified");  // stored, no row
  TickAfter(251);
  EXPECT_EQ(Panel0()->text(), QString::fromLatin1("Showing 2 of 4 Messages"));
  EXPECT_EQ(SelectedRow(), 1);
  // Rows hidden by the expression still count as rows.
  Add(kivIDENotifier, "IOTAIDENotifier.AfterCompile");
  Type("aftersave");
  ASSERT_EQ(Form()->Rows().Visible().VisibleCount(), 1);
  TickAfter(251);
  EXPECT_EQ(Panel0()->text(), QString::fromLatin1("Showing 3 of 5 Messages"));
  Form()->actFilterExecute(wizard);
}

// A painted row: each token in its kind's colour, a match on aqua, the cell background beyond
// the text, the category image after the margin.
TEST_F(LogView, PaintsTokensInColour) {
  Form()->resize(1300, 300);
  Form()->show();
  View()->horizontalHeader()->resizeSection(1, 900);
  const QString msg =
      QString::fromLatin1("IOTAModuleNotifier90(Unit1.pas).AfterRename = OldFileName: a.pas, NewFileName: b.pas");
  TfrmDockableIDENotifications::AddNotification(kivModuleNotifier, msg);
  Add(kivModuleNotifier, "IOTAModuleNotifier90(Unit2.pas).Modified ?");
  QApplication::processEvents();

  struct Span {
    TKoToken token;
    int x0, x1;
  };
  // Where each token lies, as the painter measures it.
  auto spans = [&](const QString& strMessage, const QString& strRegEx, int iLeft) {
    std::vector<Span> out;
    QFont regular = View()->font(), bold = View()->font();
    regular.setBold(false);
    bold.setBold(true);
    const QFontMetricsF fr(regular, View()->viewport()), fb(bold, View()->viewport());
    const TKoMessageTokenizer tk(strMessage, strRegEx);
    qreal x = iLeft + TLogViewPainter::iTextIndent;
    for (int i = 0; i < tk.Count(); ++i) {
      const TKoToken t = tk.GetToken(i);
      const qreal w = (t.FTokenType == ttKeyword ? fb : fr).horizontalAdvance(t.FToken);
      out.push_back({t, int(std::ceil(x)), int(std::floor(x + w)) - 1});
      x += w;
    }
    return out;
  };
  auto grab = [] {
    View()->selectionModel()->clear();
    View()->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    return View()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  };
  // The darkest pixel of a span: the core of its glyphs.
  auto darkest = [](const QImage& img, const QRect& cell, const Span& s) {
    QColor best(255, 255, 255);
    for (int y = cell.top(); y < cell.bottom(); ++y)
      for (int x = s.x0; x <= std::min({s.x1, cell.right() - 1, img.width() - 1}); ++x) {
        const QColor c = img.pixelColor(x, y);
        if (c.red() + c.green() + c.blue() < best.red() + best.green() + best.blue()) best = c;
      }
    return best;
  };
  auto countColour = [](const QImage& img, const QRect& cell, int x0, int x1, QColor colour) {
    int n = 0;
    for (int y = cell.top(); y < cell.bottom(); ++y)
      for (int x = x0; x <= std::min({x1, cell.right() - 1, img.width() - 1}); ++x) n += img.pixelColor(x, y) == colour;
    return n;
  };
  const QColor aqua(0, 255, 255);

  // Without an expression no piece stands on aqua.
  {
    const QImage img = grab();
    const QRect cell = View()->visualRect(View()->model()->index(0, 1));
    EXPECT_EQ(countColour(img, cell, cell.left(), cell.right(), aqua), 0);
  }

  Type("file");
  ASSERT_EQ(Form()->Rows().Visible().VisibleCount(), 1);
  const QImage img = grab();
  const QRect cell = View()->visualRect(View()->model()->index(0, 1));
  ASSERT_GT(cell.height(), 10);
  const std::vector<Span> ss = spans(msg, QString::fromLatin1("file"), cell.left());
  ASSERT_EQ(ss.size(), 21u);
  const QColor base = View()->palette().color(QPalette::Active, QPalette::Base);
  int checked[5] = {};
  for (const Span& s : ss) {
    if (s.token.FTokenType == ttSpace) continue;
    SCOPED_TRACE(s.token.FToken.toStdString());
    const QColor c = darkest(img, cell, s);
    const int r = c.red(), g = c.green(), b = c.blue();
    switch (s.token.FTokenType) {
      case ttIdentifier:  // navy
        EXPECT_GT(b - r, 40);
        EXPECT_LE(std::abs(r - g), 12);
        break;
      case ttKeyword:  // black, bold strokes reach full cover
        EXPECT_LT(std::max({r, g, b}), 60);
        break;
      case ttSymbol:  // maroon
        EXPECT_GT(r - g, 40);
        EXPECT_LE(std::abs(g - b), 12);
        break;
      default: ADD_FAILURE() << "unexpected kind";
    }
    ++checked[s.token.FTokenType];
    const int onAqua = countColour(img, cell, s.x0, s.x1, aqua);
    if (s.token.FRegExMatch) EXPECT_GT(onAqua, (s.x1 - s.x0) * cell.height() / 4);
    else EXPECT_EQ(onAqua, 0);
  }
  EXPECT_EQ(checked[ttIdentifier], 3);
  EXPECT_EQ(checked[ttKeyword], 8);
  EXPECT_EQ(checked[ttSymbol], 7);
  // Beyond the text the cell keeps its background; the grid lines are black.
  EXPECT_EQ(img.pixelColor(cell.right() - 3, cell.center().y()), base);
  EXPECT_EQ(img.pixelColor(cell.right(), cell.center().y()), QColor(0, 0, 0));
  EXPECT_EQ(img.pixelColor(cell.center().x(), cell.bottom()), QColor(0, 0, 0));
  // The category image sits after the column margin, in its colour.
  EXPECT_EQ(img.pixelColor(cell.left() + 4 + 8, cell.top() + cell.height() / 2), CategoryColour(kivModuleNotifier));

  // A selected row: the tokens stand on the selection colour, which the list shows unfocused too.
  View()->selectionModel()->select(View()->model()->index(0, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  View()->clearFocus();
  const QImage sel = View()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(sel.pixelColor(cell.right() - 3, cell.center().y()),
            View()->palette().color(QPalette::Active, QPalette::Highlight));
  EXPECT_GT(countColour(sel, cell, ss[10].x0, ss[10].x1, aqua), 0);
}

// A message wider than the column is cut at its right edge.
TEST_F(LogView, LongMessageIsClippedToTheCell) {
  Form()->resize(1000, 300);
  Form()->show();
  View()->horizontalHeader()->resizeSection(1, 200);
  Add(kivIDENotifier,
      "IOTAIDENotifier.FileNotification = NotifyCode: ofnFileOpened, FileName: "
      "Unit1.pas, Cancel: False, More: 1, More: 2, More: 3, More: 4");
  QApplication::processEvents();
  View()->selectionModel()->clear();
  const QImage img = View()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect cell = View()->visualRect(View()->model()->index(0, 1));
  const QColor base = View()->palette().color(QPalette::Active, QPalette::Base);
  for (int x = cell.right() + 1; x < cell.right() + 40 && x < img.width(); ++x)
    for (int y = cell.top(); y < cell.bottom(); ++y) ASSERT_EQ(img.pixelColor(x, y), base) << x << "," << y;
}

// A long message is tokenized and drawn only as far as the cell shows, with the same pixels as
// when it is drawn whole: text well past the edge, text so narrow (zero-width spaces) that the
// first try falls short of the edge, right-to-left text, matches of the expression all along.
TEST_F(LogView, LongMessageDrawnAsFarAsTheCellShowsLooksTheSame) {
  Form()->resize(1000, 400);
  Form()->show();
  const QString piece = QString::fromLatin1("Unit1.pas notifier file, ");
  QString structured = QString::fromLatin1("IOTAMessageNotifier.MessageGroupAdded = Group: ");
  while (structured.size() < 300000) structured += piece;
  const QString narrow =
      QString::fromLatin1("IOTAIDENotifier.Plain = Text: ") + QString(3000, QChar(0x200B)) + piece.repeated(400);
  const QString rtl = QString::fromLatin1("IOTAIDENotifier.Rtl = Text: ") + piece.repeated(20) +
                      QString::fromUtf8("\u0645\u0631\u062d\u0628\u0627 ").repeated(2000);
  for (const QString& m : {structured, narrow, rtl}) TfrmDockableIDENotifications::AddNotification(kivIDENotifier, m);
  auto* delegate = static_cast<TLogViewDelegate*>(View()->itemDelegate());
  for (const char* filter : {"", "notifier|file", "e"}) {
    Type("\x1b");
    Type(filter);
    for (int width : {200, 900}) {
      View()->horizontalHeader()->resizeSection(1, width);
      QApplication::processEvents();
      View()->selectionModel()->clear();
      delegate->SetClipLongMessages(false);
      const QImage whole = View()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
      delegate->SetClipLongMessages(true);
      const QImage clipped = View()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
      EXPECT_TRUE(whole == clipped) << filter << " " << width;
    }
  }
  delegate->SetClipLongMessages(true);
}

// 16 x 16: lime all round, a circle of the category colour inside a one-pixel black outline
// within (2, 2)-(14, 14), right and bottom edges excluded.
TEST(CategoryImages, CirclesInCategoryColours) {
  const QColor lime(0, 255, 0), black(0, 0, 0);
  for (int c = 0; c < iNotificationCount; ++c) {
    SCOPED_TRACE(c);
    const QImage img = TLogViewPainter::CategoryBitmap(TTrelIDENotification(c)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(img.size(), QSize(16, 16));
    const QColor colour = CategoryColour(c);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const QColor p = img.pixelColor(x, y);
        if (x < 2 || y < 2 || x > 13 || y > 13) EXPECT_EQ(p, lime) << x << "," << y;
        else EXPECT_TRUE(p == lime || p == black || p == colour) << x << "," << y;
      }
    // The outline touches the box on all four sides; the inside is the colour.
    for (auto [x, y] : {std::pair{2, 7}, {13, 7}, {7, 2}, {7, 13}, {2, 8}, {13, 8}, {8, 2}, {8, 13}})
      EXPECT_EQ(img.pixelColor(x, y), black) << x << "," << y;
    for (auto [x, y] : {std::pair{7, 7}, {8, 8}, {4, 8}, {11, 7}, {7, 4}, {8, 11}})
      EXPECT_EQ(img.pixelColor(x, y), colour) << x << "," << y;
    // Corners of the box stay outside the circle.
    for (auto [x, y] : {std::pair{2, 2}, {13, 2}, {2, 13}, {13, 13}}) EXPECT_EQ(img.pixelColor(x, y), lime);
    // The symmetric circle: mirror pixels agree.
    for (int y = 2; y < 14; ++y)
      for (int x = 2; x < 14; ++x) {
        EXPECT_EQ(img.pixelColor(x, y), img.pixelColor(15 - x, y)) << x << "," << y;
        EXPECT_EQ(img.pixelColor(x, y), img.pixelColor(x, 15 - y)) << x << "," << y;
      }
    // Lime is the transparent colour of the image.
    const QImage icon = TLogViewPainter::CategoryImage(TTrelIDENotification(c)).pixmap(16, 16).toImage();
    EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(icon.pixelColor(8, 8).alpha(), 255);
    EXPECT_EQ(icon.pixelColor(8, 8).rgb(), colour.rgb());
  }
}

}  // namespace

namespace {
// The message cell's text part as drawText draws it: each token (cut where a match starts or ends)
// drawn alone on its own opaque background, the next one where the drawn text ended. The list's
// kept pieces must give these very pixels.
struct TDrawTextMessages : QStyledItemDelegate {
  QString FRegEx;
  static QRect TextPart(const QRect& Cell) { return Cell.adjusted(TLogViewPainter::iTextIndent, 0, -1, -1); }
  void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    const QRect r = TextPart(o.rect);
    const QColor back = o.state & QStyle::State_Selected ? o.palette.color(QPalette::Active, QPalette::Highlight)
                                                         : o.palette.color(QPalette::Active, QPalette::Base);
    p->save();
    p->setClipRect(r);
    p->fillRect(r, back);
    p->setBackgroundMode(Qt::OpaqueMode);
    QFont fonts[2] = {o.font, o.font};
    fonts[0].setBold(false);
    fonts[1].setBold(true);
    const TKoMessageTokenizer tk(i.data().toString(), FRegEx);
    qreal x = r.left();
    for (int t = 0; t < tk.Count(); ++t) {
      const TKoToken token = tk.GetToken(t);
      p->setFont(fonts[token.FTokenType == ttKeyword ? 1 : 0]);
      // By kind: identifier, keyword, symbol, space, unknown.
      const QColor colours[] = {QColor(0, 0, 128), QColor(0, 0, 0), QColor(128, 0, 0),
                                o.palette.color(QPalette::Active, QPalette::Text), QColor(255, 0, 0)};
      p->setPen(colours[token.FTokenType]);
      p->setBackground(token.FRegExMatch ? QColor(0, 255, 255) : back);
      QRectF drawn;
      p->drawText(QRectF(x, r.top(), r.right() + 1 - x, r.height()),
                  Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, token.FToken, &drawn);
      x += drawn.width();
    }
    p->restore();
  }
};
}  // namespace

// The messages' pixels are those of their tokens drawn one by one, with and without an expression
// that cuts tokens, in a selected row, and after the cells' kept layouts have seen other texts
// for the same records (the list cleared and filled again) and another font.
TEST_F(LogView, MessagesLookAsTheirTokensDrawnOneByOne) {
  Form()->resize(1300, 300);
  Form()->show();
  View()->horizontalHeader()->resizeSection(1, 900);
  const char* first[] = {
      "IOTAModuleNotifier90(Unit1.pas).AfterRename = OldFileName: a.pas, NewFileName: b.pas",
      "IOTAIDENotifier.FileNotification = NotifyCode: ofnFileOpened, FileName: Unit1.pas, Cancel: False",
      "INTAEditorServicesNotifier.EditorViewModified = EditWindow: TEditWindow.Unit1.pas,\tTab: 1 ?"};
  const char* second[] = {
      "IOTAProjectFileStorageNotifier.GetName = Result: TTrelNotifications.ProjectFileStorageNotifier",
      "IOTACompileNotifier.ProjectCompileFinished = Project: Project1.dproj, Result: crOTAFailed",
      "IOTADebuggerNotifier.BreakpointAdded = Breakpoint: Unit1.pas (12)"};
  TDrawTextMessages reference;
  auto check = [&](const char* strWhat) {
    SCOPED_TRACE(strWhat);
    // The rows added are told to the list now, not at the next refresh.
    View()->model()->submit();
    QApplication::processEvents();
    View()->setItemDelegateForColumn(1, &reference);
    const QImage want = View()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    View()->setItemDelegateForColumn(1, nullptr);
    const QImage got = View()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(View()->model()->rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
      // Within the frame a selected row has.
      const QRect r =
          TDrawTextMessages::TextPart(View()->visualRect(View()->model()->index(row, 1))).adjusted(0, 2, -2, -2);
      int differ = 0;
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right() && x < got.width(); ++x) differ += want.pixel(x, y) != got.pixel(x, y);
      EXPECT_EQ(differ, 0) << "row " << row;
    }
  };
  for (const char* const* texts : {first, second}) {
    Form()->actClearExecute(nullptr);
    for (int i = 0; i < 3; ++i) Add(kivIDENotifier, texts[i]);
    for (const char* filter : {"", "file|Notifier|e"}) {
      Type("\x1b");
      Type(filter);
      reference.FRegEx = QString::fromLatin1(filter);
      View()->selectionModel()->clear();
      check(filter);
      View()->selectionModel()->select(View()->model()->index(1, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      check("selected");
    }
  }
  QFont larger = View()->font();
  larger.setPointSize(larger.pointSize() + 3);
  View()->setFont(larger);
  check("larger font");
}

// The date cell's text where the style itself draws it (the cell less its grid lines), selected
// or not, and cut with an ellipsis in a narrow column.
TEST_F(LogView, DatesLookAsTheStyleDrawsThem) {
  struct TStyled : QStyledItemDelegate {
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
      QStyleOptionViewItem opt = o;
      opt.rect.adjust(0, 0, -1, -1);
      QStyledItemDelegate::paint(p, opt, i);
    }
  } reference;
  Form()->resize(1300, 300);
  Form()->show();
  for (int i = 0; i < 3; ++i) Add(kivIDENotifier, "IOTAIDENotifier.FileNotification = NotifyCode: ofnFileOpened");
  for (int width : {185, 240, 90}) {
    View()->horizontalHeader()->resizeSection(0, width);
    for (bool selected : {false, true}) {
      SCOPED_TRACE(testing::Message() << width << (selected ? " selected" : ""));
      View()->selectionModel()->clear();
      View()->model()->submit();
      if (selected)
        View()->selectionModel()->select(View()->model()->index(1, 0),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      QApplication::processEvents();
      View()->setItemDelegateForColumn(0, &reference);
      const QImage want = View()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
      View()->setItemDelegateForColumn(0, nullptr);
      const QImage got = View()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
      ASSERT_EQ(View()->model()->rowCount(), 3);
      for (int row = 0; row < 3; ++row) {
        // Within the frame a selected row has.
        const QRect r = View()->visualRect(View()->model()->index(row, 0)).adjusted(2, 2, -3, -3);
        int differ = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
          for (int x = r.left(); x <= r.right(); ++x) differ += want.pixel(x, y) != got.pixel(x, y);
        EXPECT_EQ(differ, 0) << "row " << row;
      }
    }
  }
}

// A key press into a long list paints the first screen of its pass while the pass runs, laid out
// as the whole result is, and the whole result then paints nothing again, rows nor header: the list following its
// newest row, paused on a row (near either end too), several rows selected. What it shows in the
// end is what the same key shows without a first screen.
TEST_F(LogView, AKeyPressPaintsItsFirstScreenAsTheWholeResultShowsIt) {
  for (int i = 0; i < 70000; ++i)
    Add(i % 3 ? kivModuleNotifier : kivIDENotifier,
        QString::fromLatin1(i % 3 ? "IOTAModuleNotifier(Unit%1.pas).AfterSave" : "FileNotification = Unit%1.pas")
            .arg(i));
  Form()->resize(700, 420);
  Form()->show();
  TickAfter(300);
  TLogView* v = Form()->LogView();
  struct TPaints : QObject {
    int FPaints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      FPaints += e->type() == QEvent::Paint;
      return false;
    }
  } paints;
  // The viewport as the first screen painted it, and how many paints came after.
  struct TEarly : TLogRows::IListener {
    TEarly(TLogView* View, TPaints* Paints) : FView(View), FPaints(Paints) {}
    TLogView* FView;
    TPaints* FPaints;
    QImage FImage;
    int FPaintsThen = -1;
    void RowsPreviewed() override {
      FImage = FView->viewport()->grab().toImage();
      FHeader = FView->horizontalHeader()->grab().toImage();
      FPaintsThen = FPaints->FPaints;
    }
    QImage FHeader;
  } early(v, &paints);
  Form()->Rows().AddListener(&early);
  v->viewport()->installEventFilter(&paints);
  v->horizontalHeader()->viewport()->installEventFilter(&paints);
  const auto typed = [](const char* s) {
    for (const char* p = s; *p; ++p) {
      QChar k = QLatin1Char(*p);
      Form()->Rows().KeyPress(k);
    }
  };
  const int last = 69999;
  struct {
    const char* name;
    std::function<void()> place;
    const char* before;  // typed first, without a first screen
    char key;
  } cases[] = {
      {"following, a first letter", [] {}, "", 'M'},
      {"following, the word grows", [] {}, "Modu", 'l'},
      {"paused on a row", [&] { v->GoToRow(TVisibleRow(35000)); }, "", 'M'},
      {"paused on a row that goes", [&] { v->GoToRow(TVisibleRow(35001)); }, "", 'M'},
      {"paused near the first row", [&] { v->GoToRow(TVisibleRow(3)); }, "", 'M'},
      {"paused near the last row", [&] { v->GoToRow(TVisibleRow(last - 2)); }, "", 'M'},
      {"paused on several rows",
       [&] {
         v->GoToRow(TVisibleRow(40000));
         v->selectionModel()->select(QItemSelection(v->model()->index(39998, 0), v->model()->index(40003, 1)),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
       },
       "Mod", 'u'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = [&] {
      typed("\x1b");
      typed(c.before);
      QApplication::processEvents();
      v->PauseFollowing(false);
      QApplication::processEvents();
      c.place();
      QApplication::processEvents();
    };
    start();
    early.FPaintsThen = -1;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (QChar(QLatin1Char(c.key)).toUpper().unicode() - u'A'),
                    Qt::NoModifier, QString(QLatin1Char(c.key)));
    QApplication::sendEvent(v, &press);
    ASSERT_GE(early.FPaintsThen, 0) << "no first screen";
    const int paintsThen = early.FPaintsThen;
    QApplication::processEvents();
    EXPECT_EQ(paints.FPaints, paintsThen) << "painted again";
    const QImage got = v->viewport()->grab().toImage();
    EXPECT_TRUE(got == early.FImage);
    EXPECT_TRUE(v->horizontalHeader()->grab().toImage() == early.FHeader);
    // The same key without a first screen.
    start();
    const char key[] = {c.key, 0};
    typed(key);
    QApplication::processEvents();
    EXPECT_TRUE(v->viewport()->grab().toImage() == got);
  }
  v->viewport()->removeEventFilter(&paints);
  v->horizontalHeader()->viewport()->removeEventFilter(&paints);
  Form()->Rows().RemoveListener(&early);
  Form()->hide();
}
