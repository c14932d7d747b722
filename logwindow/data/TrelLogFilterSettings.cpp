/*
 * Carries the filter settings between memory and the QSettings group LogView. Reading and writing
 * go through pairs of helpers that share their key names, so a key changed on one side has to
 * change on the other. The helpers work relative to the group or array element that is current
 * when they are called, which lets the same named filter code serve the window's own list and the
 * list inside a view. Reading drops a named filter or view that fails its check and goes on with
 * the next; writing removes an array before building it anew.
 */
#include "TrelLogFilterSettings.h"

#include "TrelLogging.h"
#include "TrelSettingsValues.h"

namespace {

QString L1(const char* s) { return QString::fromLatin1(s); }

// Both bounds are themselves accepted: 16 and 10000 are widths, 15 and 10001 are not.
constexpr int iMinColumnWidth = 16;
constexpr int iMaxColumnWidth = 10000;

// The index counts from 0 but QSettings numbers array elements from 1, so i + 1 is the number the
// entry has in the settings.
void LeftOut(QSettings& s, const char* strWhat, int i, const QString& strWhy) {
  qCWarning(lcTrelIDENotifications, "the %s %d in \"%s\" is left out: %s", strWhat, i + 1, qPrintable(s.fileName()),
            qPrintable(strWhy));
}

// A list kept only while it holds something.
void WriteList(QSettings& s, const QString& strKey, const QStringList& List) {
  if (List.isEmpty()) s.remove(strKey);
  else s.setValue(strKey, List);
}

// Suits only a flag that is read with false as its default, since off is stored as no key at all.
void WriteFlag(QSettings& s, const QString& strKey, bool boolOn) {
  if (boolOn) s.setValue(strKey, QString::number(1));
  else s.remove(strKey);
}

std::vector<TLogNamedFilter> ReadNamedFilters(QSettings& s, const QString& strArray) {
  std::vector<TLogNamedFilter> out;
  const int n = s.beginReadArray(strArray);
  for (int i = 0; i < n; ++i) {
    s.setArrayIndex(i);
    TLogNamedFilter f;
    f.FName = s.value(L1("Name")).toString();
    f.FExpression = s.value(L1("Expression")).toString();
    const QString mode = s.value(L1("Mode")).toString();
    f.FOut = mode == QLatin1String("out");
    f.FOn = ReadBool(s, L1("On"), true);
    // The filter's own error comes first; the mode is looked at only when there is none. A missing
    // mode reads as an empty text and so leaves the filter out too.
    QString why = TLogNamedFilters::FilterError(f);
    if (why.isEmpty() && mode != QLatin1String("in") && !f.FOut)
      why = QString::fromLatin1("its mode \"%1\" is neither in nor out").arg(mode.left(20));
    if (why.isEmpty()) out.push_back(f);
    else LeftOut(s, "named filter", i, why);
  }
  s.endArray();
  return out;
}

void WriteNamedFilters(QSettings& s, const QString& strArray, const std::vector<TLogNamedFilter>& Filters) {
  // Without this a shorter list would leave old elements behind: going from three filters to one
  // rewrites element 1, while the keys of 2 and 3 would stay.
  s.remove(strArray);
  if (Filters.empty()) return;
  s.beginWriteArray(strArray, int(Filters.size()));
  for (int i = 0; i < int(Filters.size()); ++i) {
    const TLogNamedFilter& f = Filters[size_t(i)];
    s.setArrayIndex(i);
    s.setValue(L1("Name"), f.FName);
    s.setValue(L1("Expression"), f.FExpression);
    s.setValue(L1("Mode"), f.FOut ? L1("out") : L1("in"));
    // Written for both states, unlike the flags of WriteFlag: a missing On is read as true, so a
    // filter that is off needs its 0.
    s.setValue(L1("On"), QString::number(f.FOn ? 1 : 0));
  }
  s.endArray();
}

// A view's values, in the current array element.
TLogViewState ReadView(QSettings& s) {
  TLogViewState v;
  v.FExpression = s.value(L1("Expression")).toString();
  v.FKeepFilter = ReadBool(s, L1("KeepFilter"), false);
  v.FNamedFilters = ReadNamedFilters(s, L1("NamedFilters"));
  const QStringList hidden = s.value(L1("HiddenCategories")).toStringList();
  // Goes through the known categories, not the stored labels, so a label that belongs to none of
  // them is passed over without a warning.
  for (int c = 0; c < iNotificationCount; ++c)
    if (hidden.contains(NotificationLabel(TTrelIDENotification(c)))) v.FCategories.Exclude(TTrelIDENotification(c));
  v.FHiddenKinds = s.value(L1("HiddenKinds")).toStringList();
  v.FHighlightRules = ReadHighlightRules(s, L1("HighlightRules"));
  v.FPairRules = ReadPairRules(s, L1("PairRules"));
  v.FTimeDisplay = ReadRange(s, L1("TimeDisplay"), 0, 0, 2, true);
  v.FDurationColumn = ReadBool(s, L1("DurationColumn"), false);
  // One bad entry discards the whole list: with 100, 8, 200 the 100 is taken, 8 is below the
  // minimum, and the view ends up with no widths.
  for (const QString& w : s.value(L1("ColumnWidths")).toStringList()) {
    bool ok = false;
    const int width = w.trimmed().toInt(&ok);
    if (!ok || width < iMinColumnWidth || width > iMaxColumnWidth) {
      qCWarning(lcTrelIDENotifications, "a view's column widths in \"%s\" are not widths; the view keeps the columns",
                qPrintable(s.fileName()));
      v.FColumnWidths.clear();
      break;
    }
    v.FColumnWidths.push_back(width);
  }
  v.FFoldRepeats = ReadBool(s, L1("FoldRepeats"), false);
  return v;
}

// Expects the view's array element to be current, as ReadView does.
void WriteView(QSettings& s, const TLogViewState& v) {
  s.setValue(L1("Expression"), v.FExpression);
  WriteFlag(s, L1("KeepFilter"), v.FKeepFilter);
  WriteNamedFilters(s, L1("NamedFilters"), v.FNamedFilters);
  QStringList hidden;
  for (int c = 0; c < iNotificationCount; ++c)
    if (!v.FCategories.Contains(TTrelIDENotification(c))) hidden << NotificationLabel(TTrelIDENotification(c));
  WriteList(s, L1("HiddenCategories"), hidden);
  WriteList(s, L1("HiddenKinds"), v.FHiddenKinds);
  WriteHighlightRules(s, L1("HighlightRules"), v.FHighlightRules);
  WritePairRules(s, L1("PairRules"), v.FPairRules);
  s.setValue(L1("TimeDisplay"), QString::number(v.FTimeDisplay));
  WriteFlag(s, L1("DurationColumn"), v.FDurationColumn);
  QStringList widths;
  for (const int w : v.FColumnWidths) widths << QString::number(w);
  WriteList(s, L1("ColumnWidths"), widths);
  WriteFlag(s, L1("FoldRepeats"), v.FFoldRepeats);
}

}  // namespace

