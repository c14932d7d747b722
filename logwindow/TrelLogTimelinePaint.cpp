// How the timeline pane draws itself (TrelLogTimelinePane.h): the lanes' columns and the pairs'
// bars into one picture a pixel at a time, then the texts, the axis, the legend and the marks
// over it.
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "TrelLogKinds.h"
#include "TrelLogLook.h"
#include "TrelLogPairs.h"
#include "TrelLogSessions.h"
#include "TrelLogTexts.h"
#include "TrelLogTimelinePane.h"
#include "TrelLogView.h"
#include "TrelLogViewPainter.h"

namespace {
constexpr int iAxisHeight = 18;
// The Durations lane's strip under its levels, where "+N" stands.
constexpr int iMoreStrip = 11;
const QString strDurations = QStringLiteral("Durations");

QFont LaneFont(const QFont& Base, int iLaneHeight) {
  QFont f = Base;
  f.setPixelSize(std::clamp(iLaneHeight - 3, 8, 12));
  return f;
}

// A colour that stands out on the light base: itself, or, for the light ones (yellow, aqua), an
// edge of it darker.
QRgb Edge(const QColor& Colour) {
  return TLogLook::Contrast(Colour, QColor(255, 255, 255)) < 2.0 ? Colour.darker(170).rgb() : Colour.rgb();
}

// Right and bottom are exclusive, and the rectangle is cut to the image. The image must have 32
// bits a pixel, as its lines are written as QRgb.
void FillRect(QImage& Image, int iX0, int iY0, int iX1, int iY1, QRgb Colour) {
  iX0 = std::max(iX0, 0), iY0 = std::max(iY0, 0);
  iX1 = std::min(iX1, Image.width()), iY1 = std::min(iY1, Image.height());
  for (int y = iY0; y < iY1; ++y) {
    auto* line = reinterpret_cast<QRgb*>(Image.scanLine(y));
    // A rectangle wholly to the right of the image has iX0 beyond the cut iX1; the max then makes
    // the range empty instead of backward. With x from 120 to 130 in an image 100 wide, it fills
    // from 120 to 120.
    std::fill(line + iX0, line + std::max(iX0, iX1), Colour);
  }
}
}  // namespace

// Runs on each paint and sets what the painters, the hit tests and the tooltips measure by. Lanes
// stand in category order, and Durations, when there are pairs, comes last with category -1, which
// is why PaintDurations looks for it at the back.
void TLogTimelinePane::LayOut(const TLogTimelineCounts::TLaneCounts& Counts, int64_t iPairs) {
  TGeometry& g = FGeometry;
  g.FLanes.clear();
  g.FAxisHeight = iAxisHeight;
  int n = 0;
  for (int c = 0; c < iNotificationCount; ++c) n += Counts[size_t(c)] > 0;
  const bool durations = iPairs > 0;
  const int room = std::max(0, height() - iAxisHeight - 2);
  // The Durations lane takes about a third of the room, its levels high enough for a label where
  // they can be; the categories share the rest.
  const int level =
      durations ? std::clamp((room * (n > 0 ? 1 : 3) / 3 - iMoreStrip) / TLogTimelinePairs::iLevels, 4, 16) : 0;
  // Without categories the levels may use the whole room instead of a third. Their minimum of 4
  // pixels holds even when the room is too low for it.
  const int durationsHeight = durations ? level * TLogTimelinePairs::iLevels + iMoreStrip : 0;
  // With a room of 200 and no Durations lane, ten categories get 20 pixels each and five get 24,
  // the upper limit. Without categories the 12 only picks the font that measures the legend.
  const int unit = n > 0 ? std::clamp((room - durationsHeight) / n, 6, 24) : 12;
  int top = iAxisHeight;
  for (int c = 0; c < iNotificationCount; ++c) {
    if (Counts[size_t(c)] == 0) continue;
    g.FLanes.push_back({c, top, unit, Counts[size_t(c)]});
    top += unit;
  }
  g.FLevelHeight = level;
  if (durations) {
    g.FLanes.push_back({-1, top, durationsHeight, iPairs});
    top += durationsHeight;
  }
  // The legend as wide as the longest name it may show, with its image and a count: the axis does
  // not move as lanes come and go.
  const QFontMetrics fm(LaneFont(font(), unit));
  int widest = fm.horizontalAdvance(strDurations);
  for (int c = 0; c < iNotificationCount; ++c)
    widest = std::max(widest, fm.horizontalAdvance(NotificationLabel(TTrelIDENotification(c))));
  const int legend = widest + 16 + 6 + fm.horizontalAdvance(QStringLiteral("9,999,999")) + 14;
  // At most a third of the width, so a narrow pane keeps room for the plot; PaintLegend elides the
  // names.
  g.FLegend = std::min(legend, width() / 3);
  // As high as the lanes together, not as the pane, and at least one pixel each way, so that
  // divisions by its width are possible.
  g.FPlot = QRect(g.FLegend, iAxisHeight, std::max(1, width() - g.FLegend - 6), std::max(1, top - iAxisHeight));
  g.FRatio = devicePixelRatioF();
  // One column for each device pixel: a plot 800 wide at a ratio of 1.5 has 1200 columns.
  g.FColumns = std::max(1, int(std::lround(g.FPlot.width() * g.FRatio)));
}

