/*
 * Builds the actions of the log list, puts them in its context menu and carries them out on the
 * rows now shown. ShowMenu notes the row under the pointer in FMenuRow; the row commands read it
 * when triggered and first ask MenuOnRow, because lines keep arriving while the menu is open. Copy
 * and the filter on the selection work from SelectedRows instead. Categories, capture, clear and
 * undo belong to the window: they go out through callbacks, and an unset callback makes the
 * command do nothing. Copy, the message view and the export read the records through FRows.
 */
#include "TrelLogCommands.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSet>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>

#include "TrelLogRows.h"
#include "TrelLogTexts.h"
#include "TrelLogTimeDisplay.h"
#include "TrelLogView.h"
#include "TrelRegExFilter.h"

namespace {
const char* const strCsvFilter = "CSV (*.csv)";
const char* const strJsonLinesFilter = "JSON Lines (*.jsonl)";
const char* const strTraceFilter = "Trace (*.json)";

// The export types the dialog offers, each with its filter and its file ending.
struct TExportType {
  // This text is both what the dialog lists and the key ExportTypeOf looks up, so it has to be the
  // same string in both places.
  const char* FFilter;
  // The ending without its dot; the dot is put in front where a file name is changed.
  const char* FSuffix;
  TLogExportFormat FFormat;
};
// The order is that of the dialog's type list. The first entry is also the fallback of
// ExportTypeOf, and ExportWithDialog starts with its ending as the default suffix.
const TExportType ExportTypes[] = {{strCsvFilter, "csv", TLogExportFormat::Csv},
                                   {strJsonLinesFilter, "jsonl", TLogExportFormat::JsonLines},
                                   {strTraceFilter, "json", TLogExportFormat::Trace}};
// Compares the whole filter text, case included. A text that is none of the three gives the CSV
// entry, so callers need no check for a missing type.
const TExportType& ExportTypeOf(const QString& strFilter) {
  for (const TExportType& t : ExportTypes)
    if (strFilter == QLatin1String(t.FFilter)) return t;
  return ExportTypes[0];
}
}  // namespace

// View and Parent are used here without a check and must exist. The callbacks are set after
// construction, which is why the lambdas test them when they run and not here.
TLogCommands::TLogCommands(TLogRows& Rows, TLogView* View, QWidget* Parent)
    : QObject(Parent), FRows(Rows), FView(View), FParent(Parent) {
  actCopy = MakeAction("actCopy", "Copy", [this] { Copy(false); });
  actCopy->setShortcut(QKeySequence::Copy);
  actCopyMessage = MakeAction("actCopyMessage", "Copy message only", [this] { Copy(true); });
  actSelectAll = MakeAction("actSelectAll", "Select all", [this] { FView->selectAll(); });
  actSelectAll->setShortcut(QKeySequence::SelectAll);
  // The menu's shortcuts are the list's own keys; shown in the menu, not taken a second time.
  for (QAction* a : {actCopy, actSelectAll}) a->setShortcutContext(Qt::WidgetShortcut);
  actShowOnlyCategory = MakeAction("actShowOnlyCategory", "Show only this row's category", [this] {
    // The row is checked again at the click: it may have been filtered out or cleared since the
    // menu opened.
    if (!MenuOnRow() || !OnCategories) return;
    const TTrelIDENotification c = FRows.MessageList().NotificationType(FRows.Visible().RecordOf(FMenuRow));
    TTrelIDENotifications only;
    only.Include(c);
    OnCategories(only);
  });
  actHideCategory = MakeAction("actHideCategory", "Hide this row's category", [this] {
    if (!MenuOnRow() || !OnCategories) return;
    // Starts from the categories shown now and takes one out, so hiding twice in a row leaves both
    // categories hidden.
    TTrelIDENotifications shown = FRows.MessageFilter();
    shown.Exclude(FRows.MessageList().NotificationType(FRows.Visible().RecordOf(FMenuRow)));
    OnCategories(shown);
  });
  actShowMessage = MakeAction("actShowMessage", "Show Message...", [this] { ShowMessage(); });
  actShowAllCategories = MakeAction("actShowAllCategories", "Show All Categories", [this] {
    if (OnCategories) OnCategories(TTrelIDENotifications::All());
  });
  actFilterOnSelection =
      MakeAction("actFilterOnSelection", "Filter on the selected text", [this] { FilterOnSelection(); });
  actCaptureLog = MakeAction("actCaptureLog", "Capture", [this] {
    if (OnCapture) OnCapture();
  });
  actCaptureLog->setCheckable(true);
  actClearLog = MakeAction("actClearLog", "Clear", [this] {
    if (OnClear) OnClear();
  });
  // Wherever the focus is in the window; the list also takes them itself (HandleKey) when they are
  // handed to it directly.
  actCaptureLog->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  actClearLog->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  for (QAction* a : {actCaptureLog, actClearLog}) {
    // This context works for the widget an action was added to and its children, so the addAction
    // on the window is what makes both keys work there.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    FParent->addAction(a);
  }
  // The menu's check follows capture, whoever switched it.
  QObject::connect(actCaptureLog, &QAction::triggered, this, [this] {
    // A checkable action flips its own check before it emits triggered. MakeAction's connection
    // was made first, so OnCapture has already run here, and the check is set to what Capturing
    // then tells, even if the switch did not take place. setChecked does not emit triggered, so
    // this does not loop.
    if (Capturing) actCaptureLog->setChecked(Capturing());
  });
  actUndoClear = MakeAction("actUndoClear", "Undo Clear", [this] {
    if (OnUndoClear) OnUndoClear();
  });
  actUndoClear->setShortcut(QKeySequence::Undo);
  actUndoClear->setShortcutContext(Qt::WidgetShortcut);
  actExport = MakeAction("actExportVisibleRows", "Export visible rows...", [this] { ExportWithDialog(); });
  FView->OnCopy = [this] { Copy(false); };
  // The key arrives whether or not the menu would offer Undo Clear, so the question the menu asks
  // is asked here too.
  FView->OnUndo = [this] {
    if (CanUndoClear && CanUndoClear() && OnUndoClear) OnUndoClear();
  };
  QObject::connect(FView, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { ShowMenu(p); });
}

