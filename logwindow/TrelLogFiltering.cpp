/*
 * Connects the filter field, the named filters and the saved views to the actions, menus and
 * dialogs that change them. The switches of the named filters are held by the rows: handlers take
 * a copy, change it and hand it back through SetNamedFilters, after which FiltersChanged reads the
 * button's state from the rows again. Views are held in FViews; applying one goes through
 * ApplyState, which sets the rows first and then lets the window take its part through
 * OnApplyView. Both menus are filled anew each time they are about to open, so they need no upkeep
 * in between.
 */
#include "TrelLogFiltering.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPolygon>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "TrelLogDialogParts.h"
#include "TrelLogFilterField.h"
#include "TrelLogFiltersDialog.h"
#include "TrelLogLook.h"
#include "TrelLogRows.h"
#include "TrelLogSettings.h"
#include "TrelLogView.h"

namespace {
// Three bars, each shorter than the one above: rows sifted by named filters, lime transparent.
QImage FiltersBitmap() {
  QImage img(16, 16, QImage::Format_RGB888);
  img.fill(QColor(0, 255, 0));
  QPainter p(&img);
  // Outlined, so that they read on a light toolbar and a dark one.
  p.setPen(QColor(0, 0, 0));
  p.setBrush(QColor(96, 160, 255));
  p.drawRect(QRect(0, 1, 15, 3));
  p.drawRect(QRect(2, 6, 11, 3));
  p.drawRect(QRect(4, 11, 7, 3));
  // Painting is ended before the image leaves the function, as the painter works on img until
  // then.
  p.end();
  return img;
}

// Two pages, one over the other: the window's ways of showing the log.
QImage ViewsBitmap() {
  QImage img(16, 16, QImage::Format_RGB888);
  img.fill(QColor(0, 255, 0));
  QPainter p(&img);
  p.setPen(QColor(0, 0, 0));
  p.setBrush(QColor(255, 255, 200));
  p.drawRect(QRect(4, 1, 10, 10));
  p.setBrush(QColor(255, 255, 255));
  p.drawRect(QRect(1, 4, 10, 10));
  p.setPen(QColor(0, 0, 128));
  for (int y : {7, 9, 11}) p.drawLine(3, y, 8, y);
  p.end();
  return img;
}

// A name as a menu item's text: an ampersand is not a mnemonic.
QString MenuText(QString strName) { return strName.replace(QLatin1Char('&'), QLatin1String("&&")); }

const char* const strSaveViewAs = "Save View As...";
const char* const strDeleteView = "Delete View";
}  // namespace

