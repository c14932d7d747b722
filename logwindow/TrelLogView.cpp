#include "TrelLogView.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <limits>
#include <utility>

#include "TrelLogColumns.h"
#include "TrelLogLook.h"
#include "TrelLogModels.h"
#include "TrelLogRowHeader.h"
#include "TrelLogRows.h"
#include "TrelLogTexts.h"
#include "TrelLogToolTip.h"
#include "TrelLogViewPainter.h"

TLogView::TLogView(TLogRows& Rows, QAbstractItemModel* Model, QWidget* Parent)
    : QTableView(Parent), FRowsOf(Rows), FPaintSource(Rows) {
  // A table view: a flat list whose rows all have one height costs the same to lay out for a
  // million rows as for ten.
  setObjectName(QString::fromLatin1("FLogView"));
  setVerticalHeader(new TLogRowHeader(this));
  TLogViewPainter::StyleLogView(this);
  // The token colours are fixed, so the list keeps a light base of its own on any palette.
  // Its selection a light tint of the palette's highlight, framed in the highlight itself.
  setPalette(TLogLook::LightSelection(TLogLook::LightBase(palette())));
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  // Click, Shift+click, Ctrl+click and Shift+arrows pick rows; Ctrl+A picks them all.
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setContextMenuPolicy(Qt::CustomContextMenu);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setIconSize(QSize(16, 16));
  setTabKeyNavigation(false);
  setModel(Model);
  QHeaderView* header = horizontalHeader();
  header->setStretchLastSection(false);
  header->setSectionsMovable(false);
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header->resizeSection(0, 185);
  header->resizeSection(1, 640);
  FDelegate = new TLogViewDelegate(FPaintSource, this);
  setItemDelegate(FDelegate);
  FColumns = new TLogColumns(this);
  header->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(header, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    QHeaderView* h = horizontalHeader();
    auto* menu = new QMenu(h);
    menu->setObjectName(QString::fromLatin1("mnuLogHeader"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const int column = h->logicalIndexAt(p);
    for (const auto& items : HeaderMenuItems) items(menu, column);
    if (menu->isEmpty()) {
      delete menu;
      return;
    }
    menu->popup(h->viewport()->mapToGlobal(p));
  });
  // The user's wheel or scroll bar: at the bottom the list follows the newest row again.
  QObject::connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int) {
    const QScrollBar* bar = verticalScrollBar();
    UserMoved(bar->sliderPosition() >= bar->maximum());
  });
  FRowsOf.AddListener(this);
}

int TLogView::sizeHintForColumn(int iColumn) const {
  const int rows = model() ? model()->rowCount() : 0;
  const int lastColumn = model() ? model()->columnCount() - 1 : 1;
  if (rows == 0 || iColumn < 0 || iColumn > lastColumn) return QTableView::sizeHintForColumn(iColumn);
  // The rows in view: a fit never reads a million messages.
  int first = rowAt(0), last = rowAt(viewport()->height() - 1);
  if (first < 0) first = 0;
  if (last < 0) last = rows - 1;
  last = std::max(first, last);  // a list lower than a row still shows one
  int widest = 0;
  for (int row = first; row <= last; ++row) {
    const TRecordIndex rec = FRowsOf.Visible().RecordOf(TVisibleRow(row));
    // The message column is the last; a column between (the duration) is plain text as the date.
    widest = std::max(
        widest,
        iColumn == lastColumn
            ? TLogColumnWidths::MessageCellWidth(FRowsOf.MessageList().Message(rec).ToString(), font())
        : iColumn == 0
            ? TLogColumnWidths::DateCellWidth(TLogTexts::LogViewGetText(FRowsOf.MessageList(), rec, 0), font(), this)
            : TLogColumnWidths::DateCellWidth(model()->index(row, iColumn).data().toString(), font(), this));
  }
  return widest;
}

QModelIndex TLogView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
  const int rows = model() ? model()->rowCount() : 0;
  if (rows == 0) return QTableView::moveCursor(cursorAction, modifiers);
  const int column = currentIndex().isValid() ? currentIndex().column() : 0;
  const int row = currentIndex().isValid() ? currentIndex().row() : 0;
  // Every row has the one height: a page is the rows in view, less one that stays in sight.
  const int page = std::max(1, viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()) - 1);
  switch (cursorAction) {
    case MoveHome: return model()->index(0, column);
    case MoveEnd: return model()->index(rows - 1, column);
    case MovePageUp: return model()->index(std::max(0, row - page), column);
    case MovePageDown: return model()->index(std::min(rows - 1, row + page), column);
    default: return QTableView::moveCursor(cursorAction, modifiers);
  }
}