// The window owns the action, while the connection is bound to this object and ends with it, so
// Run is not called on a destroyed TLogCommands. The checked flag that triggered carries is
// dropped.
QAction* TLogCommands::MakeAction(const char* strName, const char* strText, std::function<void()> Run) {
  auto* a = new QAction(QString::fromUtf8(strText), FParent);
  a->setObjectName(QString::fromLatin1(strName));
  QObject::connect(a, &QAction::triggered, this, [Run = std::move(Run)] { Run(); });
  return a;
}

// Compares the noted row number with the count of this moment: row 7 no longer passes once 5 rows
// are left.
bool TLogCommands::MenuOnRow() const { return FMenuRow.Valid() && FMenuRow.Value() < FRows.Visible().VisibleCount(); }

std::vector<TVisibleRow> TLogCommands::SelectedRows() const {
  std::vector<TVisibleRow> rows;
  const QItemSelectionModel* sel = FView->selectionModel();
  if (!sel) return rows;
  // A run may reach past the rows there are now; what lies beyond this count is left out.
  const int count = FRows.Visible().VisibleCount();
  // Runs of rows, not a list of indexes: Ctrl+A on a million rows stays cheap until it is read.
  std::vector<std::pair<int, int>> runs;
  for (const QItemSelectionRange& r : sel->selection()) runs.emplace_back(r.top(), r.bottom());
  std::sort(runs.begin(), runs.end());
  // The first row not yet taken. Runs can overlap: with 2 to 5 and 4 to 8, the first leaves next
  // at 6 and the second adds 6 to 8, so no row comes twice.
  int next = 0;
  for (const auto& [top, bottom] : runs)
    for (int row = std::max(top, next); row <= bottom && row < count; ++row) {
      rows.push_back(TVisibleRow(row));
      next = row + 1;
    }
  return rows;
}

// With nothing selected the clipboard keeps what it had.
void TLogCommands::Copy(bool boolMessageOnly) {
  const std::vector<TVisibleRow> selected = SelectedRows();
  if (selected.empty()) return;
  // Every record of a selected row, those folded into it included.
  std::vector<TMatchedRow> rows;
  // A visible row stands for Repeats consecutive matched rows: one that begins at matched row 10
  // with 3 repeats gives 10, 11 and 12.
  for (TVisibleRow v : selected)
    for (TMatchedRow m = FRows.Visible().MatchedOf(v), end(m.Value() + FRows.Visible().Repeats(v)); m < end;
         m = m.Next())
      rows.push_back(m);
  const TMsgNotificationList& store = FRows.MessageList();
  // The time display matters when dates are copied; a copy of the messages alone takes the path
  // below in every mode.
  if (!boolMessageOnly && FTime && FTime->Mode() != TLogTimeMode::TimeOfDay) {
    // Relative or delta times: each row's date as the column shows it (a time the list shows
    // for a row, so a folded row gives its first record).
    QString text;
    for (size_t i = 0; i < selected.size(); ++i) {
      // The line break goes between rows, so the text does not end with one.
      if (i > 0) text.append(u'\n');
      text.append(FTime->Text(FRows, selected[i]));
      text.append(u'\t');
      const TMsgText msg = store.Message(FRows.Visible().RecordOf(selected[i]));
      // A message is held as Latin-1 or as UTF-16; appending it in its own form saves building a
      // QString per row.
      if (msg.IsLatin1()) text.append(msg.Latin1());
      else text.append(msg.Utf16());
    }
    QApplication::clipboard()->setText(text);
    return;
  }
  const QString text = TLogExport::CopyText(
      qsizetype(rows.size()),
      [&](qsizetype i) {
        const TRecordIndex rec = FRows.Visible().RecordOf(rows[size_t(i)]);
        return TLogExportRow{store.DateTime(rec), store.NotificationType(rec), store.Message(rec)};
      },
      boolMessageOnly);
  QApplication::clipboard()->setText(text);
}

