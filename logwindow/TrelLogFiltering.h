// Filters people see and keep, in the window: the filter field under the toolbar (the header's
// "Filter Field"), the named filters (the context menu's "Filters..." and the "Filters" tool
// button, pressed while one is switched on) and views (the "Views" tool button and its menu, and a
// view tied to a project applied when the IDE makes that project active). The data is the log's
// (its rows' expression and named filters) and TLogViews'; this wires it to the widgets. Each is
// off, empty or absent at a first start, and the window is then as it always was.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "TrelLogIndex.h"
#include "TrelLogNamedFilters.h"
#include "TrelLogViews.h"

class QAction;
class QMenu;
class QToolBar;
class QToolButton;
class TLogFilterField;
class TLogRows;
class TLogView;
struct TLogSettings;

class TLogFiltering : public QObject {
 public:
  // The actions and menus are children of Form (the window).
  TLogFiltering(TLogRows& Rows, TLogView* View, QWidget* Form);
  // The field goes with it: it listens to the rows, which may go before the window's widgets.
  ~TLogFiltering() override;

  // The filter field, for the window to put under the toolbar.
  TLogFilterField* Field() const { return FField; }
  // While the field is shown, a category toggle keeps the expression.
  bool FieldShown() const;
  void SetFieldShown(bool boolShown);
  // The "Filters" and "Views" tool buttons, the header's "Filter Field", the context menu's
  // "Filters...".
  void AddToolButtons(QToolBar* Bar);
  void AddHeaderItems(QMenu* Menu);
  void AddMenuItems(QMenu* Menu, TVisibleRow Row);

  // The parts of a view the window keeps (Keep Filter While Capturing, the highlight rules, the
  // time display, the columns): read into a view being saved, and put back after the rows' part
  // of a view applied (the window then shows its categories, kinds and Fold Repeats).
  std::function<void(TLogViewState&)> OnCaptureView;
  std::function<void(const TLogViewState&)> OnApplyView;

  // From and into the window's settings; ApplySettings before the rows are built.
  void ApplySettings(const TLogSettings& Values);
  void StoreSettings(TLogSettings& Values) const;

  // The named filters of the rows replaced (the dialog, the button's menu, a view).
  void SetNamedFilters(const TLogNamedFilters& Filters);
  // The filters are the window's, their switches each log's: told of every change of the rows
  // shown (for the other logs), and asked for those the settings keep (the live log's).
  std::function<void(const TLogNamedFilters&)> OnNamedFilters;
  std::function<const TLogNamedFilters&()> KeptNamedFilters;
  // Another log shown: the button says what its switches are.
  void FiltersChanged();
  // The dialogs, opened without blocking ("dlgFilters", "dlgSaveView").
  void ShowFiltersDialog();
  void ShowSaveViewDialog();
  // Applies the view saved as NAME; false when there is none.
  bool ApplyView(const QString& strName);
  // The IDE made a project active: the view tied to it, if any, is applied.
  void ProjectActivated(const QString& strFileName);

 private:
  void ApplyState(const TLogViewState& State);
  void FillFiltersMenu();
  void FillViewsMenu();
  void ViewsChanged();

  TLogRows& FRows;
  TLogView* FView;
  QWidget* FForm;
  TLogFilterField* FField;
  TLogViews FViews;
  QStringList FSwitchedOffByButton;  // what a click on the pressed button switched off
  QAction* actFilterField;
  QAction* actFiltersDialog;
  QAction* actFilters;
  QMenu* mnuFilters;
  QAction* actViews;
  QMenu* mnuViews;
};