// The order matters: the counts are brought up to date, the view hears of them, and only then do
// the lanes follow from what lies in the view.
void TLogTimelinePane::PaintTimeline(QPainter& p) {
  p.fillRect(rect(), palette().color(QPalette::Base));
  FCounts.Update(FRows);
  if (!FCounts.IsEmpty() &&
      (FCounts.FirstMs() != FSeenFirst || FCounts.LastMs() != FSeenLast || FCounts.Records() != FSeenRecords)) {
    FView.RecordsChanged(FCounts.FirstMs(), FCounts.LastMs(), FList->Follow().Following());
    // A repaint for a pan or a zoom finds the same ends and count as kept here and leaves the view
    // alone. SetActive(false) sets FSeenRecords to -1, so the first paint after it that finds
    // records tells the view again.
    FSeenFirst = FCounts.FirstMs();
    FSeenLast = FCounts.LastMs();
    FSeenRecords = FCounts.Records();
  }
  const TLogTimelineCounts::TLaneCounts counts = FCounts.CountsIn(FView.FirstMs(), FView.LastMs());
  const int64_t pairs = FCounts.Pairs().CountIn(FView.FirstMs(), FView.LastMs());
  LayOut(counts, pairs);
  QStringList lanes;
  for (const TLane& l : FGeometry.FLanes)
    lanes << (l.FCategory < 0 ? strDurations : NotificationLabel(TTrelIDENotification(l.FCategory))) + u'\t' +
                 QString::number(l.FCount);
  if (property("timelineLanes").toStringList() != lanes) setProperty("timelineLanes", lanes);
  const QRect axis(FGeometry.FPlot.left(), 0, FGeometry.FPlot.width(), height());
  if (property("axisRect").toRect() != axis) setProperty("axisRect", axis);
  if (FGeometry.FLanes.empty()) {
    p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    p.drawText(rect(), Qt::AlignCenter,
               FCounts.IsEmpty() ? QStringLiteral("No visible rows") : QStringLiteral("No visible rows in this time"));
  } else {
    // PaintColumns goes first: it also fills FPairLayout, which PaintDurations reads. PaintLegend
    // reads the first lane, so it must not run without lanes.
    PaintColumns(p);
    PaintDurations(p);
    PaintMarks(p);
    PaintLegend(p);
  }
  // Last, so that its faint grid lines run over the lanes.
  PaintAxis(p);
}

