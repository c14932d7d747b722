#include "TrelLogSummaryDialog.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHash>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <functional>

#include "TrelLogSummaryGroupsView.h"
#include "TrelLogTexts.h"

namespace {
// The lines as the table shows them, each text made when it is drawn: no item a cell, so that a
// summary of hundreds of kinds opens as fast as one of a few.
class TSummaryModel : public QAbstractTableModel {
 public:
  TSummaryModel(const std::vector<TLogSummaryLine>& Lines, QObject* Parent)
      : QAbstractTableModel(Parent), FLines(Lines) {}
  int rowCount(const QModelIndex& Parent = QModelIndex()) const override {
    return Parent.isValid() ? 0 : int(FLines.size());
  }
  int columnCount(const QModelIndex& Parent = QModelIndex()) const override { return Parent.isValid() ? 0 : 4; }
  QVariant data(const QModelIndex& Index, int iRole) const override {
    if (!Index.isValid() || Index.row() >= int(FLines.size())) return QVariant();
    const TLogSummaryLine& l = FLines[size_t(Index.row())];
    if (iRole == Qt::DisplayRole) return Text(l, Index.column());
    if (iRole == Qt::UserRole && Index.column() == 1) return qlonglong(l.FCount);
    if (iRole == Qt::TextAlignmentRole && Index.column() == 1) return int(Qt::AlignRight | Qt::AlignVCenter);
    return QVariant();
  }
  QVariant headerData(int iSection, Qt::Orientation eOrientation, int iRole) const override {
    if (eOrientation != Qt::Horizontal || iRole != Qt::DisplayRole) return QVariant();
    static const char* const names[] = {"Kind", "Count", "First", "Last"};
    return iSection >= 0 && iSection < 4 ? QString::fromLatin1(names[iSection]) : QVariant();
  }
  static QString Text(const TLogSummaryLine& l, int iColumn) {
    switch (iColumn) {
      case 0: return l.FKind;
      case 1: return TLogTexts::FormatCount(double(l.FCount));
      case 2: return TLogTexts::FormatDateTime(l.FFirst);
      default: return TLogTexts::FormatDateTime(l.FLast);
    }
  }

 private:
  const std::vector<TLogSummaryLine>& FLines;
};

// Each column as wide as its widest text, with the margins the list's delegate draws a text with.
// Every text is first estimated by its characters' advances (each character measured once); only
// the few widest estimates are laid out in full, which kerning can change by a pixel or two.
void FitColumns(QTableView* View, const std::vector<TLogSummaryLine>& Lines) {
  constexpr size_t iMeasured = 4;
  const QFontMetrics fm(View->font());
  const QFontMetricsF fmf(View->font());
  const int margin = 2 * (View->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, View) + 1) + 6;
  // The advances of the Latin-1 characters (nearly all a kind holds) in an array, the others by
  // their code point.
  std::array<qreal, 256> latin1;
  latin1.fill(-1);
  QHash<char32_t, qreal> advances;
  auto estimate = [&](const QString& s) {
    qreal w = 0;
    for (qsizetype i = 0; i < s.size();) {
      const char16_t u = s[i].unicode();
      if (u < 256) {
        qreal& a = latin1[u];
        if (a < 0) a = fmf.horizontalAdvance(s[i]);
        w += a;
        ++i;
        continue;
      }
      const qsizetype n = s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate() ? 2 : 1;
      const char32_t c = n == 2 ? QChar::surrogateToUcs4(s[i], s[i + 1]) : s[i].unicode();
      auto it = advances.constFind(c);
      if (it == advances.cend())
        it = advances.insert(c, n == 1 ? fmf.horizontalAdvance(s[i]) : fmf.horizontalAdvance(s.mid(i, n)));
      w += *it;
      i += n;
    }
    return w;
  };
  // A line whose count (or first time) is the line before's has its text: the lines come by
  // count, and many kinds share theirs.
  auto sameAsBefore = [&](size_t i, int c) {
    if (i == 0 || c == 0) return false;
    return c == 1 ? Lines[i].FCount == Lines[i - 1].FCount : Lines[i].FFirst == Lines[i - 1].FFirst;
  };
  std::vector<QString> texts(Lines.size());
  std::vector<std::pair<qreal, size_t>> order(Lines.size());
  for (int c = 0; c < 3; ++c) {
    for (size_t i = 0; i < Lines.size(); ++i) {
      if (sameAsBefore(i, c)) {
        texts[i] = texts[i - 1];
        order[i] = {order[i - 1].first, i};
        continue;
      }
      texts[i] = TSummaryModel::Text(Lines[i], c);
      order[i] = {estimate(texts[i]), i};
    }
    const size_t n = std::min(iMeasured, order.size());
    std::partial_sort(order.begin(), order.begin() + ptrdiff_t(n), order.end(), std::greater<>());
    int width = View->horizontalHeader()->sectionSizeHint(c);
    for (size_t k = 0; k < n; ++k) width = std::max(width, fm.horizontalAdvance(texts[order[k].second]) + margin);
    View->setColumnWidth(c, width);
    // The last time is as wide as the first; the last column stretches anyway.
    if (c == 2) View->setColumnWidth(3, width);
  }
}
}  // namespace

