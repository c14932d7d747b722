#include "TrelLogColumns.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <algorithm>

#include "TrelIDENotificationTypes.h"
#include "TrelIDENotifiersMessageTokens.h"
#include "TrelLogTexts.h"
#include "TrelLogViewPainter.h"

namespace {
// The room the style's item drawing leaves on both sides of a cell's text, and the grid line.
int ItemMargins(const QTableView* View) {
  const QStyle* style = View ? View->style() : nullptr;
  const int margin = style ? style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, View) + 1 : 4;
  return 2 * std::max(margin, 4) + 1;
}
}  // namespace

int TLogColumnWidths::DateCellWidth(const QString& strText, const QFont& Font, const QTableView* View) {
  return QFontMetrics(Font).horizontalAdvance(strText) + ItemMargins(View);
}

int TLogColumnWidths::DateColumnWidth(const QFont& Font, const QTableView* View) {
  // Every weekday and month name the locale has, at a time of the widest digit.
  const QFontMetrics fm(Font);
  int widest = 0;
  QChar digit = u'0';
  for (char16_t d = u'0'; d <= u'9'; ++d)
    if (fm.horizontalAdvance(QChar(d)) > fm.horizontalAdvance(digit)) digit = QChar(d);
  for (int month = 1; month <= 12; ++month)
    for (int day = 1; day <= 7; ++day) {
      QString text = TLogTexts::FormatDateTime(DateTimeToDays(QDateTime(QDate(2024, month, day), QTime(0, 0))));
      // The digits of the day, the year and the time: all of them as the widest digit.
      for (QChar& c : text)
        if (c.isDigit()) c = digit;
      widest = std::max(widest, DateCellWidth(text, Font, View));
    }
  return std::max(175, widest);
}

int TLogColumnWidths::MessageCellWidth(QStringView strMessage, const QFont& Font) {
  QFont bold = Font;
  bold.setBold(true);
  const QFontMetrics regular(Font), keyword(bold);
  const TKoMessageTokenizer tokens(strMessage.toString(), QString());
  int width = 0;
  for (int i = 0; i < tokens.Count(); ++i) {
    const TKoToken t = tokens.GetToken(i);
    width += (t.FTokenType == ttKeyword ? keyword : regular).horizontalAdvance(t.FToken);
  }
  // The image and its margins on the left, a margin and the grid line on the right.
  return TLogViewPainter::iTextIndent + width + 4 + 1;
}

TLogColumns::TLogColumns(QTableView* View) : QObject(View), FView(View) {
  QHeaderView* header = View->horizontalHeader();
  header->setStretchLastSection(false);
  for (int c = 0; c < header->count(); ++c) FWidths.push_back(header->sectionSize(c));
  QObject::connect(header, &QHeaderView::sectionResized, this,
                   [this](int iColumn, int, int iNew) { SectionResized(iColumn, iNew); });
  QObject::connect(header, &QHeaderView::sectionCountChanged, this, [this](int, int iNew) {
    FWidths.resize(size_t(std::max(iNew, 0)), FView->horizontalHeader()->defaultSectionSize());
    Publish();
    Apply();
  });
  View->viewport()->installEventFilter(this);
  Publish();
  Apply();
}

void TLogColumns::Publish() {
  QVariantList widths;
  for (int w : FWidths) widths << w;
  FView->horizontalHeader()->setProperty("columnWidths", widths);
}

int TLogColumns::Width(int iColumn) const {
  if (iColumn < 0 || size_t(iColumn) >= FWidths.size()) return 0;
  return FWidths[size_t(iColumn)];
}

void TLogColumns::SetWidth(int iColumn, int iWidth) {
  if (iColumn < 0 || size_t(iColumn) >= FWidths.size()) return;
  FWidths[size_t(iColumn)] = iWidth;
  Publish();
  FApplying = true;
  FView->horizontalHeader()->resizeSection(iColumn, iWidth);
  FApplying = false;
  Apply();
}

void TLogColumns::SectionResized(int iColumn, int iNew) {
  if (FApplying || iColumn < 0 || size_t(iColumn) >= FWidths.size()) return;
  // A drag of the divider or a fit: the column's own width.
  FWidths[size_t(iColumn)] = iNew;
  Publish();
  Apply();
}

void TLogColumns::Apply() {
  QHeaderView* header = FView->horizontalHeader();
  const int last = header->count() - 1;
  if (last < 0 || FApplying) return;
  int others = 0;
  for (int c = 0; c < last; ++c) others += header->isSectionHidden(c) ? 0 : header->sectionSize(c);
  const int width = std::max(FWidths[size_t(last)], FView->viewport()->width() - others);
  if (header->sectionSize(last) == width) return;
  FApplying = true;
  header->resizeSection(last, width);
  FApplying = false;
}

bool TLogColumns::eventFilter(QObject* Watched, QEvent* Event) {
  // The event's type first: while the view is being destroyed its viewport still sends events,
  // and the view is no longer a scroll area to ask for it.
  if (Event->type() == QEvent::Resize && Watched == FView->viewport()) Apply();
  return QObject::eventFilter(Watched, Event);
}
