// The timeline pane above the list: a time axis; a lane for each category with drawn rows in view,
// in the categories' order, labelled with its image, its name and its count; each record a tick
// in its category's colour, columns with many records a bar whose height is their count on a log
// scale; the Durations lane last, while a pair is in view; session starts as rules; the rows the
// list shows as a shaded band; the range the user marks. It draws the visible rows only (the
// records Fold Repeats folds too) from the counts (TLogTimelineCounts), never reading every record.
// The wheel and + and - zoom, a drag pans, a double-click and Home fit, a click selects the row
// nearest in time, Shift+drag marks a range for "Show Only This Time Range".
#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "TrelLogRows.h"
#include "TrelLogTimeRange.h"
#include "TrelLogTimelineCounts.h"
#include "TrelLogTimelineView.h"

class QAction;
class TLogView;

class TLogTimelinePane : public QWidget, private TLogRows::IListener {
 public:
  // Over Rows as List shows them; named "pnlTimeline".
  TLogTimelinePane(TLogRows& Rows, TLogView* List, QWidget* Parent);
  ~TLogTimelinePane() override;

  // The item of the context menu, "Show Only This Time Range", enabled while a range is marked.
  void SetShowOnlyAction(QAction* Action) { actShowOnly = Action; }
  // The range marked with Shift+drag, if any; ClearMark forgets it.
  std::optional<TLogTimeRange> MarkedRange() const;
  void ClearMark();
  // Every visible row in view, as a double-click does; a zoom around a fraction of the axis, as the
  // wheel does.
  void Fit();
  void Zoom(double dFactor, double dFraction);
  // Shown: its counts kept up; hidden: freed.
  void SetActive(bool boolActive);

  // Draws the pane whole at its size; the counts are brought up to date first. Each paint
  // publishes what it drew for the host: "timelineLanes", a list of "LANE\tN" from top to bottom,
  // and "axisRect", the time axis's extent over the lanes.
  void PaintTimeline(QPainter& Painter);
  const TLogTimelineView& View() const { return FView; }

 protected:
  void paintEvent(QPaintEvent* Event) override;
  bool event(QEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;
  // The list's viewport resized: its band drawn again.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // TLogRows::IListener: the rows changed, or the refresh came: drawn again.
  void EndRowsChange() override { update(); }
  void RowsRefreshed() override { update(); }

  // Where everything lies, as the last paint laid it out.
  struct TLane {
    int FCategory = -1;  // -1: Durations
    int FTop = 0, FHeight = 0;
    int64_t FCount = 0;
  };
  struct TGeometry {
    QRect FPlot;  // the lanes' columns, under the axis
    int FLegend = 0;
    int FAxisHeight = 0;
    int FLevelHeight = 0;  // a level of the Durations lane
    std::vector<TLane> FLanes;
    double FRatio = 1;  // device pixels a pixel
    int FColumns = 0;   // device pixel columns of the plot
  };
  void LayOut(const TLogTimelineCounts::TLaneCounts& Counts, int64_t iPairs);
  void PaintColumns(QPainter& Painter);
  void PaintDurations(QPainter& Painter);
  void PaintAxis(QPainter& Painter);
  void PaintLegend(QPainter& Painter);
  void PaintMarks(QPainter& Painter);
  // The time at a point's x, and the fraction of the axis it lies at.
  double TimeAtX(double dX) const;
  double FractionAtX(double dX) const;
  double XOfTime(double dMs) const;
  const TLane* LaneAt(int iY) const;
  // The visible row nearest in time to a point's x, selected and scrolled to as a user's pick.
  void SelectNearest(double dX);
  QString ToolTipAt(const QPoint& Pos) const;
  QString PairText(const TLogTimelinePair& Pair) const;

  TLogRows& FRows;
  TLogView* FList;
  TLogTimelineCounts FCounts;
  TLogTimelineView FView;
  bool FActive = false;
  // What the view was last fitted or moved on for.
  int64_t FSeenFirst = 0, FSeenLast = -1, FSeenRecords = -1;
  TGeometry FGeometry;
  TLogTimelineCounts::TColumns FColumns;
  TLogTimelinePairs::TLayout FPairLayout;
  QAction* actShowOnly = nullptr;
  // The mouse: where a press began, whether it became a drag (a pan) or a mark, and the mark.
  QPoint FPressAt;
  double FPressFrom = 0;
  bool FPressed = false, FDragged = false, FMarking = false;
  std::optional<std::pair<double, double>> FMark;  // ms
};
