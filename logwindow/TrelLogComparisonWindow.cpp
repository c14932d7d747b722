/*
 * Compares two log sides on a worker thread and shows the result as a table of kind counts above a
 * list of aligned lines. Run reads the toggles and the ignored names, compares FA with FB and
 * stores FResult, and Fill then refills the tables from it. The line models hold only pointers to
 * the window's sides and indexes into its result, so a new result has to be followed by a Reset of
 * both. FRunCancel is set while a long comparison runs; new sides, a swap or a second run are
 * turned away then, because the worker reads the sides by reference.
 */
#include "TrelLogComparisonWindow.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPointer>
#include <QProgressDialog>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <chrono>
#include <future>

using TLogDiff::TEdit;
using TLogDiff::TOp;

namespace {
QString L1(const char* p) { return QString::fromLatin1(p); }
}  // namespace

// The aligned sequence as rows: every line, or (folded) each run of equal lines as one row that
// counts them. A view over the window's result, read as it is drawn.
class TLogComparisonLines : public QAbstractTableModel {
 public:
  TLogComparisonLines(const TLogComparisonWindow& Window, QObject* Parent)
      : QAbstractTableModel(Parent), FWindow(Window) {}
  // Has to follow each change of the result: the rows are indexes into its script, and an index
  // kept from a longer script would read past the end of a shorter one. The sides are kept as
  // pointers, so they must live as long as the model is drawn.
  void Reset(const TLogCompareSide* A, const TLogCompareSide* B, bool boolFold) {
    beginResetModel();
    FA = A;
    FB = B;
    FRows.clear();
    const auto& script = FWindow.Result().FScript;
    FFolded = boolFold;
    // Walks the script once, taking a whole run of equal lines or one changed line at a time. For
    // three equal lines, one deleted, one added and one equal, FRows becomes (0,3), (3,1), (4,1),
    // (5,1): six script lines in four rows.
    if (boolFold)
      for (size_t i = 0; i < script.size();) {
        size_t j = i;
        if (script[i].FOp == TOp::Equal)
          while (j < script.size() && script[j].FOp == TOp::Equal) ++j;
        else j = i + 1;
        FRows.push_back({int64_t(i), int64_t(j - i)});
        i = j;
      }
    endResetModel();
  }
  int rowCount(const QModelIndex& Parent = QModelIndex()) const override {
    // FA is null until the first Reset, so an unfilled model has no rows and nothing asks it for a
    // side's text.
    if (Parent.isValid() || !FA) return 0;
    return FFolded ? int(FRows.size()) : int(FWindow.Result().FScript.size());
  }
  int columnCount(const QModelIndex& = QModelIndex()) const override { return 2; }
  // The script line a row begins with, and how many it stands for.
  std::pair<int64_t, int64_t> Span(int iRow) const {
    // Unfolded, the row number is the script index itself. In the example in Reset, folded row 1
    // gives (3,1), the deleted line.
    return FFolded ? FRows[size_t(iRow)] : std::pair<int64_t, int64_t>(iRow, 1);
  }
  QVariant headerData(int iSection, Qt::Orientation eOrientation, int iRole) const override {
    if (eOrientation != Qt::Horizontal || iRole != Qt::DisplayRole) return {};
    return iSection == 0 ? L1("Line") : L1("Arguments That Differ");
  }
  QVariant data(const QModelIndex& Index, int iRole) const override {
    if (!Index.isValid() || !FA) return {};
    const auto [first, count] = Span(Index.row());
    const TLogComparison& r = FWindow.Result();
    const TEdit& e = r.FScript[size_t(first)];
    if (iRole == Qt::DisplayRole || iRole == Qt::ToolTipRole) {
      if (Index.column() == 1) {
        // Changed lines have a text on one side only and a folded run stands for many, so neither
        // has a pair of messages to set against each other.
        if (e.FOp != TOp::Equal || count != 1) return {};
        const QString& a = FA->Text(e.FA);
        const QString& b = FB->Text(e.FB);
        // Lines aligned as equal can still differ in their text, as when only kinds are compared
        // or an argument is ignored.
        return a == b ? QVariant() : QVariant(TLogCompare::DifferingArguments(a, b));
      }
      // A run of one equal line is drawn as the line itself, since a count would save no row.
      if (count > 1) return QString::fromLatin1("  %1 equal lines").arg(count);
      // The operation's own value is the character put before the text.
      return QChar(char(e.FOp)) + TLogCompare::LineText(r, *FA, *FB, e);
    }
    if (iRole == Qt::ForegroundRole && e.FOp != TOp::Equal) {
      // The palette is read at each drawing, so a switch between a light and a dark theme needs no
      // Reset.
      const bool dark = QApplication::palette().color(QPalette::Base).lightness() < 128;
      return e.FOp == TOp::Delete ? QColor(dark ? 0xff7b72 : 0xb31d28) : QColor(dark ? 0x7ee787 : 0x22863a);
    }
    if (iRole == Qt::BackgroundRole && e.FOp != TOp::Equal) {
      const bool dark = QApplication::palette().color(QPalette::Base).lightness() < 128;
      return e.FOp == TOp::Delete ? QColor(dark ? 0x3d1a1c : 0xffeef0) : QColor(dark ? 0x12301b : 0xe6ffed);
    }
    return {};
  }