QString TLogCommands::EscapeRegEx(QStringView strText) { return RegExLiteral(strText); }

// Builds one expression out of the selected messages. They are escaped before they are joined, so
// a dot or a bar inside a message matches itself, and just the bars put in by the join separate
// alternatives.
void TLogCommands::FilterOnSelection() {
  const std::vector<TVisibleRow> rows = SelectedRows();
  if (rows.empty()) return;
  QStringList parts;
  QSet<QString> seen;
  for (TVisibleRow row : rows) {
    const QString part = EscapeRegEx(FRows.MessageList().Message(FRows.Visible().RecordOf(row)).ToString());
    // Equal messages enter once, in the order of their first row: A, B, A becomes A|B. The set
    // keeps this quick for a large selection.
    if (!seen.contains(part)) {
      seen.insert(part);
      parts << part;
    }
  }
  // FilterMessages takes no expression of its own, so the new one has to be set first.
  FRows.SetRegExFilter(parts.join(u'|'));
  FRows.FilterMessages();
}

QString TLogCommands::Export(const QString& strFileName, TLogExportFormat eFormat) const {
  // Every record of the visible rows, those folded into them included; their durations while the
  // Duration column is shown.
  return TLogExport::WriteRows(FRows, strFileName, eFormat, DurationsShown && DurationsShown());
}

void TLogCommands::ShowMessage() {
  if (!MenuOnRow()) return;
  // The record is looked up once, before the dialog exists; later changes of the rows do not alter
  // what it shows.
  const TRecordIndex rec = FRows.Visible().RecordOf(FMenuRow);
  // Not modal, and a copy of the text: the log goes on, and may be cleared, while it is open.
  auto* dlg = new QDialog(FParent);
  dlg->setObjectName(QString::fromLatin1("dlgShowMessage"));
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->setWindowTitle(QString::fromLatin1("Message"));
  auto* layout = new QVBoxLayout(dlg);
  auto* about =
      new QLabel(QString::fromLatin1("%1   %2").arg(TLogTexts::LogViewGetText(FRows.MessageList(), rec, 0),
                                                    NotificationLabel(FRows.MessageList().NotificationType(rec))),
                 dlg);
  about->setObjectName(QString::fromLatin1("lblMessageAbout"));
  about->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* text = new QPlainTextEdit(dlg);
  text->setObjectName(QString::fromLatin1("edtMessage"));
  text->setReadOnly(true);
  text->setPlainText(FRows.MessageList().Message(rec).ToString());
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dlg);
  // A Close button has the reject role, so its click arrives as rejected, not accepted.
  QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::close);
  layout->addWidget(about);
  layout->addWidget(text, 1);
  layout->addWidget(buttons);
  dlg->resize(640, 360);
  dlg->open();
}

QString TLogCommands::SuggestedExportName(const QDateTime& Now) {
  // 5 March 2024, 14:07:09 gives notifications-20240305-140709.csv; names of this form sort by
  // time.
  return QString::fromLatin1("notifications-%1.csv").arg(Now.toString(QString::fromLatin1("yyyyMMdd-HHmmss")));
}