TLogFiltering::TLogFiltering(TLogRows& Rows, TLogView* View, QWidget* Form)
    : QObject(Form), FRows(Rows), FView(View), FForm(Form), FField(new TLogFilterField(Rows, Form)) {
  FField->OnEdited = [this](const QString& strText) { FView->FilterTo(strText); };
  auto make = [this](const char* strName, const char* strText) {
    auto* a = new QAction(QString::fromLatin1(strText), FForm);
    a->setObjectName(QString::fromLatin1(strName));
    return a;
  };
  actFilterField = make("actFilterField", "Filter Field");
  actFilterField->setCheckable(true);
  // triggered is emitted for the user's click but not for setChecked, so SetFieldShown can set the
  // tick without being called again.
  QObject::connect(actFilterField, &QAction::triggered, this, [this](bool boolOn) { SetFieldShown(boolOn); });
  FView->HeaderMenuItems.push_back([this](QMenu* Menu, int) { AddHeaderItems(Menu); });
  actFiltersDialog = make("actFiltersDialog", "Filters...");
  QObject::connect(actFiltersDialog, &QAction::triggered, this, [this] { ShowFiltersDialog(); });

  // Filters: pressed while any is switched on. A click on the pressed button switches them all
  // off, the next click those on again; with none to switch, it opens the dialog.
  actFilters = make("actFilters", "Filters");
  actFilters->setIcon(TLogLook::PixelIcon(FiltersBitmap()));
  actFilters->setCheckable(true);
  mnuFilters = new QMenu(FView);
  mnuFilters->setObjectName(QStringLiteral("mnuFilters"));
  QObject::connect(mnuFilters, &QMenu::aboutToShow, this, [this] { FillFiltersMenu(); });
  QObject::connect(actFilters, &QAction::triggered, this, [this] {
    // The switches are changed in a copy and set as a whole. With A and B on and C off, the first
    // click remembers A and B and switches both off; the next switches A and B on again and leaves
    // C off.
    TLogNamedFilters named = FRows.NamedFilters();
    if (named.AnyOn()) {
      FSwitchedOffByButton = named.NamesOn();
      for (const QString& n : FSwitchedOffByButton) named.Switch(n, false);
      SetNamedFilters(named);
      return;
    }
    bool boolAny = false;
    // The exchange empties the remembered list, so it serves for one click. Switch stands left of
    // the || so that it is called for each name, also after an earlier one has succeeded.
    for (const QString& n : std::exchange(FSwitchedOffByButton, {})) boolAny = named.Switch(n, true) || boolAny;
    if (boolAny) SetNamedFilters(named);
    else {
      // The click has already checked the button although no filter is on; this takes the check
      // off again before the dialog opens.
      FiltersChanged();
      ShowFiltersDialog();
    }
  });

  // Views: its menu saves, applies, deletes and ties them.
  actViews = make("actViews", "Views");
  actViews->setIcon(TLogLook::PixelIcon(ViewsBitmap()));
  mnuViews = new QMenu(FView);
  mnuViews->setObjectName(QStringLiteral("mnuViews"));
  QObject::connect(mnuViews, &QMenu::aboutToShow, this, [this] { FillViewsMenu(); });
  FiltersChanged();
  ViewsChanged();
}

// Deleting a child widget also removes it from its parent, so the form does not delete the field a
// second time.
TLogFiltering::~TLogFiltering() { delete FField; }

// Answered from the action and not from the widget, whose isVisible would be false whenever the
// window itself is hidden.
bool TLogFiltering::FieldShown() const { return actFilterField->isChecked(); }

void TLogFiltering::SetFieldShown(bool boolShown) {
  actFilterField->setChecked(boolShown);
  FField->setVisible(boolShown);
}

void TLogFiltering::AddToolButtons(QToolBar* Bar) {
  auto add = [&](const char* strName, QAction* Action, QMenu* Menu) {
    auto* btn = new QToolButton(Bar);
    btn->setObjectName(QString::fromLatin1(strName));
    btn->setDefaultAction(Action);
    btn->setMenu(Menu);
    // A click on the button triggers its action, and the arrow beside it opens the menu.
    btn->setPopupMode(QToolButton::MenuButtonPopup);
    btn->setIconSize(QSize(16, 16));
    Bar->addWidget(btn);
    return btn;
  };
  add("tbtnFilters", actFilters, mnuFilters);
  // Connected here and not in the constructor because the menu is placed by its button: (0,
  // height) is the button's lower left corner. Each call adds another connection, so the buttons
  // are meant to be added once.
  QToolButton* views = add("tbtnViews", actViews, mnuViews);
  // A click opens the menu too, as its arrow does.
  QObject::connect(actViews, &QAction::triggered, this,
                   [this, views] { mnuViews->popup(views->mapToGlobal(QPoint(0, views->height()))); });
}

void TLogFiltering::AddHeaderItems(QMenu* Menu) {
  // isVisibleTo tells whether the field would show if the form did, so the tick is right however
  // the field was shown or hidden.
  actFilterField->setChecked(FField->isVisibleTo(FForm));
  Menu->addAction(actFilterField);
}

void TLogFiltering::AddMenuItems(QMenu* Menu, TVisibleRow) {
  Menu->addSeparator();
  Menu->addAction(actFiltersDialog);
}