void TLogTimelinePane::PaintColumns(QPainter& p) {
  const TGeometry& g = FGeometry;
  FCounts.Columns(FView.From(), FView.To(), g.FColumns, FColumns);
  const double r = g.FRatio;
  const int top = g.FPlot.top();
  // A new QImage has undefined pixels. The lanes' backgrounds cover them all, as the plot is just
  // as high as the lanes stacked.
  QImage image(g.FColumns, std::max(1, int(std::lround(g.FPlot.height() * r))), QImage::Format_RGB32);
  const QRgb base = palette().color(QPalette::Base).rgb(), alternate = palette().color(QPalette::AlternateBase).rgb();
  const double most = std::log(double(std::max<uint32_t>(FColumns.FMost, 1)));
  for (size_t i = 0; i < g.FLanes.size(); ++i) {
    const TLane& lane = g.FLanes[i];
    // Both edges are rounded from the plot's top, not the height by itself, so at a fractional
    // ratio a lane starts just where the one above ends.
    const int y0 = int(std::lround((lane.FTop - top) * r)), y1 = int(std::lround((lane.FTop + lane.FHeight - top) * r));
    FillRect(image, 0, y0, image.width(), y1, i % 2 ? alternate : base);
    if (lane.FCategory < 0) continue;
    const std::vector<uint32_t>& columns = FColumns.FLanes[size_t(lane.FCategory)];
    if (columns.empty()) continue;
    const QColor colour = TLogViewPainter::CategoryColour(TTrelIDENotification(lane.FCategory));
    const QRgb fill = colour.rgb(), edge = Edge(colour);
    // A record alone is a tick near half the lane high; a column of the most records in view is
    // the lane's whole height, on a log scale between.
    const int inner = std::max(1, y1 - y0 - 2), least = std::max(2, inner * 9 / 20);
    for (int x = 0; x < g.FColumns; ++x) {
      const uint32_t n = columns[size_t(x)];
      if (n == 0) continue;
      // With a lane of 24 pixels at ratio 1, inner is 22 and least 9. If the fullest column holds
      // 100 records, one record gives 9 and ten give 9 + 6 = 15. If no column holds more than one,
      // most is 0, and each tick takes the whole inner height rather than a division by 0.
      const int h = most > 0 ? least + int((inner - least) * std::log(double(n)) / most) : inner;
      const int bottom = y1 - 1;
      for (int y = bottom - h; y < bottom; ++y) reinterpret_cast<QRgb*>(image.scanLine(y))[x] = fill;
      reinterpret_cast<QRgb*>(image.scanLine(bottom - h))[x] = edge;
    }
  }
  // The pairs: each bar in its begin row's colour with a darker edge; an open one pointed at its
  // end.
  if (!g.FLanes.empty() && g.FLanes.back().FCategory < 0) {
    const TLane& lane = g.FLanes.back();
    FCounts.Pairs().Layout(FView.From(), FView.To(), g.FColumns, FPairLayout);
    const int level = std::max(1, int(std::lround(g.FLevelHeight * r)));
    const int laneTop = int(std::lround((lane.FTop - top) * r)) + 1;
    for (const TLogTimelinePairs::TBar& b : FPairLayout.FBars) {
      const QColor colour = TLogViewPainter::CategoryColour(b.FPair.FCategory);
      // The last pixel row of a level stays free as a gap to the bar below, unless the level is
      // only one row high.
      const int y0 = laneTop + b.FLevel * level, y1 = y0 + std::max(1, level - 1);
      // FTo is the bar's last column, while FillRect stops before its right edge, hence the + 1.
      FillRect(image, b.FFrom, y0, b.FTo + 1, y1, colour.rgb());
      // On a smaller bar the edges would cover the fill.
      if (b.FTo - b.FFrom >= 2 && y1 - y0 >= 3) {
        const QRgb dark = colour.darker(160).rgb();
        FillRect(image, b.FFrom, y0, b.FTo + 1, y0 + 1, dark);
        FillRect(image, b.FFrom, y1 - 1, b.FTo + 1, y1, dark);
        FillRect(image, b.FFrom, y0, b.FFrom + 1, y1, dark);
        if (!b.FPair.Open()) FillRect(image, b.FTo, y0, b.FTo + 1, y1, dark);
      }
      if (b.FPair.Open()) {
        // Its last columns narrowing to a point: it goes on.
        const int half = (y1 - y0) / 2, w = std::min(half, b.FTo - b.FFrom);
        for (int k = 0; k < w; ++k) {
          // A bar 15 rows high and long enough has half and w of 7. Its last column is cut by 7
          // from above and below, leaving one row; six columns before, the cut is 1 and 13 rows
          // remain.
          const int x = b.FTo - k, cut = half - k * half / std::max(1, w);
          FillRect(image, x, y0, x + 1, y0 + cut, base);
          FillRect(image, x, y1 - cut, x + 1, y1, base);
        }
      }
    }
  }
  // The image is in device pixels; with the ratio set, drawImage lays its columns one to one on
  // the screen's.
  image.setDevicePixelRatio(r);
  p.drawImage(g.FPlot.topLeft(), image);
}

