// The category toolbar and the expression typed into the list.
#include <QAction>
#include <algorithm>
#include <QItemSelectionModel>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTableView>

#include "TrelDockableIDENotificationsForm.h"
#include "TrelLogViewPainter.h"
#include "TrelRegExFilter.h"

namespace {
// The longest a key press may spend matching rows: each row has its match limit, but a million
// rows each just below it would keep the window from answering for minutes.
constexpr std::chrono::milliseconds iPassBudget(800);
}  // namespace

void TfrmDockableIDENotifications::CreateFilterButtons() {
  for (int c = 0; c < iNotificationCount; ++c) {
    const auto cat = TTrelIDENotification(c);
    const int image = int(FImages.size());
    FImages.push_back(TLogViewPainter::CategoryImage(cat));
    auto* act = new QAction(NotificationLabel(cat), this);
    act->setIcon(FImages[size_t(image)]);
    act->setToolTip(NotificationLabel(cat));
    act->setData(c);  // the Tag
    act->setCheckable(true);
    act->setObjectName(QString::fromLatin1("actFilter%1").arg(c));
    QObject::connect(act, &QAction::triggered, this, [this, act] {
      actFilterExecute(act);
      for (QAction* a : FFilterActions) actFilterUpdate(a);
    });
    FFilterActions.push_back(act);
    auto* btn = new QToolButton(tbrMessageFilter);
    btn->setObjectName(QString::fromLatin1("tbtnFilter%1").arg(c));
    btn->setDefaultAction(act);
    tbrMessageFilter->addWidget(btn);
  }
}

void TfrmDockableIDENotifications::actFilterExecute(QObject* Sender) {
  if (auto* a = qobject_cast<QAction*>(Sender)) {
    const auto c = TTrelIDENotification(a->data().toInt());
    if (FMessageFilter.Contains(c)) FMessageFilter.Exclude(c);
    else FMessageFilter.Include(c);
  }
  int lastRow = -1;
  FRegExFilter.clear();
  FilterMessages();
  {
    const TRowsChange change(this);
    FRows.clear();
    FVisibleRows.clear();
    FAllVisible = true;
    // Rows hold only store indexes: one pass over the categories, no per-row view work.
    const uint32_t shown = FMessageFilter.Bits();
    const qsizetype n = FMessageList.Count();
    FRows.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
      const uint32_t cat = FMessageList.NotificationType(i);
      if (cat < 32 && ((shown >> cat) & 1u)) FRows.push_back(int32_t(i));
    }
    // As AddViewItem does for each row it adds: the timer refreshes once the rows pause.
    if (!FRows.empty()) {
      lastRow = int(FRows.size()) - 1;
      FLastUpdate = TickCount();
    }
  }
  if (lastRow >= 0) {
    const QModelIndex last = FViewModel->index(lastRow, 0);
    FLogView->selectionModel()->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
    FLogView->selectionModel()->select(last, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FLogView->scrollTo(last);
  }
}

void TfrmDockableIDENotifications::actFilterUpdate(QObject* Sender) {
  if (auto* a = qobject_cast<QAction*>(Sender)) a->setChecked(FMessageFilter.Contains(TTrelIDENotification(a->data().toInt())));
}

void TfrmDockableIDENotifications::FilterMessages() {
  FIsFiltering = false;
  stbStatusBar->clearMessage();  // the panels, not a single text
  FRegExEng.reset();
  bool boolFailed = false;
  QString strError;
  try {
    if (!FRegExFilter.isEmpty()) {
      FRegExEng = std::make_unique<TRegExFilterEngine>(FRegExFilter);
      FIsFiltering = true;
    }
  } catch (const ERegularExpressionError& e) {
    // Does not compile: the rows keep the visibility they had.
    SetStatusPanel(1, QString::fromLatin1("(%1) %2").arg(FRegExFilter, e.Message()));
    return;
  }
  // Every row visible already: the list does not change, so it need not be laid out again
  // (a category toggle rebuilds it right after).
  if (FIsFiltering || !FAllVisible) {
    const TRowsChange change(this);
    if (!FIsFiltering) {
      FAllVisible = true;
      FVisibleRows.clear();
    } else {
      const std::vector<int32_t>& rows = FRows;
      const TMsgNotificationList& store = FMessageList;
      TRegExFilterResult r = MatchStoreRows(*FRegExEng, store, rows, 0, std::chrono::steady_clock::now() + iPassBudget);
      if (r.FFailedRow >= 0) {
        // The rows before the failing one take their new visibility; it and the rest keep theirs.
        boolFailed = true;
        strError = r.FError;
        const auto from = int32_t(r.FFailedRow);
        if (FAllVisible) {
          for (int32_t row = from; row < int32_t(rows.size()); ++row) r.FMatched.push_back(row);
        } else {
          auto it = std::lower_bound(FVisibleRows.begin(), FVisibleRows.end(), from);
          r.FMatched.insert(r.FMatched.end(), it, FVisibleRows.end());
        }
      }
      FVisibleRows = std::move(r.FMatched);
      FAllVisible = false;
    }
  }
  if (boolFailed)
    SetStatusPanel(1, QString::fromLatin1("(%1) %2").arg(FRegExFilter, strError));
  else if (!FRegExFilter.isEmpty())
    SetStatusPanel(1, QString::fromLatin1("Filtering for \"%1\" (%2 messages)...")
                          .arg(FRegExFilter, TLogViewPainter::FormatCount(double(VisibleRowCount()))));
  else
    SetStatusPanel(1, QString::fromLatin1("No filtering in effect"));
}

void TfrmDockableIDENotifications::LogViewKeyPress(QObject*, QChar& Key) {
  const char16_t k = Key.unicode();
  if (k == 0x0008) {
    FRegExFilter.chop(1);
  } else if (k == 0x001B) {
    FRegExFilter.clear();
  } else if (k >= 0x0020 && k <= 0x20AC) {
    FRegExFilter.append(Key);
  } else {
    return;
  }
  FilterMessages();
  Key = QChar(0);
}