 private:
  const TLogComparisonWindow& FWindow;
  const TLogCompareSide* FA = nullptr;
  const TLogCompareSide* FB = nullptr;
  bool FFolded = false;
  // Each folded row's first script index and its length; empty while unfolded.
  std::vector<std::pair<int64_t, int64_t>> FRows;
};

TLogComparisonWindow::TLogComparisonWindow(QWidget* Form) : QWidget(Form, Qt::Window) {
  setObjectName(L1("frmComparison"));
  setWindowTitle(L1("Comparison"));
  // Closing only hides the window, so its sides and result stay and a pointer to it remains valid
  // for the next Show.
  setAttribute(Qt::WA_DeleteOnClose, false);
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  bar->setObjectName(L1("tbrComparison"));
  actKindsOnly = bar->addAction(L1("Compare Kinds Only"));
  actKindsOnly->setCheckable(true);
  actOnlyDifferences = bar->addAction(L1("Only Differences"));
  actOnlyDifferences->setCheckable(true);
  QAction* ignore = bar->addAction(L1("Ignore Arguments..."));
  bar->addSeparator();
  QAction* swap = bar->addAction(L1("Swap"));
  QAction* again = bar->addAction(L1("Compare Again"));
  bar->addSeparator();
  QAction* copy = bar->addAction(L1("Copy"));
  QAction* save = bar->addAction(L1("Save Comparison As..."));
  layout->addWidget(bar);

  tblKinds = new QTableWidget(0, 4, this);
  tblKinds->setObjectName(L1("tblCompareKinds"));
  tblKinds->setHorizontalHeaderLabels({L1("Kind"), L1("A"), L1("B"), L1("Difference")});
  tblKinds->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  tblKinds->verticalHeader()->hide();
  tblKinds->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  tblKinds->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  tblKinds->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tblKinds->setSelectionBehavior(QAbstractItemView::SelectRows);
  layout->addWidget(tblKinds, 1);

  // One model follows the fold toggle and feeds the view; the other stays unfolded and is found by
  // its object name.
  FShownLines = new TLogComparisonLines(*this, this);
  FAllLines = new TLogComparisonLines(*this, this);
  FAllLines->setObjectName(L1("mdlCompareLines"));
  tblLines = new QTableView(this);
  tblLines->setObjectName(L1("tblCompareLines"));
  tblLines->setModel(FShownLines);
  tblLines->verticalHeader()->hide();
  // The line takes the room; the arguments that differ a column of their own beside it.
  tblLines->horizontalHeader()->setStretchLastSection(false);
  tblLines->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  tblLines->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Interactive);
  tblLines->setSelectionBehavior(QAbstractItemView::SelectRows);
  tblLines->setWordWrap(false);
  tblLines->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  tblLines->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  layout->addWidget(tblLines, 3);
  lblStatus = new QLabel(this);
  lblStatus->setObjectName(L1("lblCompareStatus"));
  layout->addWidget(lblStatus);
  resize(980, 600);

  // Comparing by kind changes the alignment itself, so this toggle needs a new run, whereas Only
  // Differences just folds the result already there.
  connect(actKindsOnly, &QAction::toggled, this, [this] { Run(); });
  connect(actOnlyDifferences, &QAction::toggled, this,
          [this] { FShownLines->Reset(&FA, &FB, actOnlyDifferences->isChecked()); });
  connect(ignore, &QAction::triggered, this, [this] { AskIgnored(); });
  connect(swap, &QAction::triggered, this, [this] {
    // The worker holds references to FA and FB, so exchanging them under it would be a data race.
    if (FRunCancel) return;
    std::swap(FA, FB);
    // Each origin travels with its side; otherwise a double-click would look for a line in the
    // other side's tab.
    std::swap(FOriginA, FOriginB);
    Run();
  });
  connect(again, &QAction::triggered, this, [this] {
    if (FRunCancel || !OnCompareAgain) return;
    // Made aside: sides that cannot be had leave the comparison shown as it is.
    TLogCompareSide a, b;
    TOrigin originA, originB;
    QString why;
    if (!OnCompareAgain(a, originA, b, originB, why)) return Status(why);
    FA = std::move(a);
    FB = std::move(b);
    FOriginA = std::move(originA);
    FOriginB = std::move(originB);
    Run();
  });
  connect(copy, &QAction::triggered, this,
          [this] { QApplication::clipboard()->setText(TLogCompare::UnifiedDiff(FResult, FA, FB)); });
  connect(save, &QAction::triggered, this, [this] { SaveAs(); });
  connect(tblLines, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) { LineActivated(i.row()); });
}

