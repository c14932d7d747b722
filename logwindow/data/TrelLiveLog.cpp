#include "TrelLiveLog.h"

namespace {
double SystemNow() { return Now(); }
}  // namespace

double (*TLiveLog::NowFunction)() = SystemNow;

TLiveLog::TLiveLog()
    : FRefresh([this] { FRows.AnnounceRows(); }, [this] { UpdateTimerEvent(); }), FRows(FStore, &FRefresh) {}
TLiveLog::~TLiveLog() = default;

bool TLiveLog::AddNotification(TTrelIDENotification iNotification, const QString& strMessage) {
  if (!FCapture) return false;
  const double dtNow = NowFunction();
  if (!FRows.Expression().Text().isEmpty() && !FKeepFilter) {
    FRows.SetRegExFilter(QString());
    FRows.FilterMessages();
  }
  // The CR LF pairs replaced as the text is copied into the store.
  const TRecordIndex record = FStore.AddRecorded(dtNow, strMessage, iNotification);
  const TLogHiddenKinds& kinds = FRows.HiddenKinds();
  if (FRows.MessageFilter().Contains(iNotification) && (kinds.IsEmpty() || !kinds.HidesRecord(FStore, record)) &&
      FRows.TimeRange().Contains(dtNow))
    FRows.AddViewItem(record);
  return true;
}

void TLiveLog::Clear() {
  FUndoClear.Keep(FStore, FRows.Bookmarks());
  FRows.Clear();
}

bool TLiveLog::UndoClear() {
  if (!FUndoClear.Restore(FStore, FRows.Bookmarks())) return false;
  FRows.RecordsReplaced();
  return true;
}

void TLiveLog::UpdateTimerEvent() {
  if (!FRefresh.Due()) {
    FRefresh.ArmRefresh();
    return;
  }
  FRows.Refresh(FKeepFilter);
  FRefresh.Refreshed();
}
