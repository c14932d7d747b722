/*
 * Finds the parts of the plug-in's window that script commands act on and reads their state. Each
 * lookup starts from the window the host has at that moment and goes by type or object name, so no
 * widget pointer is kept between calls. A missing part ends in ScriptFail, which does not return,
 * so callers need no null checks; SubmitRows alone passes over it quietly. Rows may reach the view
 * late, so the row lookups push pending ones through submit() before anything is counted.
 */
#include "HostProbe.h"
#include <QHeaderView>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>

#include "HostWords.h"

TDockableForm* TWindowProbe::Form() const {
  TDockableForm* f = FHost.LogForm();
  if (!f) ScriptFail(QStringLiteral("the plug-in's window does not exist: expected the plug-in loaded (load)"));
  return f;
}

// Events are processed between the trigger and the lookup, so a dialog shown by a posted event is
// found too. The action must not block until its dialog closes.
QDialog* TWindowProbe::OpenDialog(const char* strAction, const char* strDialog) const {
  auto* act = Form()->findChild<QAction*>(QLatin1String(strAction));
  if (!act) ScriptFail(QStringLiteral("the plug-in's window has no %1").arg(QLatin1String(strAction)));
  act->trigger();
  QApplication::processEvents();
  auto* dlg = Form()->findChild<QDialog*>(QLatin1String(strDialog));
  if (!dlg) ScriptFail(QStringLiteral("%1 opened no dialog").arg(QLatin1String(strAction)));
  return dlg;
}

QTableView* TWindowProbe::View() const {
  auto* v = Form()->findChild<QTableView*>();
  if (!v) ScriptFail(QStringLiteral("the plug-in's window has no list"));
  return v;
}

QAbstractItemModel* TWindowProbe::AllRows() const {
  auto* m = Form()->findChild<QAbstractItemModel*>(QStringLiteral("LogRows"));
  if (!m) return View()->model();
  // Rows appended are told at most once a frame: the rows still pending are told now.
  m->submit();
  return m;
}

// submit() is virtual in QAbstractItemModel, so the model can be flushed here without its own
// class being known.
QAbstractItemModel* TWindowProbe::VisibleRows() const {
  QAbstractItemModel* m = View()->model();
  // The list tells its view of new rows at most once a frame: the rows still pending are told now.
  m->submit();
  return m;
}

// For use when the plug-in may not be loaded: without a window, a list or a model it does nothing.
void TWindowProbe::SubmitRows(const THost& Host) {
  if (TDockableForm* f = Host.LogForm())
    if (auto* v = f->findChild<QTableView*>())
      if (v->model()) v->model()->submit();
}

// Only labels placed directly in the status bar count; one nested in another widget there is left
// out.
QList<QLabel*> TWindowProbe::Panels() const {
  auto* sb = Form()->findChild<QStatusBar*>(QStringLiteral("stbStatusBar"));
  if (!sb) ScriptFail(QStringLiteral("the plug-in's window has no status bar"));
  return sb->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
}

QList<QToolButton*> TWindowProbe::Buttons() const {
  QList<QToolButton*> out;
  // Qt's own buttons (a tab bar's scroll arrows among them) are no buttons of the window's.
  for (QToolButton* b : Form()->findChildren<QToolButton*>())
    if (!b->objectName().startsWith(QLatin1String("qt_")) && !qobject_cast<QTabBar*>(b->parentWidget())) out << b;
  return out;
}

QString TWindowProbe::ButtonName(QToolButton* Button) {
  return Button->defaultAction() && !Button->defaultAction()->text().isEmpty() ? Button->defaultAction()->text()
                                                                               : Button->text();
}

// The object name or the default action's text will do, and the first match wins. A button's own
// text, which ButtonName falls back on, is not compared.
QToolButton* TWindowProbe::Button(const QString& strName) const {
  for (QToolButton* b : Buttons())
    if (b->objectName() == strName || (b->defaultAction() && b->defaultAction()->text() == strName)) return b;
  ScriptFail(QStringLiteral("the plug-in's window has no tool button %1").arg(Quoted(strName)));
}

QSpinBox* TWindowProbe::Retention() const {
  auto* ud = Form()->findChild<QSpinBox*>(QStringLiteral("udLogRetention"));
  if (!ud) ScriptFail(QStringLiteral("the plug-in's window has no Log Retention control"));
  return ud;
}

int TWindowProbe::ColumnWidth(int64_t N) const {
  QHeaderView* h = View()->horizontalHeader();
  if (N < 0 || N >= h->count()) ScriptFail(QStringLiteral("the list has no column %1").arg(N));
  // Widths the header publishes in this property go before its section sizes. Without the property
  // the list is empty; with 3 entries, column 2 is read from it and column 3 from the header.
  const QVariantList own = h->property("columnWidths").toList();
  return N < own.size() ? own[int(N)].toInt() : h->sectionSize(int(N));
}

int TWindowProbe::SelectedRow() const {
  QTableView* v = View();
  // Only rows selected across all their columns are listed, and the first listed need not be the
  // topmost.
  const QModelIndexList rows = v->selectionModel() ? v->selectionModel()->selectedRows() : QModelIndexList();
  return rows.isEmpty() ? -1 : rows.first().row();
}

int TWindowProbe::VisibleRow(int64_t N) const {
  const int rows = VisibleRows()->rowCount();
  // With 10 rows, -1 becomes 9 and -10 becomes 0, while -11 and 10 both give -1, as any number
  // does in an empty list.
  if (N < 0) N += rows;
  return N < 0 || N >= rows ? -1 : int(N);
}
