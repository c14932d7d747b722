/*
 * Connects the find bar, the actions and the menus to the log's rows, and refreshes what depends
 * on them. Commands from menus, shortcuts, HandleKey and the find bar end in the same few methods,
 * which act on the current row, the selected rows or the row the context menu was opened on.
 * Visible row numbers shift as rows are hidden, so bookmarks and the time anchor are handed on as
 * record indexes. Changes of rows or selection come back as signals, which update the anchor and
 * queue a recount of the find status.
 */
#include "TrelLogFinding.h"

#include <QAction>
#include <QActionGroup>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

#include "TrelLogBookmarks.h"
#include "TrelLogFindBar.h"
#include "TrelLogKinds.h"
#include "TrelLogLook.h"
#include "TrelLogModels.h"
#include "TrelLogRows.h"
#include "TrelLogView.h"
#include "TrelLogViewPainter.h"

namespace {
// An eye with a stroke through it, lime transparent: rows hidden by their kind.
QImage HiddenKindsBitmap() {
  QImage img(16, 16, QImage::Format_RGB888);
  img.fill(QColor(0, 255, 0));
  QPainter p(&img);
  // The painter smooths nothing by default, so no edge pixel becomes a blend with the lime that
  // would no longer match the transparent colour.
  p.setPen(QColor(0, 0, 0));
  p.setBrush(QColor(255, 255, 255));
  p.drawEllipse(QRect(1, 4, 13, 7));
  p.setBrush(QColor(0, 0, 128));
  p.drawEllipse(QRect(5, 5, 5, 5));
  p.setPen(QPen(QColor(200, 0, 0), 2));
  p.drawLine(2, 14, 14, 1);
  p.end();
  return img;
}

// A kind as a menu item's text: an ampersand is not a mnemonic.
QString MenuText(QString strKind) { return strKind.replace(QLatin1Char('&'), QLatin1String("&&")); }

// Indexed by the number of the TLogTimeMode, so the order here must follow that of the modes.
const char* const strTimeCaptions[iTimeModeCount] = {"Time of Day", "Relative to Selected Row",
                                                     "Delta from Previous Row"};
}  // namespace

