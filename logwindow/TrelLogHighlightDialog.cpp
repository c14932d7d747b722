#include "TrelLogHighlightDialog.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include "TrelLogDialogParts.h"

namespace {
// Takes 0xRRGGBB apart; the shift binds tighter than the mask. 0xFFFF80 gives 255, 255 and 128.
QColor ColourOf(uint32_t c) { return QColor(int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)); }

using TLogDialogParts::Button;
}  // namespace

TLogHighlightDialog::TLogHighlightDialog(const std::vector<TLogHighlightRule>& Rules, QWidget* Parent)
    : QDialog(Parent), FRules(Rules) {
  setObjectName(QString::fromLatin1("dlgHighlightRules"));
  setWindowTitle(QString::fromLatin1("Highlight Rules"));
  auto* grid = new QGridLayout(this);
  FList = new QListWidget(this);
  FList->setObjectName(QString::fromLatin1("lstHighlightRules"));
  grid->addWidget(FList, 0, 0, 4, 3);
  QPushButton* remove = Button("btnHighlightRemove", "Remove", this);
  QPushButton* up = Button("btnHighlightUp", "Up", this);
  QPushButton* down = Button("btnHighlightDown", "Down", this);
  grid->addWidget(remove, 0, 3);
  grid->addWidget(up, 1, 3);
  grid->addWidget(down, 2, 3);
  FExpression = new QLineEdit(this);
  FExpression->setObjectName(QString::fromLatin1("edtHighlightExpression"));
  FExpression->setPlaceholderText(QString::fromLatin1("Regular expression"));
  FColour = new QLineEdit(QString::fromLatin1("#FFFF80"), this);
  FColour->setObjectName(QString::fromLatin1("edtHighlightColour"));
  FColour->setMaxLength(7);
  FColour->setFixedWidth(FColour->fontMetrics().horizontalAdvance(QString::fromLatin1("#DDDDDD")) + 16);
  auto* pick = new QToolButton(this);
  pick->setObjectName(QString::fromLatin1("btnHighlightPickColour"));
  pick->setText(QString::fromLatin1("..."));
  QPushButton* add = Button("btnHighlightAdd", "Add", this);
  grid->addWidget(FExpression, 4, 0);
  grid->addWidget(FColour, 4, 1);
  grid->addWidget(pick, 4, 2);
  grid->addWidget(add, 4, 3);
  FError = TLogDialogParts::RefusedLabel("lblHighlightError", this);
  grid->addWidget(FError, 5, 0, 1, 4);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  grid->addWidget(buttons, 6, 0, 1, 4);
  grid->setColumnStretch(0, 1);

  QObject::connect(add, &QPushButton::clicked, this, [this] { AddRule(); });
  QObject::connect(FExpression, &QLineEdit::returnPressed, this, [this] { AddRule(); });
  QObject::connect(remove, &QPushButton::clicked, this, [this] {
    const int i = FList->currentRow();
    if (i < 0 || i >= int(FRules.size())) return;
    FRules.erase(FRules.begin() + i);
    ShowRules(std::min(i, int(FRules.size()) - 1));
  });
  QObject::connect(up, &QPushButton::clicked, this, [this] { Move(-1); });
  QObject::connect(down, &QPushButton::clicked, this, [this] { Move(1); });
  QObject::connect(pick, &QToolButton::clicked, this, [this] {
    auto* dlg = new QColorDialog(this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setOption(QColorDialog::DontUseNativeDialog);
    if (const auto c = TLogHighlights::ParseColour(FColour->text())) dlg->setCurrentColor(ColourOf(*c));
    QObject::connect(dlg, &QColorDialog::colorSelected, this, [this](const QColor& c) {
      FColour->setText(TLogHighlights::ColourText(uint32_t(c.rgb() & 0xFFFFFF)));
    });
    dlg->open();
  });
  QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (OnRules) OnRules(FRules);
    accept();
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  ShowRules(int(FRules.size()) - 1);
  resize(520, 320);
}

// Returns true only when a rule was added. If either check fails, the rules and both fields stay
// as they were, so the user can correct the entry.
bool TLogHighlightDialog::AddRule() {
  const QString expression = FExpression->text();
  const QString error = TLogHighlights::ExpressionError(expression);
  if (!error.isEmpty()) {
    // Both values go in with one arg call, so a "%2" typed in the expression is not taken for a
    // placeholder.
    FError->setText(QString::fromLatin1("(%1) %2").arg(expression, error));
    return false;
  }
  const std::optional<uint32_t> colour = TLogHighlights::ParseColour(FColour->text().trimmed());
  if (!colour) {
    FError->setText(QString::fromLatin1("The colour \"%1\" is not of the form #RRGGBB").arg(FColour->text()));
    return false;
  }
  FError->clear();
  FRules.push_back({expression, *colour});
  // Only the expression is emptied; the colour stays for the next rule.
  FExpression->clear();
  ShowRules(int(FRules.size()) - 1);
  return true;
}

// Remove and Move use the list's row as an index into FRules, so the items must be added in the
// same order, one for each rule.
void TLogHighlightDialog::ShowRules(int iCurrent) {
  FList->clear();
  for (const TLogHighlightRule& r : FRules) {
    // Given the list as its parent, the item adds itself and is deleted by the next clear.
    auto* item = new QListWidgetItem(r.FExpression, FList);
    item->setBackground(ColourOf(r.FColour));
    item->setForeground(QColor(0, 0, 0));
    item->setToolTip(TLogHighlights::ColourText(r.FColour));
  }
  if (iCurrent >= 0) FList->setCurrentRow(iCurrent);
}

void TLogHighlightDialog::Move(int iBy) {
  const int i = FList->currentRow(), j = i + iBy;
  // Both ends need their test: moving the first rule up gives j = -1, while moving down with
  // nothing chosen has i = -1 and a valid-looking j = 0.
  if (i < 0 || j < 0 || j >= int(FRules.size())) return;
  std::swap(FRules[size_t(i)], FRules[size_t(j)]);
  // The choice follows the moved rule, so pressing the button again moves the same one further.
  ShowRules(j);
}
