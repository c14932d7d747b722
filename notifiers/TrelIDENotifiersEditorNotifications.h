// The editor services notifier: logs edit windows, their views and the dockable forms docked in
// them; it changes nothing in the editor and never handles a command.
#pragma once

#include "TrelIDENotificationTypes.h"

// One object answers INTAEditServicesNotifier and IOTAEditorNotifier. The editor services hold
// it once registered.
class TTrelNotificationsEditorNotifier
    : public TImplements<TTrelNotifierObject, INTAEditServicesNotifier, IOTAEditorNotifier> {
 public:
  using TImplements::TImplements;

  // INTAEditServicesNotifier
  void WindowShow(INTAEditWindow* EditWindow, bool Show, bool LoadedFromDesktop) override;
  void WindowNotification(INTAEditWindow* EditWindow, TOperation Operation) override;
  void WindowActivated(INTAEditWindow* EditWindow) override;
  void WindowCommand(INTAEditWindow* EditWindow, int32_t Command, int32_t Param, bool& Handled) override;
  void EditorViewActivated(INTAEditWindow* EditWindow, IOTAEditView* EditView) override;
  void EditorViewModified(INTAEditWindow* EditWindow, IOTAEditView* EditView) override;
  void DockFormVisibleChanged(INTAEditWindow* EditWindow, TDockableForm* DockForm) override;
  void DockFormUpdated(INTAEditWindow* EditWindow, TDockableForm* DockForm) override;
  void DockFormRefresh(INTAEditWindow* EditWindow, TDockableForm* DockForm) override;
  // IOTAEditorNotifier
  void ViewNotification(IOTAEditView* View, TOperation Operation) override;
  void ViewActivated(IOTAEditView* View) override;
};

// Absent arguments show as "(no edit window)", "(no form)", "(no dockform)" and top row 0.
QString GetEditWindowClassName(INTAEditWindow* EditWindow);
QString GetEditWindowCaption(INTAEditWindow* EditWindow);
QString GetDockFormClassName(TDockableForm* DockForm);
QString GetDockFormCaption(TDockableForm* DockForm);
int32_t GetTopRow(IOTAEditView* View);
// "opInsert", "opRemove"; "TOperation(N)" for any other ordinal.
QString OperationText(TOperation Operation);
