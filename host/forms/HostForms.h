// The IDE's form classes and desktop framework as the plug-in sees them: the widget half of the
// host, apart so that what needs no widgets does not link them. Compiled into each module that
// uses them.
#pragma once

#include <QString>
#include <QWidget>

#include "HostServices.h"

// A form of the IDE: a widget with a class name of its own (the IDE's forms are told apart by
// class name) and a caption (the window title).
class TCustomForm : public QWidget {
 public:
  explicit TCustomForm(const QString& strClassName, QWidget* parent = nullptr);
  QString ClassName() const { return FClassName; }
  QString Caption() const { return windowTitle(); }
  void SetCaption(const QString& strCaption) { setWindowTitle(strCaption); }

 private:
  QString FClassName;
};

// A tool window the host can dock. Its constructor announces it to the host's docking services
// (when the host offers them), which dock it; its destructor withdraws it.
class TDockableForm : public TCustomForm {
 public:
  explicit TDockableForm(const QString& strClassName, QWidget* parent = nullptr);
  ~TDockableForm() override;

  // Desktop settings the host's desktop framework reads.
  QString DeskSection;
  bool AutoSave = false;
  bool SaveStateNecessary = false;

  bool Floating() const;
  // Shows the form where the host docks it.
  void ForceShow();
};

// The desktop framework's calls; each does nothing when the host offers no docking services.
void RegisterDesktopFormClass(const QString& strClassName, const QString& strSectionName, const QString& strFormName);
bool HasFieldAddressHooks();
void RegisterFieldAddress(const QString& strName, void* pAddress);
void UnregisterFieldAddress(void* pAddress);
void FocusWindow(TDockableForm* Form);
