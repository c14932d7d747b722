#include "TrelLogSummaryDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>

#include "TrelLogSummaryGroupsView.h"
#include "TrelLogSummaryModels.h"
#include "TrelLogTexts.h"

namespace {
// Each column as wide as its widest text, with the margins the list's delegate draws a text with.
// Every text is first estimated by its characters' advances (each character measured once); only
// the few widest estimates are laid out in full, which kerning can change by a pixel or two.
// Same, when given, tells whether row i's text in column c is row i - 1's (measured once).
void FitColumns(QTableView* View, size_t iRows, int iColumns, const std::function<QString(size_t, int)>& TextAt,
                const std::function<bool(size_t, int)>& Same = nullptr) {
  constexpr size_t iMeasured = 4;
  const QFontMetrics fm(View->font());
  const QFontMetricsF fmf(View->font());
  const int margin = 2 * (View->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, View) + 1) + 6;
  // The advances of the Latin-1 characters (nearly all a kind holds) in an array, the others by
  // their code point.
  std::array<qreal, 256> latin1;
  latin1.fill(-1);
  // Each of them also in 64ths of a pixel, where it is a whole number of them as font engines
  // give it (-1: not measured yet, -2: not whole): a text of such characters sums them in whole
  // numbers, faster, and to what adding its advances one after another gives (no partial sum of
  // whole 64ths is rounded).
  std::array<int64_t, 256> sixtyfourths;
  sixtyfourths.fill(-1);
  auto wholeSixtyfourths = [&](const QString& s, qreal& Width) {
    int64_t sum = 0;
    for (const QChar ch : s) {
      const char16_t u = ch.unicode();
      if (u >= 256) return false;
      int64_t& f = sixtyfourths[u];
      if (f == -1) {
        qreal& a = latin1[u];
        if (a < 0) a = fmf.horizontalAdvance(ch);
        const qreal x = a * 64;
        f = x >= 0 && x < qreal(1 << 30) && x == std::floor(x) ? int64_t(x) : -2;
      }
      if (f < 0) return false;
      sum += f;
    }
    Width = qreal(sum) / 64;
    return true;
  };
  QHash<char32_t, qreal> advances;
  auto estimate = [&](const QString& s) {
    qreal w = 0;
    if (wholeSixtyfourths(s, w)) return w;
    for (qsizetype i = 0; i < s.size();) {
      if (const char16_t u = s[i].unicode(); u < 256) {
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
  // The estimates only: the few widest texts are made again to be laid out.
  std::vector<std::pair<qreal, size_t>> order(iRows);
  for (int c = 0; c < iColumns; ++c) {
    for (size_t i = 0; i < iRows; ++i)
      order[i] = {i > 0 && Same && Same(i, c) ? order[i - 1].first : estimate(TextAt(i, c)), i};
    const size_t n = std::min(iMeasured, order.size());
    std::partial_sort(order.begin(), order.begin() + ptrdiff_t(n), order.end(), std::greater<>());
    int width = View->horizontalHeader()->sectionSizeHint(c);
    for (size_t k = 0; k < n; ++k) width = std::max(width, fm.horizontalAdvance(TextAt(order[k].second, c)) + margin);
    View->setColumnWidth(c, width);
  }
}

// A table of the dialog over Model, sorted by any column at a click on its header (by the
// values behind the texts), listed at first in the order the lines came.
QTableView* SummaryTable(const char* strName, TSummaryModel* Model, QWidget* Parent) {
  auto* table = new QTableView(Parent);
  table->setObjectName(QString::fromLatin1(strName));
  Model->setParent(table);
  table->setModel(Model);
  table->verticalHeader()->hide();
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  table->setSortingEnabled(true);
  return table;
}

// The lines of a table, in the order shown.
template <class T>
std::vector<T> ShownLines(const QTableView* Table, const std::vector<T>& Lines) {
  const auto* model = static_cast<const TSummaryModel*>(Table->model());
  std::vector<T> out;
  out.reserve(Lines.size());
  for (int r = 0; r < model->rowCount(); ++r) out.push_back(Lines[model->LineAt(r)]);
  return out;
}
}  // namespace

TLogSummaryDialog::TLogSummaryDialog(std::vector<TLogSummaryLine> Lines, std::vector<TLogDurationLine> Durations,
                                     QWidget* Parent)
    : QDialog(Parent), FLines(std::move(Lines)), FDurations(std::move(Durations)) {
  setObjectName(QString::fromLatin1("dlgSummary"));
  setWindowTitle(QString::fromLatin1("Notification Summary"));
  auto* layout = new QVBoxLayout(this);
  FTable = SummaryTable("tblSummary", new TSummaryKindsModel(FLines, nullptr), this);
  // The lines come by count, and many kinds share their count or their first time.
  FitColumns(
      FTable, FLines.size(), 3, [this](size_t i, int c) { return TSummaryKindsModel::Text(FLines[i], c); },
      [this](size_t i, int c) {
        return c == 1 ? FLines[i].FCount == FLines[i - 1].FCount : c == 2 && FLines[i].FFirst == FLines[i - 1].FFirst;
      });
  // The last time is as wide as the first; the last column stretches anyway.
  FTable->setColumnWidth(3, FTable->columnWidth(2));
  FTable->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(FTable, 3);
  // A kind double-clicked in either table filters the list on it.
  auto filterOn = [this](const QModelIndex& Index) {
    if (!Index.isValid()) return;
    const QString kind = Index.sibling(Index.row(), 0).data().toString();
    accept();
    if (OnKind) OnKind(kind);
  };
  QObject::connect(FTable, &QAbstractItemView::doubleClicked, this, filterOn);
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
      layout->insertWidget(layout->indexOf(FTable) + 1, tree, 3);
    }
    FTable->setVisible(!boolOn);
    if (tree) tree->setVisible(boolOn);
    SetSummaryGroupedLastTime(boolOn);
  });
  // The durations of the pairs, by the kind of the row that ends them, when there are any.
  if (!FDurations.empty()) {
    auto* label =
        new QLabel(QString::fromLatin1("Durations of the pairs, by the kind of the row that ends them"), this);
    label->setObjectName(QString::fromLatin1("lblSummaryDurations"));
    layout->addWidget(label);
    FDurationsTable = SummaryTable("tblSummaryDurations", new TSummaryDurationsModel(FDurations, nullptr), this);
    FitColumns(FDurationsTable, FDurations.size(), 6,
               [this](size_t i, int c) { return TSummaryDurationsModel::Text(FDurations[i], c); });
    FDurationsTable->horizontalHeader()->setStretchLastSection(true);
    // As high as its first lines (six at most), the kinds taking the rest.
    const int shown = int(std::min<size_t>(FDurations.size(), 6));
    FDurationsTable->setFixedHeight(FDurationsTable->horizontalHeader()->sizeHint().height() +
                                    shown * FDurationsTable->verticalHeader()->defaultSectionSize() +
                                    2 * FDurationsTable->frameWidth() +
                                    style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    layout->addWidget(FDurationsTable);
    QObject::connect(FDurationsTable, &QAbstractItemView::doubleClicked, this, filterOn);
  }
  grouped->setChecked(SummaryGroupedLastTime());
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  QPushButton* copy = buttons->addButton(QString::fromLatin1("Copy"), QDialogButtonBox::ActionRole);
  copy->setObjectName(QString::fromLatin1("btnSummaryCopy"));
  QObject::connect(copy, &QPushButton::clicked, this, [this] {
    // Each table in the order shown; the durations after a blank line, when there are pairs.
    QString text = SummaryText(ShownLines(FTable, FLines), [](double dt) { return TLogTexts::FormatDateTime(dt); });
    if (FDurationsTable) text += u'\n' + DurationsText(ShownLines(FDurationsTable, FDurations));
    QApplication::clipboard()->setText(text);
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // As wide as its columns (and a scroll bar), so that a long kind does not push the times out of
  // sight, within most of the screen it opens on.
  const QMargins m = layout->contentsMargins();
  int columns = 0, durationColumns = 0;
  for (int c = 0; c < 4; ++c) columns += FTable->columnWidth(c);
  for (int c = 0; c < 6 && FDurationsTable; ++c) durationColumns += FDurationsTable->columnWidth(c);
  const int wanted = std::max(columns, durationColumns) + 2 * FTable->frameWidth() +
                     style()->pixelMetric(QStyle::PM_ScrollBarExtent) + m.left() + m.right();
  const QScreen* screen = Parent ? Parent->screen() : QGuiApplication::primaryScreen();
  const int most = screen ? screen->availableGeometry().width() * 9 / 10 : wanted;
  resize(std::max(720, std::min(wanted, most)), FDurations.empty() ? 420 : 560);
}
