#include "TrelLogView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

#include "TrelLogViewPainter.h"

TLogView::TLogView(const TLogRows& Rows, QAbstractItemModel* Model, QWidget* Parent) : QTableView(Parent) {
  // A table view: a flat list whose rows all have one height costs the same to lay out for a
  // million rows as for ten.
  setObjectName(QString::fromLatin1("FLogView"));
  TLogViewPainter::StyleLogView(this);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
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
  setItemDelegate(new TLogViewDelegate(Rows, this));
}

void TLogView::SelectNewest(int iRow) {
  if (iRow < 0) {
    selectionModel()->clear();
    return;
  }
  const QModelIndex last = model()->index(iRow, 0);
  selectionModel()->select(last, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  selectionModel()->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
  scrollTo(last);
}

void TLogView::FocusRow(int iRow) {
  const QModelIndex last = model()->index(iRow, 0);
  selectionModel()->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
  selectionModel()->select(last, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(last);
}

bool TLogView::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress && OnKeyPress) {
    auto* ke = static_cast<QKeyEvent*>(event);
    const QString text = ke->text();
    QChar key = text.size() == 1 ? text.at(0) : QChar();
    if (ke->key() == Qt::Key_Backspace) key = QChar(0x0008);
    if (ke->key() == Qt::Key_Escape) key = QChar(0x001B);
    if (!key.isNull()) {
      OnKeyPress(key);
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
    updateGeometries();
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

void TLogView::reset() {
  FFull = true;
  QTableView::reset();
}

void TLogView::setModel(QAbstractItemModel* model) {
  FFull = true;
  QTableView::setModel(model);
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