TLogSummaryDialog::TLogSummaryDialog(std::vector<TLogSummaryLine> Lines, QWidget* Parent)
    : QDialog(Parent), FLines(std::move(Lines)) {
  setObjectName(QString::fromLatin1("dlgSummary"));
  setWindowTitle(QString::fromLatin1("Notification Summary"));
  auto* layout = new QVBoxLayout(this);
  FTable = new QTableView(this);
  FTable->setObjectName(QString::fromLatin1("tblSummary"));
  FTable->setModel(new TSummaryModel(FLines, FTable));
  FTable->verticalHeader()->hide();
  FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  FTable->setSelectionMode(QAbstractItemView::SingleSelection);
  FitColumns(FTable, FLines);
  FTable->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(FTable);
  QObject::connect(FTable, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& Index) {
    if (!Index.isValid() || Index.row() >= int(FLines.size())) return;
    const QString kind = FLines[size_t(Index.row())].FKind;
    accept();
    if (OnKind) OnKind(kind);
  });
  // Grouped across instances: the tree in the table's place, made when first asked for.
  auto* grouped = new QCheckBox(QString::fromLatin1("Group by Interface and Method"), this);
  grouped->setObjectName(QString::fromLatin1("chkSummaryGroups"));
  layout->addWidget(grouped);
  QObject::connect(grouped, &QCheckBox::toggled, this, [this, layout](bool boolOn) {
    auto* tree = findChild<QTreeView*>(QString::fromLatin1("tvwSummaryGroups"));
    if (boolOn && !tree) {
      tree = MakeSummaryGroupsView(FLines, this, [this](const QString& strKind) {
        accept();
        if (OnKind) OnKind(strKind);
      });
      layout->insertWidget(layout->indexOf(FTable) + 1, tree);
    }
    FTable->setVisible(!boolOn);
    if (tree) tree->setVisible(boolOn);
    SetSummaryGroupedLastTime(boolOn);
  });
  grouped->setChecked(SummaryGroupedLastTime());
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  QPushButton* copy = buttons->addButton(QString::fromLatin1("Copy"), QDialogButtonBox::ActionRole);
  copy->setObjectName(QString::fromLatin1("btnSummaryCopy"));
  QObject::connect(copy, &QPushButton::clicked, this, [this] {
    QApplication::clipboard()->setText(SummaryText(FLines, [](double dt) { return TLogTexts::FormatDateTime(dt); }));
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // As wide as its columns (and a scroll bar), so that a long kind does not push the times out of
  // sight, within most of the screen it opens on.
  const QMargins m = layout->contentsMargins();
  int columns = 0;
  for (int c = 0; c < 4; ++c) columns += FTable->columnWidth(c);
  const int wanted =
      columns + 2 * FTable->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + m.left() + m.right();
  const QScreen* screen = Parent ? Parent->screen() : QGuiApplication::primaryScreen();
  const int most = screen ? screen->availableGeometry().width() * 9 / 10 : wanted;
  resize(std::max(720, std::min(wanted, most)), 420);
}