void TLogCommands::ExportWithDialog() {
  // Qt's own dialog, opened without blocking: the IDE keeps running while the user picks.
  auto* dlg = new QFileDialog(FParent, QString::fromLatin1("Export visible rows"));
  dlg->setObjectName(QString::fromLatin1("dlgExport"));
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  // The handler below looks for the line edit "fileNameEdit", which is part of Qt's own dialog and
  // not of a native one.
  dlg->setOption(QFileDialog::DontUseNativeDialog);
  dlg->setAcceptMode(QFileDialog::AcceptSave);
  dlg->setFileMode(QFileDialog::AnyFile);
  QStringList filters;
  for (const TExportType& t : ExportTypes) filters << QString::fromLatin1(t.FFilter);
  dlg->setNameFilters(filters);
  dlg->setDefaultSuffix(QString::fromLatin1("csv"));
  // A new name each time, in the folder the last export went to.
  if (!FExportFolder.isEmpty()) dlg->setDirectory(FExportFolder);
  dlg->selectFile(SuggestedExportName(QDateTime::currentDateTime()));
  QObject::connect(dlg, &QFileDialog::filterSelected, dlg, [dlg](const QString& f) {
    const QString suffix = QString::fromLatin1(ExportTypeOf(f).FSuffix);
    // Used for a name typed without an ending.
    dlg->setDefaultSuffix(suffix);
    // The name typed so far follows the type picked, so that JSON does not land in a .csv file.
    if (auto* name = dlg->findChild<QLineEdit*>(QString::fromLatin1("fileNameEdit"))) {
      const QString text = name->text();
      for (const TExportType& t : ExportTypes) {
        // With JSON Lines picked, notes.csv loses its 4 last characters and becomes notes.jsonl.
        // The dot belongs to the comparison, case counts, and a name with another ending, such as
        // notes.txt, stays as typed.
        const QString from = u'.' + QString::fromLatin1(t.FSuffix);
        if (!text.endsWith(from)) continue;
        name->setText(text.chopped(from.size()) + u'.' + suffix);
        break;
      }
    }
  });
  QObject::connect(dlg, &QFileDialog::fileSelected, this, [this, dlg](const QString& strFile) {
    // Noted before the export runs, so the next dialog opens in this folder even when the export
    // fails.
    FExportFolder = QFileInfo(strFile).absolutePath();
    // The type picked in the dialog decides the format, not the ending of the file name.
    const TLogExportFormat format = ExportTypeOf(dlg->selectedNameFilter()).FFormat;
    const QString error = Export(strFile, format);
    if (error.isEmpty()) {
      // The message needs a status bar somewhere in the window; without one a successful export
      // says nothing. It counts matched rows, not visible ones, because folded records are written
      // too.
      if (auto* bar = FParent->findChild<QStatusBar*>())
        bar->showMessage(QString::fromLatin1("Exported %1 rows to %2")
                             .arg(TLogTexts::FormatCount(double(FRows.Visible().MatchedCount())), strFile),
                         5000);
      return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, QString::fromLatin1("Export visible rows"), error,
                                QMessageBox::Ok, FParent);
    box->setObjectName(QString::fromLatin1("msgExportFailed"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
  });
  dlg->open();
}

// Compares with the shortcuts the actions carry, so a key changed in the constructor is followed
// here. Triggering the action takes the same path as its menu item.
bool TLogCommands::HandleKey(QKeyEvent* Event) {
  const QKeySequence key(Event->keyCombination());
  for (QAction* a : {actCaptureLog, actClearLog})
    if (a->shortcut() == key) {
      a->trigger();
      return true;
    }
  return false;
}

void TLogCommands::ShowMenu(const QPoint& Pos) {
  const QModelIndex at = FView->indexAt(Pos);
  // A point below the last row falls back to the current row. Without a current row the number is
  // -1, and the row commands are disabled.
  FMenuRow = TVisibleRow(at.isValid() ? at.row() : FView->currentIndex().row());
  const bool onRow = MenuOnRow();
  const bool anySelected = FView->selectionModel() && FView->selectionModel()->hasSelection();
  // These three work on the selection, the next three on the row the menu was opened on; the two
  // can differ.
  for (QAction* a : {actCopy, actCopyMessage, actFilterOnSelection}) a->setEnabled(anySelected);
  for (QAction* a : {actShowOnlyCategory, actHideCategory, actShowMessage}) a->setEnabled(onRow);
  actSelectAll->setEnabled(FRows.Visible().VisibleCount() > 0);
  // The menu is made anew for each opening and deletes itself. The actions belong to the window
  // and outlive it.
  auto* menu = new QMenu(FView);
  menu->setObjectName(QString::fromLatin1("mnuLogView"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addAction(actCopy);
  menu->addAction(actCopyMessage);
  menu->addAction(actSelectAll);
  menu->addAction(actShowMessage);
  menu->addSeparator();
  menu->addAction(actShowOnlyCategory);
  menu->addAction(actHideCategory);
  menu->addAction(actShowAllCategories);
  menu->addAction(actFilterOnSelection);
  menu->addSeparator();
  // Capture may have been switched elsewhere since the last opening, so the check is refreshed
  // before the menu is seen.
  if (Capturing) actCaptureLog->setChecked(Capturing());
  menu->addAction(actCaptureLog);
  menu->addAction(actClearLog);
  // Only while there is something to undo.
  if (CanUndoClear && CanUndoClear()) menu->addAction(actUndoClear);
  menu->addAction(actExport);
  // Called at each opening, since the menu is a new one; a default TVisibleRow tells the callback
  // that there is no row.
  for (const auto& items : MenuItems) items(menu, onRow ? FMenuRow : TVisibleRow());
  // Not blocking: lines keep arriving while the menu is open.
  menu->popup(FView->viewport()->mapToGlobal(Pos));
}
