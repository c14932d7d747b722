/*
 * Shows the selected log row as a table of names and values, and can mark what differs from an
 * earlier row of its kind. The signals of the list's selection and model, and the compare toggle,
 * all lead to Refresh, which asks ShownRow for the row, has TLogDetails split its message and
 * rebuilds the table from nothing. No record is kept between calls, so the copy commands read the
 * table's items and give what is on display. The list's view needs its model before the pane is
 * made, because the connections are made once, to the model and selection model it has then.
 */
#include "TrelLogDetailsPane.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "TrelLogDetails.h"
#include "TrelLogRows.h"

namespace {
// Behind an argument that differs: an amber tint that reads on a light and on a dark palette.
QColor DiffersColour() { return QColor(255, 170, 0, 90); }
}  // namespace

TLogDetailsPane::TLogDetailsPane(TLogRows& Rows, QTableView* View, QWidget* Parent)
    : QWidget(Parent), FRows(Rows), FView(View) {
  setObjectName(QStringLiteral("pnlDetails"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QHBoxLayout();
  bar->setContentsMargins(2, 1, 2, 1);
  // One action serves both the tool button and the context menu, so their check marks cannot
  // disagree.
  actCompare = new QAction(QStringLiteral("Compare with Previous of This Kind"), this);
  actCompare->setObjectName(QStringLiteral("actCompareWithPrevious"));
  actCompare->setCheckable(true);
  tbtnCompare = new QToolButton(this);
  tbtnCompare->setObjectName(QStringLiteral("tbtnCompareWithPrevious"));
  tbtnCompare->setDefaultAction(actCompare);
  tbtnCompare->setToolButtonStyle(Qt::ToolButtonTextOnly);
  tbtnCompare->setAutoRaise(true);
  lblCompared = new QLabel(this);
  lblCompared->setObjectName(QStringLiteral("lblDetailsCompared"));
  // The label takes in a date as the list shows it, and plain text keeps any markup-like
  // characters in it literal.
  lblCompared->setTextFormat(Qt::PlainText);
  bar->addWidget(tbtnCompare);
  bar->addWidget(lblCompared, 1);
  layout->addLayout(bar);

  tvwDetails = new QTreeWidget(this);
  tvwDetails->setObjectName(QStringLiteral("tvwDetails"));
  tvwDetails->setColumnCount(2);
  tvwDetails->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
  tvwDetails->setRootIsDecorated(false);
  tvwDetails->setItemsExpandable(false);
  // A value with line breaks makes its row taller, so the rows cannot share one height.
  tvwDetails->setUniformRowHeights(false);
  tvwDetails->setAlternatingRowColors(true);
  tvwDetails->setSelectionMode(QAbstractItemView::SingleSelection);
  tvwDetails->setTextElideMode(Qt::ElideRight);
  tvwDetails->setContextMenuPolicy(Qt::CustomContextMenu);
  tvwDetails->header()->setStretchLastSection(true);
  tvwDetails->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  tvwDetails->installEventFilter(this);
  QObject::connect(tvwDetails, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { ShowMenu(p); });
  layout->addWidget(tvwDetails, 1);

  QObject::connect(actCompare, &QAction::toggled, this, [this] { Refresh(); });
  // It follows the selection and the rows; a date column that reads otherwise is read again.
  QObject::connect(FView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { Refresh(); });
  // Both signals are needed, since ShownRow depends on the current index and on the selection, and
  // either can change without the other.
  QObject::connect(FView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { Refresh(); });
  QObject::connect(FView->model(), &QAbstractItemModel::modelReset, this, [this] { Refresh(); });
  QObject::connect(FView->model(), &QAbstractItemModel::dataChanged, this,
                   [this](const QModelIndex& From, const QModelIndex&, const QList<int>& Roles) {
                     // An empty role list means that any role may have changed. A change of
                     // colours alone, or one that begins in a later column, does not touch the
                     // date and is passed over.
                     if (From.column() == 0 && (Roles.isEmpty() || Roles.contains(Qt::DisplayRole))) Refresh();
                   });
}

TVisibleRow TLogDetailsPane::ShownRow() const {
  const QItemSelectionModel* sel = FView->selectionModel();
  // The view's model and the visible rows are counted separately, and the row must exist in both.
  // With 10 rows in the model and 8 visible, row 9 yields an invalid row instead of a read past
  // the end.
  const int rows = std::min(FView->model()->rowCount(), FRows.Visible().VisibleCount());
  int row = -1;
  // The current index can stay on a row that is no longer selected, as after a Ctrl+click that
  // deselects it; the first selected range then decides.
  if (sel->currentIndex().isValid() && sel->isRowSelected(sel->currentIndex().row(), QModelIndex()))
    row = sel->currentIndex().row();
  else if (sel->hasSelection()) row = sel->selection().first().top();
  return row >= 0 && row < rows ? TVisibleRow(row) : TVisibleRow();
}

QString TLogDetailsPane::DateText(TVisibleRow Row) const {
  // Read from the list's model rather than the record, so the pane shows the date in the format
  // the column has.
  return FView->model()->index(Row.Value(), 0).data(Qt::DisplayRole).toString();
}

void TLogDetailsPane::Refresh() {
  // Explicitly hidden: nothing to read until it shows. In a window that is not on screen (a host
  // without a display) it still reads, as the user would see it.
  if (isHidden()) return;
  // Clearing also drops the table's current row, so after each refresh Copy Value has nothing to
  // copy until a row is current again.
  tvwDetails->clear();
  const TVisibleRow row = ShownRow();
  if (!row.Valid()) {
    lblCompared->setText(actCompare->isChecked() ? QStringLiteral("No row selected") : QString());
    return;
  }
  const TMsgNotificationList& store = FRows.MessageList();
  // A visible row's number is its place among the rows shown, while the store is addressed by
  // record, so it is translated first.
  const TRecordIndex rec = FRows.Visible().RecordOf(row);
  QString wide;
  std::vector<TLogDetailRow> rows =
      TLogDetails::Rows(store.Message(rec).Wide(wide), DateText(row), store.NotificationType(rec));
  QString compared;
  if (actCompare->isChecked()) {
    // The search is given the visible rows and answers with one of them, so the row compared with
    // is one the user can find in the list.
    const TVisibleRow earlier = TLogDetails::PreviousOfKind(store, FRows.Visible(), row);
    if (earlier.Valid()) {
      // A buffer of its own, so reading the earlier message does not write over the one handed out
      // for the selected row.
      QString earlierWide;
      // Marks the rows in place and returns how many differ, so it has to run before the items
      // below are made from them.
      const int n =
          TLogDetails::MarkDifferences(rows, store.Message(FRows.Visible().RecordOf(earlier)).Wide(earlierWide));
      compared = QStringLiteral("Compared with the row of %1: %2")
                     .arg(DateText(earlier), n == 0   ? QStringLiteral("no argument differs")
                                             : n == 1 ? QStringLiteral("1 argument differs")
                                                      : QStringLiteral("%1 arguments differ").arg(n));
    } else {
      compared = QStringLiteral("No earlier row of this kind");
    }
  }
  lblCompared->setText(compared);
  QList<QTreeWidgetItem*> items;
  for (const TLogDetailRow& r : rows) {
    auto* item = new QTreeWidgetItem({r.FName, r.FValue});
    // Both flags sit on column 0 alone, also for a row whose value cell is the one marked.
    item->setData(0, iDiffersRole, r.FDiffers);
    item->setData(0, iArgumentRole, r.FArgument);
    // As a plain number: a flags type's variant would register its meta type from this module,
    // which the registry would still name once the module is unloaded.
    for (int c = 0; c < 2; ++c) item->setData(c, Qt::TextAlignmentRole, int(Qt::AlignLeft | Qt::AlignTop));
    if (!r.FArgument) {
      // The record's own rows, apart from its arguments.
      QFont f = tvwDetails->font();
      f.setItalic(true);
      item->setFont(0, f);
    }
    if (r.FDiffers) {
      QFont f = tvwDetails->font();
      f.setBold(true);
      for (int c = 0; c < 2; ++c) {
        item->setFont(c, f);
        // The tint is partly transparent (alpha 90 of 255), so the alternating row colours still
        // show through.
        item->setBackground(c, DiffersColour());
      }
    }
    items << item;
  }
  // The items have no owner until this call hands them to the tree. Adding them together inserts
  // them in one step instead of one for each row.
  tvwDetails->addTopLevelItems(items);
}

void TLogDetailsPane::CopyValue() const {
  const QTreeWidgetItem* item = tvwDetails->currentItem();
  // Takes the value whichever column is current; without a current row the clipboard keeps what it
  // had.
  if (item) QApplication::clipboard()->setText(item->text(1));
}

void TLogDetailsPane::CopyAll() const {
  QStringList lines;
  for (int i = 0; i < tvwDetails->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = tvwDetails->topLevelItem(i);
    // A tab between name and value lets a spreadsheet split the pasted text into two columns.
    lines << item->text(0) + u'\t' + item->text(1);
  }
  if (!lines.isEmpty()) QApplication::clipboard()->setText(lines.join(u'\n'));
}

void TLogDetailsPane::ShowMenu(const QPoint& Pos) {
  // popup returns at once, so the menu has to outlive this method; it lives on the heap and
  // deletes itself when it closes.
  auto* menu = new QMenu(tvwDetails);
  menu->setObjectName(QStringLiteral("mnuDetails"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* value = menu->addAction(QStringLiteral("Copy Value"), this, [this] { CopyValue(); });
  value->setObjectName(QStringLiteral("actCopyDetailValue"));
  value->setShortcut(QKeySequence::Copy);
  value->setEnabled(tvwDetails->currentItem() != nullptr);
  QAction* all = menu->addAction(QStringLiteral("Copy All"), this, [this] { CopyAll(); });
  all->setObjectName(QStringLiteral("actCopyDetails"));
  all->setEnabled(tvwDetails->topLevelItemCount() > 0);
  menu->addSeparator();
  // The menu does not take ownership of an action added this way, so the pane's toggle survives
  // the menu's deletion.
  menu->addAction(actCompare);
  // The position comes in the viewport's coordinates; mapping it from the tree itself would be off
  // by the header's height.
  menu->popup(tvwDetails->viewport()->mapToGlobal(Pos));
}

bool TLogDetailsPane::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == tvwDetails && Event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(Event)->matches(QKeySequence::Copy)) {
    CopyValue();
    // Taking the key keeps it from the tree's own copy, which would put the current cell on the
    // clipboard, and that is the name when column 0 is current.
    return true;
  }
  return QWidget::eventFilter(Watched, Event);
}
