/*
 * Runs the duration column, the folding of repeats, the highlight and pair rules, the jump to a
 * paired row and the summary. Menu clicks, ApplySettings and the rule dialogs all go through the
 * same setters, which bring the check mark, the rows and the view into step. StoreSettings reads
 * the state back from the model, the rows and the view, apart from what only this object keeps:
 * the rules and the width of a hidden duration column.
 */
#include "TrelLogGlance.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>

#include "TrelLogColumns.h"
#include "TrelLogCommands.h"
#include "TrelLogDurations.h"
#include "TrelLogHighlightDialog.h"
#include "TrelLogModels.h"
#include "TrelLogPairRulesDialog.h"
#include "TrelLogRows.h"
#include "TrelLogSettings.h"
#include "TrelLogSummaryDialog.h"
#include "TrelLogView.h"

TLogGlance::TLogGlance(TLogRows& Rows, TLogView* View, TLogViewModel* Model, QWidget* Parent)
    : QObject(Parent), FRows(Rows), FView(View), FModel(Model), FParent(Parent) {
  auto make = [this](const char* strName, const char* strText) {
    auto* a = new QAction(QString::fromLatin1(strText), FParent);
    a->setObjectName(QString::fromLatin1(strName));
    return a;
  };
  actDurationColumn = make("actDurationColumn", "Duration Column");
  actDurationColumn->setCheckable(true);
  // triggered comes from a user's choice and not from setChecked, so the setter can set the check
  // mark without being called again.
  QObject::connect(actDurationColumn, &QAction::triggered, this, [this](bool boolOn) { SetDurationShown(boolOn); });
  actFoldRepeats = make("actFoldRepeats", "Fold Repeats");
  actFoldRepeats->setCheckable(true);
  QObject::connect(actFoldRepeats, &QAction::triggered, this, [this](bool boolOn) { SetFoldRepeats(boolOn); });
  actGoToPair = make("actGoToPair", "Go to Pair");
  QObject::connect(actGoToPair, &QAction::triggered, this, [this] { GoToPair(FMenuRow); });
  actSummary = make("actSummary", "Summary...");
  QObject::connect(actSummary, &QAction::triggered, this, [this] { ShowSummary(); });
  actHighlightRules = make("actHighlightRules", "Highlight Rules...");
  QObject::connect(actHighlightRules, &QAction::triggered, this, [this] { ShowHighlightRules(); });
  actPairRules = make("actPairRules", "Pair Rules...");
  QObject::connect(actPairRules, &QAction::triggered, this, [this] { ShowPairRules(); });
  // The model and the painter get the address of the same rule set, so one SetRules serves both,
  // and this object must outlive their use of it.
  FModel->SetHighlights(&FHighlights);
  FView->PaintSource().SetHighlights(&FHighlights);
}

void TLogGlance::AddHeaderItems(QMenu* Menu) {
  actDurationColumn->setChecked(FModel->DurationShown());
  Menu->addAction(actDurationColumn);
}

void TLogGlance::AddRowItems(QMenu* Menu, TVisibleRow Row) {
  FMenuRow = Row;
  const bool onRow = Row.Valid() && Row.Value() < FRows.Visible().VisibleCount();
  // The row is tested first, so RecordOf is asked only for a row in the list. A partner that is
  // hidden still enables the item; GoToPair then gives the notice.
  actGoToPair->setEnabled(onRow && FRows.Pairs().Partner(FRows.Visible().RecordOf(Row)).Valid());
  Menu->addSeparator();
  Menu->addAction(actGoToPair);
  Menu->addAction(actSummary);
  Menu->addAction(actHighlightRules);
  Menu->addAction(actPairRules);
}

void TLogGlance::ApplySettings(const TLogSettings& Values) {
  // Set before SetDurationShown, which gives this width to the column when it appears.
  FDurationWidth = Values.FDurationWidth;
  SetDurationShown(Values.FDurationColumn);
  SetFoldRepeats(Values.FFoldRepeats);
  SetHighlightRules(Values.FHighlightRules);
  SetPairRules(Values.FPairRules);
}

void TLogGlance::StoreSettings(TLogSettings& Values) const {
  TLogColumns& columns = FView->Columns();
  Values.FDurationColumn = FModel->DurationShown();
  // A hidden column has no width to ask for, so the one remembered when it was hidden is stored.
  Values.FDurationWidth = FModel->DurationShown() ? columns.Width(FModel->DurationColumn()) : FDurationWidth;
  Values.FMessageWidth = columns.Width(FModel->MessageColumn());
  Values.FFoldRepeats = FRows.Visible().Folded();
  Values.FHighlightRules = FHighlights.Rules();
  Values.FPairRules = FPairRules;
}

