#include "TrelLogSummaryDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "TrelLogTexts.h"

TLogSummaryDialog::TLogSummaryDialog(std::vector<TLogSummaryLine> Lines, QWidget* Parent)
    : QDialog(Parent), FLines(std::move(Lines)) {
  setObjectName(QString::fromLatin1("dlgSummary"));
  setWindowTitle(QString::fromLatin1("Notification Summary"));
  auto* layout = new QVBoxLayout(this);
  FTable = new QTableWidget(int(FLines.size()), 4, this);
  FTable->setObjectName(QString::fromLatin1("tblSummary"));
  FTable->setHorizontalHeaderLabels({QString::fromLatin1("Kind"), QString::fromLatin1("Count"),
                                     QString::fromLatin1("First"), QString::fromLatin1("Last")});
  FTable->verticalHeader()->hide();
  FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  FTable->setSelectionMode(QAbstractItemView::SingleSelection);
  for (int r = 0; r < int(FLines.size()); ++r) {
    const TLogSummaryLine& l = FLines[size_t(r)];
    FTable->setItem(r, 0, new QTableWidgetItem(l.FKind));
    auto* count = new QTableWidgetItem(TLogTexts::FormatCount(double(l.FCount)));
    count->setData(Qt::UserRole, qlonglong(l.FCount));
    count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FTable->setItem(r, 1, count);
    FTable->setItem(r, 2, new QTableWidgetItem(TLogTexts::FormatDateTime(l.FFirst)));
    FTable->setItem(r, 3, new QTableWidgetItem(TLogTexts::FormatDateTime(l.FLast)));
  }
  FTable->resizeColumnsToContents();
  FTable->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(FTable);
  QObject::connect(FTable, &QTableWidget::cellDoubleClicked, this, [this](int iRow, int) {
    if (iRow < 0 || iRow >= int(FLines.size())) return;
    const QString kind = FLines[size_t(iRow)].FKind;
    accept();
    if (OnKind) OnKind(kind);
  });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  QPushButton* copy = buttons->addButton(QString::fromLatin1("Copy"), QDialogButtonBox::ActionRole);
  copy->setObjectName(QString::fromLatin1("btnSummaryCopy"));
  QObject::connect(copy, &QPushButton::clicked, this, [this] {
    QApplication::clipboard()->setText(SummaryText(FLines, [](double dt) { return TLogTexts::FormatDateTime(dt); }));
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(720, 420);
}
