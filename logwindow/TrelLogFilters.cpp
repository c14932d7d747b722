// The category toolbar and the expression typed into the list.
#include <QAction>
#include <QItemSelectionModel>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include "TrelDockableIDENotificationsForm.h"
#include "TrelLogViewPainter.h"
#include "TrelRegExFilter.h"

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
  FViewModel->BeginReset();
  FRows.clear();
  FVisibleRows.clear();
  FAllVisible = true;
  const qsizetype n = FMessageList.Count();
  for (qsizetype i = 0; i < n; ++i)
    if (FMessageFilter.Contains(FMessageList.NotificationType(i))) FRows.push_back(int32_t(i));
  FViewModel->EndReset();
  FRowsModel->Reset();
  if (!FRows.empty()) {
    lastRow = int(FRows.size()) - 1;
    FLastUpdate = TickCount();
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
  stbStatusBar->clearMessage();
  FRegExEng.reset();
  try {
    if (!FRegExFilter.isEmpty()) {
      FRegExEng = std::make_unique<TRegExFilterEngine>(FRegExFilter);
      FIsFiltering = true;
    }
    FViewModel->BeginReset();
    struct TEnd {
      TLogViewModel* m;
      ~TEnd() { m->EndReset(); }
    } end{FViewModel};
    if (!FIsFiltering) {
      FAllVisible = true;
      FVisibleRows.clear();
    } else {
      // Rows done keep their new visibility even when a later match fails.
      FAllVisible = false;
      FVisibleRows.clear();
      for (size_t r = 0; r < FRows.size(); ++r)
        if (FRegExEng->FRegEx.IsMatch(FMessageList.Message(FRows[r]))) FVisibleRows.push_back(int32_t(r));
    }
  } catch (const ERegularExpressionError& e) {
    SetStatusPanel(1, QString::fromLatin1("(%1) %2").arg(FRegExFilter, e.Message()));
    return;
  }
  if (!FRegExFilter.isEmpty())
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