void TLogFiltering::ApplySettings(const TLogSettings& Values) {
  SetFieldShown(Values.FFilters.FFilterField);
  FField->SetHistory(Values.FFilters.FFilterHistory);
  TLogNamedFilters named;
  named.SetFilters(Values.FFilters.FNamedFilters);
  // Goes through SetNamedFilters, so that OnNamedFilters is told of the loaded filters and the
  // button follows them.
  SetNamedFilters(named);
  FViews.SetViews(Values.FFilters.FViews, Values.FFilters.FViewTies);
  ViewsChanged();
}

void TLogFiltering::StoreSettings(TLogSettings& Values) const {
  Values.FFilters.FFilterField = FieldShown();
  Values.FFilters.FFilterHistory = FField->History().Items();
  // Without a KeptNamedFilters handler, the filters of the rows shown are stored.
  Values.FFilters.FNamedFilters = (KeptNamedFilters ? KeptNamedFilters() : FRows.NamedFilters()).Filters();
  Values.FFilters.FViews = FViews.Views();
  Values.FFilters.FViewTies = FViews.Ties();
}

void TLogFiltering::SetNamedFilters(const TLogNamedFilters& Filters) {
  // The rows come first: FiltersChanged reads the switches back from them, not from the argument.
  FRows.SetNamedFilters(Filters);
  if (OnNamedFilters) OnNamedFilters(Filters);
  FiltersChanged();
}

void TLogFiltering::FiltersChanged() {
  const QStringList on = FRows.NamedFilters().NamesOn();
  actFilters->setChecked(!on.isEmpty());
  actFilters->setToolTip(QStringLiteral("Filters: ") + (on.isEmpty() ? QStringLiteral("none") : on.join(u", ")));
}

void TLogFiltering::FillFiltersMenu() {
  // clear deletes the actions the menu owns, which are those made by addAction with a text.
  // actFiltersDialog belongs to the form and survives to be added again.
  mnuFilters->clear();
  for (const TLogNamedFilter& f : FRows.NamedFilters().Filters()) {
    QAction* a = mnuFilters->addAction(MenuText(f.FName));
    a->setCheckable(true);
    a->setChecked(f.FOn);
    a->setToolTip(f.FExpression);
    // The handler keeps the name and not a reference to f, because the list may be replaced before
    // the item is clicked. It looks the name up in a fresh copy of the filters.
    const QString name = f.FName;
    QObject::connect(a, &QAction::triggered, this, [this, name](bool boolOn) {
      TLogNamedFilters named = FRows.NamedFilters();
      if (named.Switch(name, boolOn)) SetNamedFilters(named);
    });
  }
  mnuFilters->addSeparator();
  mnuFilters->addAction(actFiltersDialog);
}

void TLogFiltering::ShowFiltersDialog() {
  auto* dlg = new TLogFiltersDialog(FRows.NamedFilters(), FForm);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->OnFilters = [this](const TLogNamedFilters& Filters) {
    // The user has now chosen the switches in the dialog, so the button must not bring back the
    // set it switched off earlier.
    FSwitchedOffByButton.clear();
    SetNamedFilters(Filters);
  };
  dlg->open();
}