void ReadFilterSettings(QSettings& s, TLogFilterSettings& v) {
  s.beginGroup(L1("LogView"));
  v.FFilterField = ReadBool(s, L1("FilterField"), false);
  v.FFilterHistory = s.value(L1("FilterHistory")).toStringList();
  v.FNamedFilters = ReadNamedFilters(s, L1("NamedFilters"));
  // Cleared because the caller's struct may already hold views, and the loop only appends.
  v.FViews.clear();
  const int n = s.beginReadArray(L1("Views"));
  for (int i = 0; i < n; ++i) {
    s.setArrayIndex(i);
    // The braces evaluate left to right, and ReadView closes the named filter array it opens, so
    // the same view element is current throughout.
    TLogNamedView view{s.value(L1("Name")).toString(), ReadView(s)};
    const QString why = TLogViews::NameError(view.FName);
    if (why.isEmpty()) v.FViews.push_back(std::move(view));
    else LeftOut(s, "view", i, why);
  }
  s.endArray();
  v.FViewTies.clear();
  const int t = s.beginReadArray(L1("ViewProjects"));
  for (int i = 0; i < t; ++i) {
    s.setArrayIndex(i);
    v.FViewTies.push_back({s.value(L1("Project")).toString(), s.value(L1("View")).toString()});
  }
  s.endArray();
  s.endGroup();
}

void WriteFilterSettings(QSettings& s, const TLogFilterSettings& v) {
  s.beginGroup(L1("LogView"));
  WriteFlag(s, L1("FilterField"), v.FFilterField);
  WriteList(s, L1("FilterHistory"), v.FFilterHistory);
  WriteNamedFilters(s, L1("NamedFilters"), v.FNamedFilters);
  // Takes the nested keys of the old views along, so nothing of a deleted view turns up under
  // another that gets its number.
  s.remove(L1("Views"));
  // An empty array is not begun at all, because beginWriteArray would store a size of 0 and leave
  // a key in the file.
  if (!v.FViews.empty()) {
    s.beginWriteArray(L1("Views"), int(v.FViews.size()));
    for (int i = 0; i < int(v.FViews.size()); ++i) {
      s.setArrayIndex(i);
      s.setValue(L1("Name"), v.FViews[size_t(i)].FName);
      WriteView(s, v.FViews[size_t(i)].FState);
    }
    s.endArray();
  }
  s.remove(L1("ViewProjects"));
  if (!v.FViewTies.empty()) {
    s.beginWriteArray(L1("ViewProjects"), int(v.FViewTies.size()));
    for (int i = 0; i < int(v.FViewTies.size()); ++i) {
      s.setArrayIndex(i);
      s.setValue(L1("Project"), v.FViewTies[size_t(i)].FProject);
      s.setValue(L1("View"), v.FViewTies[size_t(i)].FView);
    }
    s.endArray();
  }
  s.endGroup();
}
