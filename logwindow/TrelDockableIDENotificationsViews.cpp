// The parts of a view that are the window's: Keep Filter While Capturing, the highlight and pair
// rules, the time display and the columns; and, once the rows' part of a view is applied, the buttons that
// show the categories, the hidden kinds and Fold Repeats.
#include <QAction>

#include "TrelDockableIDENotificationsForm.h"
#include "TrelLogColumns.h"
#include "TrelLogFinding.h"
#include "TrelLogGlance.h"
#include "TrelLogModels.h"

void TfrmDockableIDENotifications::CaptureWindowView(TLogViewState& View) const {
  View.FKeepFilter = FLog.KeepFilter();
  View.FHighlightRules = FGlance->Highlights().Rules();
  View.FPairRules = FGlance->PairRules();
  View.FTimeDisplay = int(FFinding->TimeMode());
  View.FDurationColumn = FViewModel->DurationShown();
  View.FColumnWidths.clear();
  for (int c = 0; c < FViewModel->columnCount(); ++c) View.FColumnWidths.push_back(FLogView->Columns().Width(c));
}

void TfrmDockableIDENotifications::ApplyWindowView(const TLogViewState& View) {
  actKeepFilter->setChecked(View.FKeepFilter);
  FGlance->SetHighlightRules(View.FHighlightRules);
  FGlance->SetPairRules(View.FPairRules);
  FFinding->SetTimeMode(TLogTimeMode(View.FTimeDisplay));
  FGlance->SetDurationShown(View.FDurationColumn);
  // The widths of the columns the view was saved with, when the list has those columns now.
  if (View.FColumnWidths.size() == size_t(FViewModel->columnCount()))
    for (int c = 0; c < FViewModel->columnCount(); ++c) FLogView->Columns().SetWidth(c, View.FColumnWidths[size_t(c)]);
  for (QAction* a : FFilterActions) actFilterUpdate(a);
  FFinding->KindsChanged();
  FGlance->SetFoldRepeats(View.FFoldRepeats);
}