TLogView::~TLogView() {
  FRowsOf.RemoveListener(this);
  delete FColumns;
  FColumns = nullptr;
}

void TLogView::keyPressEvent(QKeyEvent* event) {
  if (OnShortcutKey && OnShortcutKey(event)) {
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::Copy)) {
    if (OnCopy) OnCopy();
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::Undo)) {
    if (OnUndo) OnUndo();
    event->accept();
    return;
  }
  const QModelIndex before = currentIndex();
  const qsizetype selected = SelectedRowCount();
  QTableView::keyPressEvent(event);
  UserActed(before, selected);
}

void TLogView::paintEvent(QPaintEvent* event) {
  // Another delegate set from outside paints as it likes.
  if (itemDelegate() != FDelegate) return QTableView::paintEvent(event);
  FDelegate->BeginGrid();
  QTableView::paintEvent(event);
  QPainter painter(viewport());
  FDelegate->EndGrid(&painter);
}

void TLogView::mousePressEvent(QMouseEvent* event) {
  QTableView::mousePressEvent(event);
  // A click picks a row even when it was the current one already.
  if (selectionModel()) UserMoved(AtNewestRow());
}

qsizetype TLogView::SelectedRowCount() const {
  if (!selectionModel()) return 0;
  // Whole rows are selected, one range a run of rows: no list of a million indexes.
  qsizetype n = 0;
  for (const QItemSelectionRange& r : selectionModel()->selection()) n += r.height();
  return n;
}

void TLogView::UserActed(const QModelIndex& Before, qsizetype iSelectedBefore) {
  if (!selectionModel()) return;
  if (currentIndex() == Before && SelectedRowCount() == iSelectedBefore) return;
  UserMoved(AtNewestRow());
}

void TLogView::UserMoved(bool boolAtNewest) {
  FFollow.UserMoved(boolAtNewest);
  if (OnFollowChanged) OnFollowChanged();
}

void TLogView::PauseFollowing(bool boolPaused) {
  FFollow.SetPaused(boolPaused);
  if (OnFollowChanged) OnFollowChanged();
  if (FFollow.Following()) SelectNewest(FRowsOf.Visible().LastVisible());
}

void TLogView::RowsRefreshed() {
  if (FFollow.Following()) SelectNewest(FRowsOf.Visible().LastVisible());
  else if (OnFollowChanged) OnFollowChanged();
}

TLogView::TPlace TLogView::PlaceNow() const {
  TPlace place;
  place.FScrolled = verticalScrollBar()->value();
  if (!selectionModel() || !model()) return place;
  const int told = model()->rowCount();
  const QModelIndex current = currentIndex();
  if (current.isValid() && current.row() < told) {
    place.FCurrent = FRowsOf.Visible().RecordOf(TVisibleRow(current.row()));
    place.FFromTop = current.row() - std::max(0, rowAt(0));
  }
  // A selection of a few thousand rows is kept row by row; Ctrl+A over a million is not.
  constexpr qsizetype iMostKept = 5000;
  if (SelectedRowCount() > iMostKept) return place;
  for (const QItemSelectionRange& r : selectionModel()->selection())
    for (int row = r.top(); row <= r.bottom() && row < told; ++row)
      place.FSelected.push_back(FRowsOf.Visible().RecordOf(TVisibleRow(row)));
  return place;
}

void TLogView::PutPlace(const TPlace& Place) {
  ApplyPlace(Place);
  if (!Place.FCurrent.Valid()) verticalScrollBar()->setValue(Place.FScrolled);
}

void TLogView::BeginRowsChange() {
  if (FChanges++ > 0) return;
  FPlace = TPlace();
  FPlace.FScrolled = verticalScrollBar()->value();
  // While following, the rows go as they always went: the refresh shows the newest. Another log's
  // rows keep nothing of this one's place (the window puts that log's own place back).
  if (FFollow.Following() || FRowsOf.Change().FOtherLog || !selectionModel() || !model()) return;
  FPlace = PlaceNow();
}

