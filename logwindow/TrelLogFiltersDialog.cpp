/*
 * Edits a private copy of the named filters: adding, removing and ticking change FFilters, and the
 * caller gets the result through OnFilters when OK is pressed. Cancel drops the copy. After an
 * addition or a removal ShowFilters rebuilds the list from FFilters, so the rows stand in the same
 * order as the filters and a row number can serve as an index into them.
 */
#include "TrelLogFiltersDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "TrelLogDialogParts.h"

namespace {
using TLogDialogParts::Button;
}  // namespace

TLogFiltersDialog::TLogFiltersDialog(const TLogNamedFilters& Filters, QWidget* Parent)
    : QDialog(Parent), FFilters(Filters) {
  setObjectName(QStringLiteral("dlgFilters"));
  setWindowTitle(QStringLiteral("Filters"));
  auto* grid = new QGridLayout(this);
  FList = new QListWidget(this);
  FList->setObjectName(QStringLiteral("lstFilters"));
  grid->addWidget(FList, 0, 0, 3, 3);
  QPushButton* remove = Button("btnFilterRemove", "Remove", this);
  grid->addWidget(remove, 0, 3);
  FName = new QLineEdit(this);
  FName->setObjectName(QStringLiteral("edtFilterName"));
  FName->setPlaceholderText(QStringLiteral("Name"));
  FExpression = new QLineEdit(this);
  FExpression->setObjectName(QStringLiteral("edtFilterExpression"));
  FExpression->setPlaceholderText(QStringLiteral("Regular expression"));
  FMode = new QComboBox(this);
  FMode->setObjectName(QStringLiteral("cboFilterMode"));
  // AddFilter reads the item's data, "in" or "out", so the wording shown can change without
  // affecting it.
  FMode->addItem(QStringLiteral("Keeps matching rows (in)"), QStringLiteral("in"));
  FMode->addItem(QStringLiteral("Hides matching rows (out)"), QStringLiteral("out"));
  QPushButton* add = Button("btnFilterAdd", "Add", this);
  grid->addWidget(FName, 3, 0);
  grid->addWidget(FExpression, 3, 1);
  grid->addWidget(FMode, 3, 2);
  grid->addWidget(add, 3, 3);
  FRefused = TLogDialogParts::RefusedLabel("lblFilterRefused", this);
  grid->addWidget(FRefused, 4, 0, 1, 4);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  grid->addWidget(buttons, 5, 0, 1, 4);
  grid->setColumnStretch(1, 1);

  QObject::connect(add, &QPushButton::clicked, this, [this] { AddFilter(); });
  QObject::connect(FExpression, &QLineEdit::returnPressed, this, [this] { AddFilter(); });
  QObject::connect(remove, &QPushButton::clicked, this, [this] {
    const int i = FList->currentRow();
    // The current row is -1 when nothing is selected.
    if (i < 0 || i >= int(FFilters.Filters().size())) return;
    FFilters.Remove(FFilters.Filters()[size_t(i)].FName);
    // The selection stays at the same row or moves to the new last one: removing row 2 of three
    // gives min(2, 1) = 1, and removing the only filter gives min(0, -1) = -1, no selection.
    ShowFilters(std::min(i, int(FFilters.Filters().size()) - 1));
  });
  // A tick is applied by the name kept in UserRole, not by the item's text, which also holds the
  // mode and the expression.
  QObject::connect(FList, &QListWidget::itemChanged, this, [this](QListWidgetItem* Item) {
    FFilters.Switch(Item->data(Qt::UserRole).toString(), Item->checkState() == Qt::Checked);
  });
  QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (OnFilters) OnFilters(FFilters);
    accept();
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  ShowFilters(int(FFilters.Filters().size()) - 1);
  resize(560, 320);
}

bool TLogFiltersDialog::AddFilter() {
  // The name is trimmed but the expression is not, since spaces count in a regular expression. A
  // new filter starts switched on.
  const TLogNamedFilter f{FName->text().trimmed(), FExpression->text(),
                          FMode->currentData().toString() == QLatin1String("out"), true};
  QString error;
  if (!FFilters.Add(f, &error)) {
    // The typed text stays in the fields to be corrected. The expression is put before the message
    // only when both fields are filled, as in "(a[) message".
    FRefused->setText(
        f.FExpression.isEmpty() || f.FName.isEmpty() ? error : QStringLiteral("(%1) %2").arg(f.FExpression, error));
    return false;
  }
  FRefused->clear();
  FName->clear();
  FExpression->clear();
  // Finds the row where Add placed the filter. The loop has no end check: it relies on a
  // successful Add having stored exactly this name.
  int at = 0;
  while (FFilters.Filters()[size_t(at)].FName != f.FName) ++at;
  ShowFilters(at);
  return true;
}

void TLogFiltersDialog::ShowFilters(int iCurrent) {
  // Filling the list would emit itemChanged for the data and ticks set below, and its handler
  // would call Switch on FFilters while the loop is still reading it.
  const QSignalBlocker quiet(FList);
  FList->clear();
  for (const TLogNamedFilter& f : FFilters.Filters()) {
    auto* item =
        new QListWidgetItem(QStringLiteral("%1 (%2): %3")
                                .arg(f.FName, f.FOut ? QStringLiteral("out") : QStringLiteral("in"), f.FExpression),
                            FList);
    item->setData(Qt::UserRole, f.FName);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(f.FOn ? Qt::Checked : Qt::Unchecked);
    item->setToolTip(f.FOut ? QStringLiteral("Hides the rows that match")
                            : QStringLiteral("Keeps only the rows that match"));
  }
  if (iCurrent >= 0) FList->setCurrentRow(iCurrent);
}