TLogFinding::TLogFinding(TLogRows& Rows, TLogView* View, TLogViewModel* Model, QWidget* Form)
    : QObject(Form), FRows(Rows), FView(View), FModel(Model), FForm(Form), FFindBar(new TLogFindBar(Form)) {
  actFind = MakeAction("actFind", "Find...", QKeySequence(Qt::CTRL | Qt::Key_F), [this] { OpenFind(); });
  actFindNext = MakeAction("actFindNext", "Find Next", QKeySequence(Qt::Key_F3), [this] { FindNext(true); });
  actFindPrevious =
      MakeAction("actFindPrevious", "Find Previous", QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { FindNext(false); });
  actToggleBookmark = MakeAction("actToggleBookmark", "Toggle Bookmark", QKeySequence(Qt::CTRL | Qt::Key_F2),
                                 [this] { ToggleBookmark(); });
  actNextBookmark =
      MakeAction("actNextBookmark", "Next Bookmark", QKeySequence(Qt::Key_F2), [this] { GoToBookmark(true); });
  actPreviousBookmark = MakeAction("actPreviousBookmark", "Previous Bookmark", QKeySequence(Qt::SHIFT | Qt::Key_F2),
                                   [this] { GoToBookmark(false); });
  actClearBookmarks = MakeAction("actClearBookmarks", "Clear Bookmarks", {}, [this] { ClearBookmarks(); });
  // FMenuRow is read when the item is triggered, not now; AddMenuItems sets it each time it fills
  // the menu.
  actHideKind = MakeAction("actHideKind", "Hide Lines Like This", {}, [this] { HideKind(FMenuRow); });
  actHideKindEveryFile = MakeAction("actHideKindEveryFile", "Hide Lines Like This in Every File", {},
                                    [this] { HideKind(FMenuRow, true); });
  actShowAllKinds = MakeAction("actShowAllKinds", "Show All Kinds", {}, [this] {
    if (FRows.ShowAllKinds()) KindsChanged();
  });

  // The time display: one of three, from the header's context menu on the date column.
  auto* group = new QActionGroup(this);
  group->setExclusive(true);
  for (int m = 0; m < iTimeModeCount; ++m) {
    // The name is built in a temporary that lasts until this statement ends, and MakeAction copies
    // it into a QString; m = 1 gives "actTimeDisplay1".
    QAction* a = MakeAction(QString::fromLatin1("actTimeDisplay%1").arg(m).toLatin1().constData(), strTimeCaptions[m],
                            {}, [this, m] { SetTimeMode(TLogTimeMode(m)); });
    a->setCheckable(true);
    a->setChecked(m == 0);
    group->addAction(a);
    FTimeActions.push_back(a);
  }
  // Column 0 is the date column; the header menu of another column gets none of these items.
  FView->HeaderMenuItems.push_back([this](QMenu* Menu, int iColumn) {
    if (iColumn != 0) return;
    for (QAction* a : FTimeActions) Menu->addAction(a);
  });

  // Hidden Kinds: pressed while any kind is hidden; its menu lists them.
  actHiddenKinds = new QAction(QStringLiteral("Hidden Kinds"), this);
  actHiddenKinds->setObjectName(QStringLiteral("actHiddenKinds"));
  actHiddenKinds->setIcon(TLogLook::PixelIcon(HiddenKindsBitmap()));
  actHiddenKinds->setCheckable(true);
  mnuHiddenKinds = new QMenu(FView);
  mnuHiddenKinds->setObjectName(QStringLiteral("mnuHiddenKinds"));
  QObject::connect(mnuHiddenKinds, &QMenu::aboutToShow, this, [this] { FillKindsMenu(); });
  // A click on the pressed button shows every kind; the next click hides those kinds again.
  QObject::connect(actHiddenKinds, &QAction::triggered, this, [this] {
    // With A and B hidden, the first click remembers both and shows them, and the second hides
    // both again. With nothing hidden and nothing remembered, the click changes no rows.
    if (!FRows.HiddenKinds().IsEmpty()) {
      FKindsShownByButton = FRows.HiddenKinds().Kinds();
      FRows.ShowAllKinds();
    } else if (!FKindsShownByButton.isEmpty()) {
      // The member is emptied before the loop runs over the old list. The kinds go to FRows
      // directly, as this class's own HideKind takes a row rather than a kind.
      for (const QString& k : std::exchange(FKindsShownByButton, {})) FRows.HideKind(k);
    }
    // The click has already flipped the check mark; this sets it again from the kinds that are
    // really hidden.
    KindsChanged();
  });
  KindsChanged();

  // The find bar.
  FFindBar->OnTextEdited = [this](const QString& s) {
    FFind.SetText(s);
    if (!s.isEmpty()) {
      // Typing goes to the first match at or after the selected row.
      const TVisibleRow row = FFind.Find(FRows, CurrentRow(), true, true);
      if (row.Valid()) GoTo(row);
    }
    // The row is gone to at once; every match is counted for "N of M" when the window next has
    // a moment.
    FView->PaintSource().SetFind(!FFindBar->isHidden() && !FFind.Text().isEmpty() ? &FFind : nullptr);
    FView->viewport()->update();
    UpdateFindStatusSoon();
  };
  FFindBar->OnMatchCase = [this](bool boolOn) {
    FFind.SetMatchCase(boolOn);
    // Takes the same path as typing, so the list moves to a match under the new case rule and the
    // matches are counted again.
    FFindBar->OnTextEdited(FFindBar->Text());
  };
  FFindBar->OnNext = [this] { FindNext(true); };
  FFindBar->OnPrevious = [this] { FindNext(false); };
  FFindBar->OnClose = [this] { CloseFind(); };
  FFindBar->OnKey = [this](QKeyEvent* e) { return HandleKey(e); };

  // The status and the relative times follow the rows and the selection.
  auto rowsChanged = [this] {
    UpdateAnchor();
    if (!FFindBar->isHidden()) UpdateFindStatusSoon();
  };
  QObject::connect(FModel, &QAbstractItemModel::modelReset, this, rowsChanged);
  QObject::connect(FModel, &QAbstractItemModel::rowsInserted, this, rowsChanged);
  // These two follow the selection model the view has at this moment, so the view must have its
  // model before this object is built; setting another model on it would bring a new selection
  // model that is not connected here.
  QObject::connect(FView->selectionModel(), &QItemSelectionModel::currentChanged, this, rowsChanged);
  QObject::connect(FView->selectionModel(), &QItemSelectionModel::selectionChanged, this, rowsChanged);
  // The model is given the address of the member, so this object has to live as long as the model
  // draws dates with it.
  FModel->SetTimeDisplay(&FTime);
}