void TLogView::EndRowsChange() {
  if (--FChanges > 0) return;
  const TPlace place = std::exchange(FPlace, TPlace());
  if (!FFirstScreen.Kept()) {
    ApplyPlace(place);
    return;
  }
  // The whole result after its first screen: laid out at once, the viewport held as the first
  // screen left it and painted again only if the rows in view are not the ones it showed.
  // Without a place kept, the list keeps the scroll position it had before the first screen, as
  // far as the new rows reach.
  ApplyPlace(place);
  executeDelayedItemsLayout();
  if (!place.FCurrent.Valid()) verticalScrollBar()->setValue(place.FScrolled);
  FFirstScreen.Release(Screen());
}

void TLogView::RowsPreviewed() {
  if (FChanges != 1) return;
  // The models have been told the first screen's rows before this listener; it is laid out
  // with the place kept, as the whole result will be, and painted now, as the pass goes on.
  ApplyPlace(FPlace);
  executeDelayedItemsLayout();
  viewport()->repaint();
  FFirstScreen.Keep(Screen());
}

void TLogView::HoldFirstScreen() {
  // The column header is held too: its columns are the screen's.
  FFirstScreen.Hold({viewport(), horizontalHeader()->viewport()});
}

void TLogView::ApplyPlace(const TPlace& Place) {
  if (!Place.FCurrent.Valid() || !selectionModel() || !model() || FRowsOf.Visible().VisibleCount() == 0) return;
  // The models have been told the new rows before this listener.
  const int rows = model()->rowCount();
  const int row = std::clamp(FRowsOf.Visible().VisibleAtOrBefore(Place.FCurrent).Value(), 0, rows - 1);
  QItemSelection kept;
  for (TRecordIndex rec : Place.FSelected)
    if (const int r = FRowsOf.Visible().VisibleOf(rec).Value(); r >= 0 && r < rows)
      kept.select(model()->index(r, 0), model()->index(r, model()->columnCount() - 1));
  if (kept.isEmpty()) kept.select(model()->index(row, 0), model()->index(row, model()->columnCount() - 1));
  selectionModel()->setCurrentIndex(model()->index(row, 0), QItemSelectionModel::NoUpdate);
  selectionModel()->select(kept, QItemSelectionModel::ClearAndSelect);
  executeDelayedItemsLayout();
  verticalScrollBar()->setValue(std::max(0, row - Place.FFromTop));
  scrollTo(model()->index(row, 0));
}

void TLogView::LogViewKeyPress(QChar& Key) {
  const std::optional<TLogPreviewPlace> place = PreviewPlace();
  FRowsOf.KeyPress(Key, place ? &*place : nullptr);
}

void TLogView::FilterTo(const QString& strRegEx) {
  model()->submit();
  const std::optional<TLogPreviewPlace> place = PreviewPlace();
  FRowsOf.SetRegExFilter(strRegEx);
  FRowsOf.FilterMessages(place ? &*place : nullptr);
}

std::optional<TLogPreviewPlace> TLogView::PreviewPlace() const {
  const auto* m = dynamic_cast<const TLogViewModel*>(model());
  const int h = verticalHeader()->defaultSectionSize();
  // Only where a row's cells depend on its record alone, the rows are all told and all of one
  // height, and each scroll step is a row, as the list is made.
  if (!m || !m->RowsStandAlone() || itemDelegate() != FDelegate || !selectionModel() || !isVisible() || h <= 0 ||
      viewport()->height() < h || verticalScrollMode() != ScrollPerItem || verticalHeader()->sectionsHidden() ||
      m->rowCount() != FRowsOf.Visible().VisibleCount() || FRowsOf.Visible().Folded())
    return std::nullopt;
  // The rows wholly in view, and the matches the list needs around its place to lay them out as
  // it will once the pass is done: a screen and a margin on each side, so that neither end of
  // the rows found is taken for an end of the list.
  const int inView = viewport()->height() / h;
  const int margin = inView + 2;
  TLogPreviewPlace place;
  const int told = m->rowCount();
  const QModelIndex current = currentIndex();
  if (!FFollow.Following() && current.isValid() && current.row() < told) {
    // The current row kept at its height in the list (EndRowsChange), when it is wholly in view.
    const int fromTop = current.row() - std::max(0, rowAt(0));
    if (fromTop < 0 || fromTop >= inView) return std::nullopt;
    place.FAt = TLogPreviewPlace::TAt::Record;
    place.FRecord = FRowsOf.Visible().RecordOf(TVisibleRow(current.row()));
    place.FBefore = fromTop + 1 + margin;
    place.FAfter = inView + margin;
    return place;
  }
  // No place kept: the list keeps its scroll position, its top row's number, as far as the new
  // rows reach. At its end that is the last rows when the pass leaves no more rows; elsewhere,
  // the rows from that number on, found from the first row.
  const QScrollBar* bar = verticalScrollBar();
  if (bar->value() > 0 && bar->value() == bar->maximum()) {
    place.FAt = TLogPreviewPlace::TAt::End;
    place.FBefore = inView + margin;
    return place;
  }
  place.FAt = TLogPreviewPlace::TAt::Start;
  place.FAfter = bar->value() + inView + margin;
  return place;
}

