// The list's two columns: the date column fitted to its text, a column fitted to the widest text
// in view (the header divider's double-click), and the last column stretched over the width the
// others leave, its own width then a minimum.
#pragma once

#include <QFont>
#include <QObject>
#include <QStringView>
#include <functional>

class QTableView;

namespace TLogColumnWidths {
// The default width of the date column: its widest text in the font, 175 at the least.
int DateColumnWidth(const QFont& Font, const QTableView* View);
// What a cell needs to show all of its text: the date text with the item's margins, or the
// message's tokens (keywords bold) after the image.
int DateCellWidth(const QString& strText, const QFont& Font, const QTableView* View);
int MessageCellWidth(QStringView strMessage, const QFont& Font);
}  // namespace TLogColumnWidths

// Keeps the last column of a list over the width the other columns leave. Each column's own
// width (given by the settings, a drag of the header, a fit) is what Width tells and what is
// saved; the last column is drawn wider than its own when the list is wider. The header carries
// the own widths as its property "columnWidths" (a list of numbers), for a host to read.
class TLogColumns : public QObject {
 public:
  explicit TLogColumns(QTableView* View);
  int Width(int iColumn) const;
  void SetWidth(int iColumn, int iWidth);
  // The stretch again, after a change of the list's width or of a column.
  void Apply();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void SectionResized(int iColumn, int iNew);
  void Publish();
  QTableView* FView;
  std::vector<int> FWidths;
  bool FApplying = false;
};