QAction* TLogFinding::MakeAction(const char* strName, const char* strText, const QKeySequence& Key,
                                 std::function<void()> Run) {
  auto* a = new QAction(QString::fromUtf8(strText), FForm);
  a->setObjectName(QString::fromLatin1(strName));
  // An action without a key is not added to the form; it is reached through the menus it is put
  // in.
  if (!Key.isEmpty()) {
    a->setShortcut(Key);
    // Wherever the focus is in the window; the list and the find bar also take the keys
    // themselves (HandleKey) when they are handed to them directly.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    FForm->addAction(a);
  }
  // With this object as the context, the connection ends when it is destroyed, even if the form
  // still holds the action.
  QObject::connect(a, &QAction::triggered, this, [Run = std::move(Run)] { Run(); });
  return a;
}

void TLogFinding::AddToolButtons(QToolBar* Bar) {
  auto* btn = new QToolButton(Bar);
  btn->setObjectName(QStringLiteral("tbtnHiddenKinds"));
  btn->setDefaultAction(actHiddenKinds);
  btn->setMenu(mnuHiddenKinds);
  // The face of the button triggers actHiddenKinds, while the arrow beside it opens the list of
  // kinds.
  btn->setPopupMode(QToolButton::MenuButtonPopup);
  btn->setIconSize(QSize(16, 16));
  Bar->addWidget(btn);
}

void TLogFinding::AddMenuItems(QMenu* Menu, TVisibleRow Row) {
  const bool onRow = Row.Valid() && Row.Value() < FRows.Visible().VisibleCount();
  // Kept for the two Hide items, which are triggered later and carry no row. Off a row it is made
  // invalid, and both items are disabled, as HideKind would otherwise fall back to the current
  // row.
  FMenuRow = onRow ? Row : TVisibleRow();
  actHideKind->setEnabled(onRow);
  actHideKindEveryFile->setEnabled(onRow);
  actShowAllKinds->setEnabled(!FRows.HiddenKinds().IsEmpty());
  actClearBookmarks->setEnabled(!FRows.Bookmarks().IsEmpty());
  Menu->addSeparator();
  Menu->addAction(actFind);
  Menu->addAction(actFindNext);
  Menu->addAction(actFindPrevious);
  Menu->addSeparator();
  Menu->addAction(actToggleBookmark);
  Menu->addAction(actNextBookmark);
  Menu->addAction(actPreviousBookmark);
  Menu->addAction(actClearBookmarks);
  Menu->addSeparator();
  Menu->addAction(actHideKind);
  Menu->addAction(actHideKindEveryFile);
  Menu->addAction(actShowAllKinds);
  // The time display, also here: the keyboard reaches this menu (the menu key), not the header's.
  QMenu* time = Menu->addMenu(QStringLiteral("Time Display"));
  time->setObjectName(QStringLiteral("mnuTimeDisplay"));
  for (QAction* a : FTimeActions) time->addAction(a);
}

bool TLogFinding::HandleKey(QKeyEvent* Event) {
  const QKeyCombination k = Event->keyCombination();
  // The whole combination has to match, modifiers included: Ctrl+F2 toggles a bookmark and is not
  // taken for the F2 of Next Bookmark.
  for (QAction* a : {actFind, actFindNext, actFindPrevious, actToggleBookmark, actNextBookmark, actPreviousBookmark})
    if (a->shortcut() == QKeySequence(k)) {
      a->trigger();
      return true;
    }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Find
// ---------------------------------------------------------------------------------------------

void TLogFinding::SetFindState(const std::pair<QString, bool>& State) {
  // FFind is set here as well as the bar, because the bar's SetFind reports nothing back. The list
  // does not move; only the marking and the status change.
  FFind.SetText(State.first);
  FFind.SetMatchCase(State.second);
  FFindBar->SetFind(State.first, State.second);
  FindHighlightChanged();
}

void TLogFinding::OpenFind() {
  // The bar is shown first, since FindHighlightChanged marks matches only when it is not hidden.
  FFindBar->Open();
  FFind.SetText(FFindBar->Text());
  FindHighlightChanged();
}

void TLogFinding::CloseFind() {
  // Hidden before the update, so that the marking goes away. FFind keeps its text, which lets F3
  // continue the search with the bar closed.
  FFindBar->hide();
  FindHighlightChanged();
  FView->setFocus();
}

void TLogFinding::FindNext(bool boolForward) {
  // With the bar closed, the last text again; with no text yet, the bar to type it.
  if (FFind.Text().isEmpty()) {
    OpenFind();
    return;
  }
  // The last argument is false here and true while typing: the next match is looked for beyond the
  // current row, so that repeated F3 moves on instead of finding the same row.
  const TVisibleRow row = FFind.Find(FRows, CurrentRow(), boolForward, false);
  if (row.Valid()) GoTo(row);
  // Updated even when nothing was found; the selection then stays where it was.
  UpdateFindStatus();
}

void TLogFinding::UpdateFindStatus() {
  FFindBar->SetStatus(FFind.Text().isEmpty() ? QString() : FFind.Status(FRows, CurrentRow()));
}

void TLogFinding::UpdateFindStatusSoon() {
  if (FStatusPending) return;
  // Once for a burst of changes, when the window next has a moment.
  FStatusPending = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before the count, so a change that arrives from then on queues a new one. A hundred
    // insertions before the timer fires cost one count, not a hundred.
    FStatusPending = false;
    UpdateFindStatus();
  });
}