void TLogFiltering::ShowSaveViewDialog() {
  auto* dlg = new QDialog(FForm);
  dlg->setObjectName(QStringLiteral("dlgSaveView"));
  dlg->setWindowTitle(QStringLiteral("Save View As"));
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(dlg);
  layout->addWidget(new QLabel(QStringLiteral("Save the window's view as:"), dlg));
  auto* name = new QLineEdit(FViews.Current(), dlg);
  name->setObjectName(QStringLiteral("edtViewName"));
  name->selectAll();
  layout->addWidget(name);
  QLabel* refused = TLogDialogParts::RefusedLabel("lblViewRefused", dlg);
  layout->addWidget(refused);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, [this, dlg, name, refused] {
    const QString why = TLogViews::NameError(name->text());
    // A refused name leaves the dialog open with the reason shown, and nothing is saved.
    if (!why.isEmpty()) {
      refused->setText(why);
      return;
    }
    // The view is captured when OK is pressed, not when the dialog opened: first the rows' part,
    // then the window's part, both into the same state.
    TLogViewState state;
    CaptureRowsView(FRows, state);
    if (OnCaptureView) OnCaptureView(state);
    FViews.Save(name->text(), state);
    ViewsChanged();
    dlg->accept();
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
  dlg->open();
}

bool TLogFiltering::ApplyView(const QString& strName) {
  const TLogViewState* state = FViews.Pick(strName);
  if (!state) return false;
  // A copy: applying it may not change the view, but the views may change meanwhile.
  ApplyState(TLogViewState(*state));
  ViewsChanged();
  return true;
}

void TLogFiltering::ProjectActivated(const QString& strFileName) {
  const TLogNamedView* view = FViews.ProjectActivated(strFileName);
  if (view) ApplyState(TLogViewState(view->FState));
  // Called even when no view is tied to the project, so that the tooltip agrees with whatever
  // FViews now holds as current.
  ViewsChanged();
}

void TLogFiltering::ApplyState(const TLogViewState& State) {
  // The view brings its own state, so a set of filters remembered by the button no longer fits and
  // is forgotten.
  FSwitchedOffByButton.clear();
  ApplyRowsView(FRows, State);
  if (OnApplyView) OnApplyView(State);
  FiltersChanged();
}

void TLogFiltering::ViewsChanged() {
  actViews->setToolTip(FViews.Current().isEmpty() ? QStringLiteral("Views")
                                                  : QStringLiteral("Views: ") + FViews.Current());
}

void TLogFiltering::FillViewsMenu() {
  mnuViews->clear();
  QObject::connect(mnuViews->addAction(QString::fromLatin1(strSaveViewAs)), &QAction::triggered, this,
                   [this] { ShowSaveViewDialog(); });
  if (!FViews.Views().empty()) mnuViews->addSeparator();
  for (const TLogNamedView& v : FViews.Views()) {
    QAction* a = mnuViews->addAction(MenuText(v.FName));
    a->setCheckable(true);
    a->setChecked(v.FName == FViews.Current());
    const QString name = v.FName;
    // Picking the view that is already ticked applies it again, which brings back its saved state
    // after later changes.
    QObject::connect(a, &QAction::triggered, this, [this, name] { ApplyView(name); });
  }
  mnuViews->addSeparator();
  QAction* del = mnuViews->addAction(QString::fromLatin1(strDeleteView));
  // Deleting acts on the current view, so without one the item is disabled.
  del->setEnabled(!FViews.Current().isEmpty());
  QObject::connect(del, &QAction::triggered, this, [this] {
    FViews.DeleteCurrent();
    ViewsChanged();
  });
  // A tie needs both an active project and a current view; if either is missing, the item is
  // disabled and unticked. For a project file "Demo.dproj" in some folder it reads "Use This View
  // for Demo.dproj", ticked when the view tied to that project is the current one.
  const QString project = FViews.ActiveProject();
  QAction* tie =
      mnuViews->addAction(MenuText(QStringLiteral("Use This View for ") +
                                   (project.isEmpty() ? QStringLiteral("(no project)") : ExtractFileName(project))));
  tie->setCheckable(true);
  tie->setChecked(!project.isEmpty() && !FViews.Current().isEmpty() && FViews.TiedView(project) == FViews.Current());
  tie->setEnabled(!project.isEmpty() && !FViews.Current().isEmpty());
  // The new tick is passed on, so the same item ties the view and unties it.
  QObject::connect(tie, &QAction::triggered, this, [this](bool boolTie) { FViews.TieCurrent(boolTie); });
}