void TLogGlance::SetDurationShown(bool boolShown) {
  actDurationColumn->setChecked(boolShown);
  if (boolShown == FModel->DurationShown()) return;
  // The columns keep their own widths: the message column's goes with it to its new place.
  TLogColumns& columns = FView->Columns();
  // The widths are read before the switch, while the model still reports the old column numbers,
  // and written back after it under the new ones. A message column 600 wide thus stays 600 when
  // the duration column comes or goes.
  const int message = columns.Width(FModel->MessageColumn());
  // Zero stands for no category column, and nothing is written back for it below.
  const int category = FModel->CategoryShown() ? columns.Width(FModel->CategoryColumn()) : 0;
  if (!boolShown) FDurationWidth = columns.Width(FModel->DurationColumn());
  FModel->SetDurationShown(boolShown);
  if (boolShown) columns.SetWidth(FModel->DurationColumn(), FDurationWidth);
  if (category > 0) columns.SetWidth(FModel->CategoryColumn(), category);
  columns.SetWidth(FModel->MessageColumn(), message);
}

void TLogGlance::SetFoldRepeats(bool boolFold) {
  // Set ahead of the early return, so the check mark is right even when the rows are already
  // folded as asked.
  actFoldRepeats->setChecked(boolFold);
  if (boolFold == FRows.Visible().Folded()) return;
  // The list keeps the user's place through the change of the rows, as through any other.
  FRows.SetFoldRepeats(boolFold);
}

void TLogGlance::SetHighlightRules(const std::vector<TLogHighlightRule>& Rules) {
  FHighlights.SetRules(Rules);
  FModel->RowsRestyled();
}

void TLogGlance::SetPairRules(const std::vector<TLogUserPairRule>& Rules) {
  // Emptied before Rules is read, so Rules must not be FPairRules itself. Rules with an error are
  // left out, here and so also in the stored settings and the dialog: three rules with one in
  // error leave two.
  FPairRules.clear();
  for (const TLogUserPairRule& r : Rules)
    if (PairRuleError(r).isEmpty()) FPairRules.push_back(r);
  // Compared after the bad rules are dropped, so a list that differs only by those changes
  // nothing.
  if (FPairRules == FRows.Pairs().UserRules()) return;
  FRows.Pairs().SetUserRules(FPairRules);
  // The rows stay; the durations they show are found again when drawn.
  FModel->RowsRestyled();
}

bool TLogGlance::DurationShown() const { return FModel->DurationShown(); }

bool TLogGlance::GoToPair(TVisibleRow Row) {
  if (!Row.Valid() || Row.Value() >= FRows.Visible().VisibleCount()) return false;
  const TRecordIndex partner = FRows.Pairs().Partner(FRows.Visible().RecordOf(Row));
  if (!partner.Valid()) return false;
  const TVisibleRow row = FRows.Visible().VisibleOf(partner);
  // The partner is a record, which has no visible row while it is hidden; the user is told, and
  // the selection stays.
  if (!row.Valid()) {
    if (OnNotice) OnNotice(QString::fromLatin1("The other row of this pair is hidden"));
    return false;
  }
  FView->GoToRow(row);
  return true;
}

void TLogGlance::ShowSummary() {
  // The rows the expression leaves visible, each with the records folded into it; and the pairs
  // that end among them.
  const TMsgNotificationList& store = FRows.MessageList();
  const std::vector<int32_t>& records = FRows.Visible().RowRecords();
  const std::vector<int32_t>* matched = FRows.Visible().MatchedRows();
  auto* dlg = new TLogSummaryDialog(SummarizeRows(store, records, matched),
                                    SummarizeDurations(store, FRows.Pairs(), records, matched), FParent);
  // open returns at once, so the dialog lives on the heap and deletes itself when closed.
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->OnKind = [this](const QString& strKind) {
    // The filter takes an expression, so the kind is escaped to be matched as plain text.
    if (OnFilter) OnFilter(TLogCommands::EscapeRegEx(strKind));
  };
  dlg->open();
}

void TLogGlance::ShowPairRules() {
  auto* dlg = new TLogPairRulesDialog(FPairRules, FParent);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  // The rules come back through the setter that the settings use, so they are checked and applied
  // the same way.
  dlg->OnRules = [this](const std::vector<TLogUserPairRule>& Rules) { SetPairRules(Rules); };
  dlg->open();
}

void TLogGlance::ShowHighlightRules() {
  auto* dlg = new TLogHighlightDialog(FHighlights.Rules(), FParent);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  // The new rules replace the whole set, and the rows are then drawn again in their new style.
  dlg->OnRules = [this](const std::vector<TLogHighlightRule>& Rules) { SetHighlightRules(Rules); };
  dlg->open();
}
