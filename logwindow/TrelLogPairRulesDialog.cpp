#include "TrelLogPairRulesDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {
QPushButton* Button(const char* strName, const char* strText, QWidget* Parent) {
  auto* b = new QPushButton(QString::fromLatin1(strText), Parent);
  b->setObjectName(QString::fromLatin1(strName));
  b->setAutoDefault(false);
  return b;
}

QTableWidget* RulesTable(const char* strName, QWidget* Parent) {
  auto* t = new QTableWidget(0, 3, Parent);
  t->setObjectName(QString::fromLatin1(strName));
  t->setHorizontalHeaderLabels(
      {QString::fromLatin1("Begin"), QString::fromLatin1("End"), QString::fromLatin1("Argument")});
  t->verticalHeader()->hide();
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->setWordWrap(false);
  t->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  t->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  t->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  return t;
}

void SetRow(QTableWidget* Table, int iRow, const QString& strBegin, const QString& strEnd, const QString& strArgument) {
  const QString texts[] = {strBegin, strEnd, strArgument};
  for (int c = 0; c < 3; ++c) {
    auto* item = new QTableWidgetItem(texts[c]);
    item->setToolTip(texts[c]);
    Table->setItem(iRow, c, item);
  }
}
}  // namespace

TLogPairRulesDialog::TLogPairRulesDialog(const std::vector<TLogUserPairRule>& Rules, QWidget* Parent)
    : QDialog(Parent), FRules(Rules) {
  setObjectName(QString::fromLatin1("dlgPairRules"));
  setWindowTitle(QString::fromLatin1("Pair Rules"));
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QString::fromLatin1("Built-in pairs"), this), 0, 0, 1, 4);
  QTableWidget* builtIn = RulesTable("tblBuiltInPairs", this);
  const std::vector<TLogPairRuleText> texts = BuiltInPairTexts();
  builtIn->setRowCount(int(texts.size()));
  for (int i = 0; i < int(texts.size()); ++i)
    SetRow(builtIn, i, texts[size_t(i)].FBegin, texts[size_t(i)].FEnd, texts[size_t(i)].FArgument);
  // Read-only, and drawn so.
  builtIn->setSelectionMode(QAbstractItemView::NoSelection);
  builtIn->setFocusPolicy(Qt::NoFocus);
  QPalette grey = builtIn->palette();
  grey.setColor(QPalette::Text, grey.color(QPalette::Disabled, QPalette::Text));
  builtIn->setPalette(grey);
  grid->addWidget(builtIn, 1, 0, 1, 4);
  auto* help = new QLabel(QString::fromLatin1("Your pair rules: a row matching Begin begins a pair that the next row "
                                              "matching End ends (with an argument, the next whose argument has the "
                                              "same value; \"instance\": the file or project in parentheses)"),
                          this);
  help->setWordWrap(true);
  grid->addWidget(help, 2, 0, 1, 4);
  FTable = RulesTable("tblPairRules", this);
  grid->addWidget(FTable, 3, 0, 1, 3);
  QPushButton* remove = Button("btnPairRemove", "Remove", this);
  grid->addWidget(remove, 3, 3, Qt::AlignTop);
  FBegin = new QLineEdit(this);
  FBegin->setObjectName(QString::fromLatin1("edtPairBegin"));
  FBegin->setPlaceholderText(QString::fromLatin1("Begin: regular expression"));
  FEnd = new QLineEdit(this);
  FEnd->setObjectName(QString::fromLatin1("edtPairEnd"));
  FEnd->setPlaceholderText(QString::fromLatin1("End: regular expression"));
  FArgument = new QLineEdit(this);
  FArgument->setObjectName(QString::fromLatin1("edtPairArgument"));
  FArgument->setPlaceholderText(QString::fromLatin1("Argument, or instance (optional)"));
  QPushButton* add = Button("btnPairAdd", "Add", this);
  grid->addWidget(FBegin, 4, 0);
  grid->addWidget(FEnd, 4, 1);
  grid->addWidget(FArgument, 4, 2);
  grid->addWidget(add, 4, 3);
  FError = new QLabel(this);
  FError->setObjectName(QString::fromLatin1("lblPairError"));
  FError->setWordWrap(true);
  FError->setTextFormat(Qt::PlainText);
  FError->setStyleSheet(QString::fromLatin1("color: #C00000;"));
  grid->addWidget(FError, 5, 0, 1, 4);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  grid->addWidget(buttons, 6, 0, 1, 4);
  grid->setColumnStretch(0, 2);
  grid->setColumnStretch(1, 2);
  grid->setColumnStretch(2, 1);

  QObject::connect(add, &QPushButton::clicked, this, [this] { AddRule(); });
  for (QLineEdit* e : {FBegin, FEnd, FArgument})
    QObject::connect(e, &QLineEdit::returnPressed, this, [this] { AddRule(); });
  QObject::connect(remove, &QPushButton::clicked, this, [this] {
    const int i = FTable->currentRow();
    if (i < 0 || i >= int(FRules.size())) return;
    FRules.erase(FRules.begin() + i);
    ShowRules(std::min(i, int(FRules.size()) - 1));
  });
  QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (OnRules) OnRules(FRules);
    accept();
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  ShowRules(int(FRules.size()) - 1);
  resize(860, 460);
}

bool TLogPairRulesDialog::AddRule() {
  const TLogUserPairRule rule{FBegin->text(), FEnd->text(), FArgument->text().trimmed()};
  const QString error = PairRuleError(rule);
  if (!error.isEmpty()) {
    FError->setText(error);
    return false;
  }
  FError->clear();
  FRules.push_back(rule);
  FBegin->clear();
  FEnd->clear();
  FArgument->clear();
  ShowRules(int(FRules.size()) - 1);
  return true;
}

void TLogPairRulesDialog::ShowRules(int iCurrent) {
  FTable->setRowCount(int(FRules.size()));
  for (int i = 0; i < int(FRules.size()); ++i)
    SetRow(FTable, i, FRules[size_t(i)].FBegin, FRules[size_t(i)].FEnd, FRules[size_t(i)].FArgument);
  if (iCurrent >= 0) FTable->selectRow(iCurrent);
}