void TLogFinding::FindHighlightChanged() {
  // isHidden asks only about the bar itself; isVisible would also be false while the window around
  // it is not shown yet.
  FView->PaintSource().SetFind(!FFindBar->isHidden() && !FFind.Text().isEmpty() ? &FFind : nullptr);
  UpdateFindStatus();
  FView->viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// Bookmarks, kinds, the time display
// ---------------------------------------------------------------------------------------------

void TLogFinding::ToggleBookmark() {
  std::vector<TVisibleRow> rows = SelectedRows();
  // With no selection, the current row alone is toggled; with neither, the list of records stays
  // empty.
  if (rows.empty() && CurrentRow().Valid()) rows.push_back(CurrentRow());
  std::vector<TRecordIndex> records;
  records.reserve(rows.size());
  // Bookmarks are kept by record, so they stay with their message when hiding or showing kinds
  // renumbers the visible rows.
  for (TVisibleRow v : rows) records.push_back(FRows.Visible().RecordOf(v));
  FRows.Bookmarks().Toggle(std::move(records));
  FView->viewport()->update();
}

void TLogFinding::GoToBookmark(bool boolForward) {
  // Comes before the visible rows and the current row are read, so that the search uses the list
  // as this call leaves it.
  FModel->submit();
  const TVisibleRow row = FRows.Bookmarks().Next(FRows.Visible(), CurrentRow(), boolForward);
  if (row.Valid()) GoTo(row);
}

void TLogFinding::ClearBookmarks() {
  FRows.Bookmarks().Clear();
  FView->viewport()->update();
}

void TLogFinding::HideKind(TVisibleRow Row, bool boolEveryInstance) {
  // A call without a usable row means the current one; if there is none either, or the row lies
  // past the end of the list, nothing is hidden.
  if (!Row.Valid()) Row = CurrentRow();
  if (!Row.Valid() || Row.Value() >= FRows.Visible().VisibleCount()) return;
  QString kind = MessageKind(FRows.MessageList().Message(FRows.Visible().RecordOf(Row))).toString();
  if (boolEveryInstance) kind = TLogHiddenKinds::EveryInstance(kind);
  // The list keeps the user's place through the rebuild, as it does for a category toggled.
  if (!FRows.HideKind(kind)) return;
  // Forgets what the button showed earlier. Say it showed A and B, then C is hidden here and Show
  // All Kinds is chosen: without this, the next click on the button would hide A and B again.
  FKindsShownByButton.clear();
  KindsChanged();
}

void TLogFinding::KindsChanged() {
  QStringList kinds = FRows.HiddenKinds().Kinds();
  // setChecked does not emit triggered, so the button's click handler is not run by this.
  actHiddenKinds->setChecked(!kinds.isEmpty());
  // As the user reads them: an entry for every file by its kind without an instance.
  for (QString& k : kinds) k = TLogHiddenKinds::EntryText(k);
  // Sorted after the conversion, so the order is that of the texts the user sees.
  kinds.sort();
  QString hint = QStringLiteral("Hidden Kinds: ");
  if (kinds.isEmpty()) {
    hint += QStringLiteral("none");
  } else {
    constexpr qsizetype iNamed = 10;
    hint += kinds.mid(0, iNamed).join(QStringLiteral(", "));
    // Twelve kinds give ten names and " and 2 more"; exactly ten are all named, with nothing
    // added.
    if (kinds.size() > iNamed) hint += QStringLiteral(" and %1 more").arg(kinds.size() - iNamed);
  }
  actHiddenKinds->setToolTip(hint);
}

void TLogFinding::FillKindsMenu() {
  // Deletes the items made by the last filling, which the menu owns. actShowAllKinds belongs to
  // the form, so it survives and is added again below.
  mnuHiddenKinds->clear();
  std::vector<std::pair<QString, QString>> kinds;  // as the user reads each, and the entry
  for (const QString& kind : FRows.HiddenKinds().Kinds()) kinds.emplace_back(TLogHiddenKinds::EntryText(kind), kind);
  // Sorted by the text shown, then by the entry, so two entries that read alike both keep their
  // place in the menu.
  std::sort(kinds.begin(), kinds.end());
  for (const auto& entry : kinds) {
    // A copy for the lambda to hold, as the local list is gone by the time an item is clicked.
    const QString kind = entry.second;
    QAction* a = mnuHiddenKinds->addAction(MenuText(entry.first));
    QObject::connect(a, &QAction::triggered, this, [this, kind] {
      if (FRows.ShowKind(kind)) KindsChanged();
    });
  }
  mnuHiddenKinds->addSeparator();
  actShowAllKinds->setEnabled(!FRows.HiddenKinds().IsEmpty());
  mnuHiddenKinds->addAction(actShowAllKinds);
}

void TLogFinding::SetTimeMode(TLogTimeMode eMode) {
  FTime.SetMode(eMode);
  // Needed when the mode comes from the settings and not from a click. The exclusive group
  // unchecks the other two, and no triggered signal comes back to this method.
  FTimeActions[size_t(eMode)]->setChecked(true);
  // The anchor is brought up to date before the dates are announced as changed, so relative times
  // start from the right row.
  UpdateAnchor();
  FModel->DatesChanged();
}

void TLogFinding::UpdateAnchor() {
  const QItemSelectionModel* sel = FView->selectionModel();
  int row = -1;
  if (sel) {
    const QModelIndex current = sel->currentIndex();
    // The current row counts only while it is selected: Ctrl+click can deselect a row and leave it
    // current. Otherwise the top of the first selected range is taken.
    if (current.isValid() && sel->isRowSelected(current.row(), QModelIndex())) row = current.row();
    else if (sel->hasSelection()) row = sel->selection().first().top();
  }
  // The selection may still name a row past the end while the rows change; that gives an invalid
  // index, meaning no anchor.
  const TRecordIndex anchor =
      row >= 0 && row < FRows.Visible().VisibleCount() ? FRows.Visible().RecordOf(TVisibleRow(row)) : TRecordIndex();
  // Several signals can arrive for one click; those that leave the anchor alone stop here without
  // a repaint.
  if (anchor == FTime.Anchor()) return;
  FTime.SetAnchor(anchor);
  if (FTime.Mode() == TLogTimeMode::RelativeToSelected) FView->viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// The list's rows
// ---------------------------------------------------------------------------------------------

void TLogFinding::GoTo(TVisibleRow Row) { FView->GoToRow(Row); }

TVisibleRow TLogFinding::CurrentRow() const {
  const QModelIndex current = FView->currentIndex();
  // Unlike UpdateAnchor, this accepts a current row that is not selected, so find and bookmarks
  // continue from where the keyboard is.
  if (current.isValid() && current.row() < FRows.Visible().VisibleCount()) return TVisibleRow(current.row());
  const QItemSelectionModel* sel = FView->selectionModel();
  if (sel && sel->hasSelection()) return TVisibleRow(sel->selection().first().top());
  return TVisibleRow();
}

std::vector<TVisibleRow> TLogFinding::SelectedRows() const {
  std::vector<TVisibleRow> rows;
  const QItemSelectionModel* sel = FView->selectionModel();
  if (!sel) return rows;
  const int count = FRows.Visible().VisibleCount();
  for (const QItemSelectionRange& r : sel->selection())
    for (int row = r.top(); row <= r.bottom() && row < count; ++row) rows.push_back(TVisibleRow(row));
  // Ranges come in the order they were selected and can repeat a row: 5 to 7 and then 2 to 3
  // become 2, 3, 5, 6, 7, each once.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}
