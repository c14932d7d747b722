// Seeing a session at a glance, in the window: the timeline pane above the list (the "Timeline"
// toggle, off until the user shows it; its height kept with the settings), and the time range
// kept (the timeline's "Show Only This Time Range", the "Time Range" tool button, pressed while a
// range is kept, that shows every time again). The range is the rows' (TLogRows::TimeRange), so
// each log keeps its own.
#pragma once

#include <QObject>
#include <QStringList>
#include <vector>

#include "TrelLogRows.h"
#include "TrelLogTimeRange.h"

class QAction;
class QSplitter;
class QToolBar;
class TLogTimelinePane;
class TLogView;
struct TLogSettings;

class TLogTimeline : public QObject, private TLogRows::IListener {
 public:
  // The actions are children of Form; the pane goes above what Wrap is given.
  TLogTimeline(TLogRows& Rows, TLogView* View, QWidget* Form);
  // Goes before the rows it listens to, with its pane.
  ~TLogTimeline() override;

  // The pane above Below (the list and what goes with it): what the window lays out in its place.
  QWidget* Wrap(QWidget* Below);
  // "Timeline" and "Time Range", after the toolbar's other buttons.
  void AddToolButtons(QToolBar* Bar);
  TLogTimelinePane* Pane() const { return FPane; }

  void SetTimelineShown(bool boolShown);
  bool TimelineShown() const;

  // Only the rows whose time lies in the range get rows; every time again.
  void ShowOnly(const TLogTimeRange& Range);
  void ShowAllTimes();

  // From and into the window's settings.
  void ApplySettings(const TLogSettings& Values);
  void StoreSettings(TLogSettings& Values) const;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // The rows' range changed: the button shows it.
  void EndRowsChange() override { RangeChanged(); }
  void RangeChanged();
  // "Show Only This Time Range": the range marked on the timeline, or, from a script, the rows its
  // "timeRangeRows" property names (two visible rows, both included).
  void ShowOnlyMarked();
  void ApplyPaneHeight();

  TLogRows& FRows;
  TLogView* FView;
  QSplitter* FSplitter = nullptr;
  TLogTimelinePane* FPane;
  QAction* actTimeline;
  QAction* actTimeRange;
  QAction* actShowOnlyTimeRange;
  TLogTimeRange FShownByButton;  // what a click on the pressed button showed all times from
  int FHeight;
  bool FHeightPending = false;
};
