/*
 * Stamps each captured line, stores it and gives it a row if its category and kind are shown, and
 * pairs clearing with undo. Row changes go through FLiveRows, so they reach the live log even
 * while another tab is shown.
 */
#include "TrelLiveLog.h"

namespace {
double SystemNow() { return Now(); }
}  // namespace

double (*TLiveLog::NowFunction)() = SystemNow;

// The callbacks look up FLiveRows when they run, so they follow SetLiveRows.
TLiveLog::TLiveLog()
    : FRefresh([this] { FLiveRows->AnnounceRows(); }, [this] { UpdateTimerEvent(); }),
      FRows(FStore, &FRefresh, &FSessions) {}
TLiveLog::~TLiveLog() = default;

bool TLiveLog::AddNotification(TTrelIDENotification iNotification, const QString& strMessage) {
  if (!FCapture) return false;
  const double dtNow = NowFunction();
  TLogRows& rows = *FLiveRows;
  if (!rows.Expression().Text().isEmpty() && !FKeepFilter) {
    rows.SetRegExFilter(QString());
    rows.FilterMessages();
  }
  // The CR LF pairs replaced as the text is copied into the store.
  const TRecordIndex record = FStore.AddRecorded(dtNow, strMessage, iNotification);
  const TLogHiddenKinds& kinds = rows.HiddenKinds();
  if (rows.MessageFilter().Contains(iNotification) && (kinds.IsEmpty() || !kinds.HidesRecord(FStore, record)))
    rows.AddViewItem(record);
  return true;
}

void TLiveLog::Clear() {
  // Kept first, since the next line empties what UndoClear will need.
  FUndoClear.Keep(FStore, FLiveRows->Bookmarks());
  FLiveRows->Clear();
}

bool TLiveLog::UndoClear() {
  if (!FUndoClear.Restore(FStore, FLiveRows->Bookmarks())) return false;
  FLiveRows->RecordsReplaced();
  return true;
}

void TLiveLog::UpdateTimerEvent() {
  if (!FRefresh.Due()) {
    FRefresh.ArmRefresh();
    return;
  }
  FLiveRows->Refresh(FKeepFilter);
  FRefresh.Refreshed();
}