TLogComparisonWindow::~TLogComparisonWindow() {
  // The members are destroyed after this body, so the worker has to be stopped and waited for here
  // while FA and FB still exist. Both pointers lead to locals of Run, which is still on the stack
  // below, handling events.
  if (FRunCancel) {
    *FRunCancel = true;
    FRunDone->wait();
  }
}

// Only stores the names: it neither compares nor calls OnIgnoredChanged, so they take effect with
// the next run.
void TLogComparisonWindow::SetIgnored(const QStringList& Names) {
  FIgnored = Names;
  setProperty("compareIgnored", Names);  // what idehost reads before it asks for others
}

void TLogComparisonWindow::Show(TLogCompareSide A, TOrigin OriginA, TLogCompareSide B, TOrigin OriginB) {
  // Moving new sides in would pull the old ones away from the worker, so the arguments are dropped
  // and the comparison under way goes on.
  if (FRunCancel) return Status(L1("A comparison is still running: cancel it first"));
  FA = std::move(A);
  FB = std::move(B);
  FOriginA = std::move(OriginA);
  FOriginB = std::move(OriginB);
  Run();
  show();
  raise();
}

void TLogComparisonWindow::Run() {
  // The sides stay as they are while a comparison reads them (a second one waits its turn).
  if (FRunCancel) return;
  TLogCompareOptions options;
  options.FKindsOnly = actKindsOnly->isChecked();
  options.FIgnore = FIgnored;
  // These locals are shared with the worker by reference and must be declared before the future.
  // It is then destroyed first, and the destructor of a future from std::async waits for its
  // thread, so no way out of this method leaves the worker with dead references.
  std::atomic<bool> cancel{false};
  std::atomic<int> percent{0};
  options.FCancel = &cancel;
  // Called by the comparison while it runs, so it only stores a number; widgets may be touched
  // from the GUI thread alone.
  options.FProgress = [&](int p) { percent = p; };
  // On a thread of its own: past half a second the window shows how far it is and can cancel it.
  auto done = std::async(std::launch::async, [&] { return TLogCompare::Compare(FA, FB, options); });
  // No events are handled during this first wait, so a short comparison ends without a dialog and
  // nothing can re-enter the window. That is why FRunCancel may stay null until now.
  if (done.wait_for(std::chrono::milliseconds(500)) != std::future_status::ready) {
    // The window may go while the events are handled (the IDE closes): its destructor cancels the
    // run and waits for it, and this frame then touches nothing of the window's.
    FRunCancel = &cancel;
    FRunDone = &done;
    const QPointer<QWidget> alive(this);
    const QPointer<QProgressDialog> progress = new QProgressDialog(L1("Comparing..."), L1("Cancel"), 0, 100, this);
    progress->setObjectName(L1("dlgCompareProgress"));
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
      progress->setValue(percent);
      // Other calls into the window can arrive from here, which is what the checks of FRunCancel
      // are for.
      QApplication::processEvents();
      if (!alive) return;
      // Cancelling only raises the flag. The loop goes on until the worker has really ended, as it
      // still reads the sides and these locals.
      if (progress->wasCanceled()) cancel = true;
    }
    delete progress.data();
    // Both point into this frame and would dangle once it returns; clearing them also lets the
    // next run start.
    FRunCancel = nullptr;
    FRunDone = nullptr;
  }
  // A cancelled run also arrives here and replaces the earlier result, with FCancelled set.
  FResult = done.get();
  Fill();
  setProperty("compareRuns", property("compareRuns").toInt() + 1);
}