TLogScreen TLogView::Screen() const {
  TLogScreen s;
  s.FLeft = horizontalHeader()->offset();
  const int columns = model() ? model()->columnCount() : 0;
  for (int c = 0; c < columns; ++c) s.FWidths.push_back(columnWidth(c));
  const int first = rowAt(0);
  if (first < 0) return s;
  const int rows = model()->rowCount();
  for (int row = first; row < rows; ++row) {
    const int y = rowViewportPosition(row);
    if (y >= viewport()->height()) break;
    const bool selected = selectionModel() && selectionModel()->isRowSelected(row, QModelIndex());
    s.FRows.push_back({FRowsOf.Visible().RecordOf(TVisibleRow(row)).Value(), y, selected, currentIndex().row() == row});
  }
  return s;
}

bool TLogView::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip || !model()) return QTableView::viewportEvent(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  const QModelIndex at = indexAt(help->pos());
  // Only where the message is cut in its cell: one shown whole needs no tooltip over the rows.
  QString text;
  const int rows = std::min(model()->rowCount(), FRowsOf.Visible().VisibleCount());
  if (at.isValid() && at.row() < rows) {
    text = at.data(Qt::ToolTipRole).toString();
    QString wide;
    const TRecordIndex rec = FRowsOf.Visible().RecordOf(TVisibleRow(at.row()));
    if (!text.isEmpty() &&
        !TLogToolTip::MessageIsCut(FRowsOf.MessageList().Message(rec).Wide(wide), font(), visualRect(at).width()))
      text.clear();
  }
  if (text.isEmpty()) {
    QToolTip::hideText();
    event->ignore();
    return true;
  }
  // At most half the screen wide and a screen high.
  const QScreen* s = QGuiApplication::screenAt(help->globalPos());
  const QRect area = (s ? s : screen())->availableGeometry();
  constexpr int iFrame = 16;  // the tooltip's own margins and frame, and a little room
  QToolTip::showText(help->globalPos(),
                     TLogToolTip::Text(text, QToolTip::font(), area.width() / 2 - iFrame, area.height() - iFrame),
                     viewport(), visualRect(at));
  return true;
}

void TLogView::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  if (FFollow.Following() && model() && model()->rowCount() > 0) scrollToBottom();
}

bool TLogView::AtNewestRow() const {
  const int rows = model() ? model()->rowCount() : 0;
  if (rows == 0) return true;
  return currentIndex().row() == rows - 1 && SelectedRowCount() <= 1;
}

