#include "TrelIDENotifiersEditorNotifications.h"

#include "HostEnumNames.h"
#include "HostForms.h"
#include "TrelIDENotifiersFormat.h"

// Two things can be absent, the window itself and the form behind it, and each has its own text so
// that the log shows which one it was.
QString GetEditWindowClassName(INTAEditWindow* EditWindow) {
  if (!EditWindow) return QString::fromLatin1("(no edit window)");
  TCustomForm* form = EditWindow->GetForm();
  if (!form) return QString::fromLatin1("(no form)");
  return form->ClassName();
}

QString GetEditWindowCaption(INTAEditWindow* EditWindow) {
  if (!EditWindow) return QString::fromLatin1("(no edit window)");
  TCustomForm* form = EditWindow->GetForm();
  if (!form) return QString::fromLatin1("(no form)");
  // A caption that holds a path is cut down to its file name, which keeps directories out of the
  // line.
  return ExtractFileName(form->Caption());
}

QString GetDockFormClassName(TDockableForm* DockForm) {
  if (!DockForm) return QString::fromLatin1("(no dockform)");
  return DockForm->ClassName();
}

// Unlike the caption of an edit window, this one is logged whole, as it is not treated as a file
// name.
QString GetDockFormCaption(TDockableForm* DockForm) {
  if (!DockForm) return QString::fromLatin1("(no dockform)");
  return DockForm->Caption();
}

// Returns 0 for a null view, so the callbacks can format the row without a check of their own.
int32_t GetTopRow(IOTAEditView* View) { return View ? View->GetTopRow() : 0; }

QString OperationText(TOperation Operation) { return OperationNames.Text(int32_t(Operation)); }

void TTrelNotificationsEditorNotifier::WindowShow(INTAEditWindow* EditWindow, bool Show, bool LoadedFromDesktop) {
  DoNotification(TrelFormat(".WindowShow = EditWindow: %s.%s, Show: %s, LoadedFromDesktop: %s",
                            {GetEditWindowClassName(EditWindow), GetEditWindowCaption(EditWindow), BoolText(Show),
                             BoolText(LoadedFromDesktop)}));
}

void TTrelNotificationsEditorNotifier::WindowNotification(INTAEditWindow* EditWindow, TOperation Operation) {
  DoNotification(
      TrelFormat(".WindowNotification = EditWindow: %s.%s, Operation: %s",
                 {GetEditWindowClassName(EditWindow), GetEditWindowCaption(EditWindow), OperationText(Operation)}));
}

void TTrelNotificationsEditorNotifier::WindowActivated(INTAEditWindow* EditWindow) {
  DoNotification(TrelFormat(".WindowActiviated = EditWindow: %s.%s",
                            {GetEditWindowClassName(EditWindow), GetEditWindowCaption(EditWindow)}));
}

// Handled is a reference the host can read back after the call. It is only logged here and keeps
// the value it came with; setting it would change how the command is treated, not just what is
// logged.
void TTrelNotificationsEditorNotifier::WindowCommand(INTAEditWindow* EditWindow, int32_t Command, int32_t Param,
                                                     bool& Handled) {
  DoNotification(TrelFormat(".WindowCommand = EditWindow: %s.%s, Command: %d, Param: %d, Handled: %s",
                            {GetEditWindowClassName(EditWindow), GetEditWindowCaption(EditWindow),
                             QString::number(Command), QString::number(Param), BoolText(Handled)}));
}

// Only the top row stands for the view: with the view scrolled to row 120 the line ends in
// "EditView.TopRow: 120".
void TTrelNotificationsEditorNotifier::EditorViewActivated(INTAEditWindow* EditWindow, IOTAEditView* EditView) {
  DoNotification(TrelFormat(
      ".EditorViewActivated = EditWindow: %s.%s, EditView.TopRow: %d",
      {GetEditWindowClassName(EditWindow), GetEditWindowCaption(EditWindow), QString::number(GetTopRow(EditView))}));
}

void TTrelNotificationsEditorNotifier::EditorViewModified(INTAEditWindow* EditWindow, IOTAEditView* EditView) {
  DoNotification(TrelFormat(
      ".EditorViewModified = EditWindow: %s.%s, EditView.TopRow: %d",
      {GetEditWindowClassName(EditWindow), GetEditWindowCaption(EditWindow), QString::number(GetTopRow(EditView))}));
}

// The window and the dock form are checked separately, so a null dock form still leaves the
// window's class and caption in the line, followed by "DockForm: (no dockform).(no dockform)".
void TTrelNotificationsEditorNotifier::DockFormVisibleChanged(INTAEditWindow* EditWindow, TDockableForm* DockForm) {
  DoNotification(TrelFormat(".DockFormVisibleChanged = EditWindow: %s.%s, DockForm: %s.%s",
                            {GetEditWindowClassName(EditWindow), GetEditWindowCaption(EditWindow),
                             GetDockFormClassName(DockForm), GetDockFormCaption(DockForm)}));
}

void TTrelNotificationsEditorNotifier::DockFormUpdated(INTAEditWindow* EditWindow, TDockableForm* DockForm) {
  DoNotification(TrelFormat(".DockFormUpdated = EditWindow: %s.%s, DockForm: %s.%s",
                            {GetEditWindowClassName(EditWindow), GetEditWindowCaption(EditWindow),
                             GetDockFormClassName(DockForm), GetDockFormCaption(DockForm)}));
}

void TTrelNotificationsEditorNotifier::DockFormRefresh(INTAEditWindow* EditWindow, TDockableForm* DockForm) {
  DoNotification(TrelFormat(".DockFormRefresh = EditWindow: %s.%s, DockForm: %s.%s",
                            {GetEditWindowClassName(EditWindow), GetEditWindowCaption(EditWindow),
                             GetDockFormClassName(DockForm), GetDockFormCaption(DockForm)}));
}

// This callback is given no edit window, so the line identifies the view by its top row alone.
void TTrelNotificationsEditorNotifier::ViewNotification(IOTAEditView* View, TOperation Operation) {
  DoNotification(TrelFormat(".ViewNotification = View.TopRow: %d, Operation: %s",
                            {QString::number(GetTopRow(View)), OperationText(Operation)}));
}

void TTrelNotificationsEditorNotifier::ViewActivated(IOTAEditView* View) {
  DoNotification(TrelFormat(".ViewActiviated = View.TopRow: %d", {QString::number(GetTopRow(View))}));
}