void TLogTimelinePane::PaintDurations(QPainter& p) {
  const TGeometry& g = FGeometry;
  if (g.FLanes.empty() || g.FLanes.back().FCategory >= 0) return;
  const TLane& lane = g.FLanes.back();
  const double r = g.FRatio;
  QFont f = font();
  f.setPixelSize(std::clamp(g.FLevelHeight - 2, 7, 11));
  p.setFont(f);
  const QFontMetrics fm(f);
  // A bar wide enough is labelled with its begin row's kind and its duration.
  if (g.FLevelHeight >= 9) {
    const TMsgNotificationList& store = FRows.MessageList();
    for (const TLogTimelinePairs::TBar& b : FPairLayout.FBars) {
      const double x0 = g.FPlot.left() + b.FFrom / r, x1 = g.FPlot.left() + (b.FTo + 1) / r;
      if (x1 - x0 < 40) continue;
      const double begin = store.DateTime(b.FPair.FBeginRecord);
      const double end = b.FPair.Open() ? TimelineDays(double(b.FPair.FEnd)) : store.DateTime(b.FPair.FEndRecord);
      const QString text = MessageKind(store.Message(b.FPair.FBeginRecord)).ToString() + QStringLiteral("  ") +
                           DurationText(begin, end) + (b.FPair.Open() ? QStringLiteral("...") : QString());
      const QRectF box(x0 + 3, lane.FTop + 1 + b.FLevel * g.FLevelHeight, x1 - x0 - 6, g.FLevelHeight - 1);
      const QColor colour = TLogViewPainter::CategoryColour(b.FPair.FCategory);
      const QColor white(255, 255, 255), black(0, 0, 0);
      p.setPen(TLogLook::Contrast(colour, white) >= TLogLook::Contrast(colour, black) ? white : black);
      p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(text, Qt::ElideRight, int(box.width())));
    }
  }
  // "+N" where pairs found no level, those close together summed.
  p.setPen(palette().color(QPalette::Text));
  const int y = lane.FTop + TLogTimelinePairs::iLevels * g.FLevelHeight;
  double freeFrom = -1e9;
  for (size_t i = 0; i < FPairLayout.FMore.size();) {
    const int from = FPairLayout.FMore[i].first;
    int64_t n = 0;
    // Sums what begins within 30 logical pixels of the first. At ratio 1, entries at 100, 120 and
    // 135 with 2, 1 and 4 pairs give "+3" at 100 and "+4" at 135. The first entry passes the test
    // itself, so i moves on each time round.
    for (; i < FPairLayout.FMore.size() && FPairLayout.FMore[i].first - from < int(30 * r); ++i)
      n += FPairLayout.FMore[i].second;
    const double x = g.FPlot.left() + from / r;
    if (x < freeFrom) continue;
    const QString text = QStringLiteral("+%1").arg(n);
    p.drawText(QRectF(x, y, fm.horizontalAdvance(text) + 2, iMoreStrip), Qt::AlignLeft | Qt::AlignVCenter, text);
    freeFrom = x + fm.horizontalAdvance(text) + 4;
  }
}

void TLogTimelinePane::PaintMarks(QPainter& p) {
  const TGeometry& g = FGeometry;
  const QRect& plot = g.FPlot;
  p.save();
  p.setClipRect(plot);
  // The starts of the sessions of the log shown (the current tab's): a rule from the axis down.
  p.setPen(QPen(palette().color(QPalette::PlaceholderText), 1, Qt::DashLine));
  // Stands in when there are no sessions, so one loop serves both cases.
  const std::vector<TLogSessions::TSession> none;
  const TLogSessions* sessions = FRows.Sessions();
  for (const TLogSessions::TSession& s : sessions ? sessions->Recorded() : none) {
    const double x = XOfTime(double(TimelineMs(s.FStart)));
    if (x >= plot.left() && x <= plot.right()) p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
  }
  // The rows the list shows (more than half of each), as a band.
  const int rows = FList->model() ? FList->model()->rowCount() : 0;
  const int half = FList->verticalHeader()->defaultSectionSize() / 2;
  // Asking half a row in from each end passes over a row that shows less than half: with rows of
  // 20 pixels and 8 of the top one left, the point at 10 falls on the next.
  int first = FList->rowAt(half), last = FList->rowAt(FList->viewport()->height() - 1 - half);

  // rowAt gives -1 below the last row, when the rows do not fill the list.
  if (last < 0) last = rows - 1;
  if (first >= 0 && last >= first && last < FRows.Visible().VisibleCount()) {
    const TMsgNotificationList& store = FRows.MessageList();
    const double a = XOfTime(double(TimelineMs(store.DateTime(FRows.Visible().RecordOf(TVisibleRow(first))))));
    const double b = XOfTime(double(TimelineMs(store.DateTime(FRows.Visible().RecordOf(TVisibleRow(last))))));
    QColor band = palette().color(QPalette::Highlight);
    // Rows need not be in time order, hence min and abs. When first and last share a time, the
    // band is still 2 pixels wide.
    const double x0 = std::min(a, b) - 1, w = std::max(std::abs(b - a), 0.0) + 2;
    band.setAlpha(45);
    p.fillRect(QRectF(x0, plot.top(), w, plot.height()), band);
    band.setAlpha(160);
    p.setPen(band);
    p.drawLine(QPointF(x0, plot.top()), QPointF(x0, plot.bottom()));
    p.drawLine(QPointF(x0 + w, plot.top()), QPointF(x0 + w, plot.bottom()));
  }
  // The range marked with Shift+drag.
  if (FMark) {
    // While the drag goes on, second may be before first.
    const double a = XOfTime(std::min(FMark->first, FMark->second));
    const double b = XOfTime(std::max(FMark->first, FMark->second));
    p.fillRect(QRectF(a, plot.top(), b - a, plot.height()), QColor(0, 90, 200, 60));
    p.setPen(QColor(0, 70, 160));
    p.drawRect(QRectF(a, plot.top(), b - a, plot.height() - 1));
  }
  p.restore();
}