void TLogView::SelectNewest(TVisibleRow Row) {
  if (!Row.Valid()) {
    selectionModel()->clear();
    return;
  }
  const QModelIndex last = model()->index(Row.Value(), 0);
  selectionModel()->select(last, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  selectionModel()->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
  // The rows just told are laid out first: the scroll range must reach the new last row.
  executeDelayedItemsLayout();
  scrollTo(last);
}

void TLogView::FocusRow(TVisibleRow Row) {
  const QModelIndex last = model()->index(Row.Value(), 0);
  selectionModel()->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
  selectionModel()->select(last, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(last);
}

void TLogView::GoToRow(TVisibleRow Row, bool boolAsUser) {
  // The row must be one the list has been told of.
  model()->submit();
  if (!Row.Valid() || Row.Value() >= model()->rowCount()) return;
  const QModelIndex row = model()->index(Row.Value(), 0);
  selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // Rows just told are laid out first, so that the scroll range reaches them.
  executeDelayedItemsLayout();
  scrollTo(row);
  if (boolAsUser) UserMoved(AtNewestRow());
}

bool TLogView::event(QEvent* event) {
  // A key acts on the rows as they are: the pending ones are told first.
  if (event->type() == QEvent::KeyPress && model()) model()->submit();
  if (event->type() == QEvent::KeyPress) {
    auto* ke = static_cast<QKeyEvent*>(event);
    const QString text = ke->text();
    QChar key = text.size() == 1 ? text.at(0) : QChar();
    if (ke->key() == Qt::Key_Backspace) key = QChar(0x0008);
    if (ke->key() == Qt::Key_Escape) key = QChar(0x001B);
    if (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) key = QChar();
    if (!key.isNull()) {
      LogViewKeyPress(key);
      if (key.isNull()) return true;
    }
  }
  return QTableView::event(event);
}

void TLogView::doItemsLayout() {
  const TLayout now = Current();
  const bool appended =
      FValid && !FFull && now.FModel == FLast.FModel && now.FRows >= FLast.FRows && now.SameExceptRows(FLast);
  if (!appended) {
    QTableView::doItemsLayout();
  } else {
    if (!UpdateRowRange(now)) updateGeometries();
    if (now.FRows > FLast.FRows) {
      // Every row has the one fixed height: asking the header for a position would make it
      // sum the heights of all rows.
      const int y = FLast.FRows * FLast.FRowHeight - verticalHeader()->offset();
      if (y < viewport()->height()) viewport()->update(QRect(0, y, viewport()->width(), viewport()->height() - y));
    }
  }
  FLast = Current();
  FValid = true;
  FFull = false;
}

bool TLogView::UpdateRowRange(const TLayout& Now) {
  QHeaderView* rows = verticalHeader();
  QScrollBar* bar = verticalScrollBar();
  const int h = Now.FRowHeight;
  // Only a list that scrolled already and still does, one row a step, with no row hidden: the
  // scroll bars stay as they were, and only the vertical range grows.
  if (verticalScrollMode() != ScrollPerItem || h <= 0 || Now.FRows > std::numeric_limits<int>::max() / h ||
      rows->sectionsHidden() || rows->count() != Now.FRows || rows->length() != Now.FRows * h || bar->maximum() <= 0 ||
      FLast.FRows * h <= maximumViewportSize().height())
    return false;
  // As QTableView::updateGeometries has it for rows of one height: the rows that fit in the
  // viewport, and the header's offset at the scroll bar's row (at its end, the last row at the
  // viewport's bottom).
  const int inView = std::max(1, std::min(Now.FRows, viewport()->height() / h));
  bar->setRange(0, Now.FRows - inView);
  bar->setPageStep(inView);
  bar->setSingleStep(1);
  if (bar->maximum() > 0 && bar->value() == bar->maximum()) rows->setOffsetToLastSection();
  else rows->setOffset(bar->value() * h);
  return true;
}

void TLogView::reset() {
  FFull = true;
  // The whole result of a pass whose first screen is shown: the viewport's updates and scrolls
  // are held until the end of the change (EndRowsChange), which paints it again only when the
  // rows in view differ from those shown.
  HoldFirstScreen();
  QTableView::reset();
}

void TLogView::rowsInserted(const QModelIndex& parent, int start, int end) {
  if (model() && end + 1 < model()->rowCount(parent)) FFull = true;
  QTableView::rowsInserted(parent, start, end);
}

void TLogView::setModel(QAbstractItemModel* model) {
  FFull = true;
  QTableView::setModel(model);
  // The rows around a first screen, added to it: held as a reset is.
  if (model) QObject::connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] { HoldFirstScreen(); });
}

bool TLogView::TLayout::SameExceptRows(const TLayout& o) const {
  return FColumns == o.FColumns && FRowHeight == o.FRowHeight && FH == o.FH && FV == o.FV && FOffset == o.FOffset &&
         FViewport == o.FViewport && FIcons == o.FIcons && FFont == o.FFont && FWidths == o.FWidths;
}

TLogView::TLayout TLogView::Current() const {
  TLayout l;
  l.FModel = model();
  l.FRows = model() ? model()->rowCount(rootIndex()) : 0;
  l.FColumns = model() ? model()->columnCount(rootIndex()) : 0;
  l.FRowHeight = verticalHeader()->defaultSectionSize();
  l.FH = horizontalScrollBar()->value();
  l.FV = verticalScrollBar()->value();
  l.FOffset = horizontalHeader()->offset();
  l.FViewport = viewport()->size();
  l.FIcons = iconSize();
  l.FFont = font();
  for (int c = 0; c < l.FColumns; ++c) l.FWidths.push_back(columnWidth(c));
  return l;
}