void TLogComparisonWindow::Fill() {
  setWindowTitle(QString::fromLatin1("Comparison: %1 with %2").arg(FB.FName, FA.FName));
  // With sorting on, an item set in the sorted column could move its row at once, and the
  // remaining cells would land in another kind's row.
  tblKinds->setSortingEnabled(false);
  tblKinds->setRowCount(int(FResult.FKinds.size()));
  for (int i = 0; i < int(FResult.FKinds.size()); ++i) {
    const TLogKindCount& k = FResult.FKinds[size_t(i)];
    tblKinds->setItem(i, 0, new QTableWidgetItem(k.FKind));
    // The difference is B less A: 5 in A and 3 in B give -2.
    const qsizetype values[] = {k.FA, k.FB, k.FB - k.FA};
    for (int c = 0; c < 3; ++c) {
      auto* item = new QTableWidgetItem;
      // Stored as a number so that the column sorts by value; as text, 10 would come before 9.
      item->setData(Qt::DisplayRole, QVariant::fromValue<qlonglong>(values[c]));
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      tblKinds->setItem(i, c + 1, item);
    }
  }
  // The window's order until a header is clicked.
  tblKinds->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  tblKinds->setSortingEnabled(true);
  tblKinds->setCurrentIndex(QModelIndex());
  FShownLines->Reset(&FA, &FB, actOnlyDifferences->isChecked());
  FAllLines->Reset(&FA, &FB, false);
  tblLines->setColumnWidth(1, 300);
  // Cancelling takes precedence over what the result says of itself; the line of counts appears
  // only when both have nothing to say.
  const QString says = FResult.FCancelled ? L1("Cancelled") : FResult.Says(FA, FB);
  setProperty("compareSays", says);
  Status(says.isEmpty() ? QString::fromLatin1("%1 lines in A, %2 in B, %3 differences")
                              .arg(FA.Count())
                              .arg(FB.Count())
                              .arg(TLogDiff::EditCount(FResult.FScript))
                        : says);
}

void TLogComparisonWindow::Status(const QString& strText) { lblStatus->setText(strText); }

// A folded run leads to its first line. A line in both sides is looked up in B, and only a deleted
// one in A.
void TLogComparisonWindow::LineActivated(int iRow) {
  const auto [first, count] = FShownLines->Span(iRow);
  const TEdit& e = FResult.FScript[size_t(first)];
  const bool inB = e.FOp != TOp::Delete;
  const TOrigin& origin = inB ? FOriginB : FOriginA;
  const TLogCompareSide& side = inB ? FB : FA;
  const int32_t line = inB ? e.FB : e.FA;
  // The side may have no tab, or no record for this line. A negative index is caught as well,
  // since as size_t it becomes larger than any list.
  if (origin.FTab < 0 || size_t(line) >= side.FRecords.size()) {
    Status(QString::fromLatin1("This line is only in %1, which is not open in a tab").arg(origin.FWhere));
    return;
  }
  // The text goes along with the record number so that the receiver can tell whether the record
  // still holds this message.
  if (OnGoTo && !OnGoTo(origin.FTab, side.FRecords[size_t(line)], side.Text(line)))
    Status(QString::fromLatin1("This line's row is no longer shown in %1").arg(origin.FWhere));
}

void TLogComparisonWindow::AskIgnored() {
  // Not modal to the IDE: the dialog opens and the window goes on.
  auto* dlg = new QInputDialog(this);
  dlg->setObjectName(L1("dlgIgnoreArguments"));
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->setWindowTitle(L1("Ignore Arguments"));
  dlg->setLabelText(L1("Arguments whose values are left out of the comparison, separated by commas:"));
  dlg->setTextValue(FIgnored.join(L1(", ")));
  connect(dlg, &QInputDialog::textValueSelected, this, [this](const QString& strText) {
    QStringList names;
    // Blank names are dropped and the rest trimmed: "a, ,b " gives a and b.
    for (const QString& n : strText.split(u',', Qt::SkipEmptyParts))
      if (!n.trimmed().isEmpty()) names << n.trimmed();
    // An unchanged list needs no new run. The order counts, so the same names rearranged compare
    // again.
    if (names == FIgnored) return;
    FIgnored = names;
    setProperty("compareIgnored", FIgnored);
    if (OnIgnoredChanged) OnIgnoredChanged(FIgnored);
    Run();
  });
  dlg->open();
}

void TLogComparisonWindow::SaveAs() {
  auto* dlg = new QFileDialog(this, L1("Save Comparison As"));
  dlg->setObjectName(L1("dlgSaveComparison"));
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->setAcceptMode(QFileDialog::AcceptSave);
  dlg->setNameFilter(L1("Unified diff (*.diff *.patch);;All files (*)"));
  dlg->setDefaultSuffix(L1("diff"));
  connect(dlg, &QFileDialog::fileSelected, this, [this](const QString& strFile) {
    QFile out(strFile);
    // Made when the file is chosen, not when the dialog opens, so it holds the result shown at
    // that moment.
    const QByteArray bytes = TLogCompare::UnifiedDiff(FResult, FA, FB).toUtf8();
    // A short write counts as a failure, and the flush brings out errors that buffering would hide
    // until the file is closed, when nobody would hear of them.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size() || !out.flush())
      Status(QString::fromLatin1("\"%1\" is not saved: %2").arg(strFile, out.errorString()));
    else Status(QString::fromLatin1("Saved \"%1\"").arg(strFile));
  });
  dlg->open();
}