void TLogTimelinePane::PaintAxis(QPainter& p) {
  const TGeometry& g = FGeometry;
  const QRect& plot = g.FPlot;
  QFont f = font();
  f.setPixelSize(11);
  p.setFont(f);
  const QFontMetrics fm(f);
  const QColor text = palette().color(QPalette::Text);
  p.fillRect(QRect(0, 0, width(), iAxisHeight), palette().color(QPalette::AlternateBase));
  p.setPen(QColor(160, 160, 160));
  p.drawLine(0, iAxisHeight - 1, width(), iAxisHeight - 1);
  const double perPixel = FView.Span() / std::max(1, plot.width());
  const auto labelWidth = [&](double dStep) { return fm.horizontalAdvance(TimelineTickLabel(FView.From(), dStep)); };
  QColor grid = text;
  grid.setAlpha(28);
  for (const TLogTimelineTick& t : TimelineTicks(FView.From(), FView.To(), perPixel, labelWidth)) {
    const double x = XOfTime(t.FMs);
    if (x < plot.left() || x > plot.right()) continue;
    p.setPen(grid);
    p.drawLine(QPointF(x, iAxisHeight), QPointF(x, plot.bottom()));
    p.setPen(text);
    p.drawLine(QPointF(x, iAxisHeight - 4), QPointF(x, iAxisHeight - 1));
    const int w = fm.horizontalAdvance(t.FLabel);
    // Centred on the tick but kept within the plot: with the plot from 200, a label 60 wide for a
    // tick at 210 would start at 180 and is moved to 200.
    const double left = std::clamp(x - w / 2.0, double(plot.left()), double(plot.right() - w));
    p.drawText(QRectF(left, 0, w + 1, iAxisHeight - 4), Qt::AlignCenter, t.FLabel);
  }
  // The day the view begins on, over the legend.
  p.setPen(text);
  p.drawText(QRect(4, 0, g.FLegend - 8, iAxisHeight - 2), Qt::AlignLeft | Qt::AlignVCenter,
             fm.elidedText(TimelineDayLabel(FView.From()), Qt::ElideRight, g.FLegend - 8));
}

void TLogTimelinePane::PaintLegend(QPainter& p) {
  const TGeometry& g = FGeometry;
  p.fillRect(QRect(0, iAxisHeight, g.FLegend, height() - iAxisHeight), palette().color(QPalette::AlternateBase));
  p.setPen(QColor(160, 160, 160));
  p.drawLine(g.FLegend - 1, iAxisHeight, g.FLegend - 1, height());
  // The height of a legend line. The Durations lane may be higher than one line, so its text
  // stands at the lane's top in this height, or in 16 pixels when it is the only lane.
  const int unit = g.FLanes.front().FCategory >= 0 ? g.FLanes.front().FHeight : 16;
  for (const TLane& lane : g.FLanes) {
    const int h = lane.FCategory < 0 ? std::min(lane.FHeight, unit) : lane.FHeight;
    const QFont f = LaneFont(font(), h);
    p.setFont(f);
    const QFontMetrics fm(f);
    const int image = std::clamp(h - 2, 4, 16);
    const QRect icon(4, lane.FTop + (h - image) / 2, image, image);
    if (lane.FCategory >= 0) {
      p.drawPixmap(icon, TLogViewPainter::CategoryImage(TTrelIDENotification(lane.FCategory)).pixmap(16, 16));
    } else {
      p.fillRect(icon.adjusted(0, image / 3, 0, -image / 3), QColor(128, 128, 128));
    }
    const QString name = lane.FCategory < 0 ? strDurations : NotificationLabel(TTrelIDENotification(lane.FCategory));
    const QString count = TLogTexts::FormatCount(double(lane.FCount));
    const int countWidth = fm.horizontalAdvance(count);
    const QRect line(icon.right() + 5, lane.FTop, g.FLegend - icon.right() - 12, h);
    p.setPen(palette().color(QPalette::Text));
    p.drawText(line.adjusted(0, 0, -countWidth - 6, 0), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(name, Qt::ElideRight, line.width() - countWidth - 6));
    p.setPen(QColor(110, 110, 110));
    p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, count);
  }
}
