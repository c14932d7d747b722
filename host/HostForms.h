// The IDE's form classes and desktop framework as the plug-in sees them, and the globals through
// which a plug-in reaches the host's services. Compiled into each module that uses them; the
// globals are the module's own, set from what its entry point was given.
#pragma once

#include <QString>
#include <QWidget>

#include "HostInterfaces.h"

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

// The host's services object, as handed to the module's entry point; empty until then.
extern TComPtr<IInterface> IDEServices;

// The splash screen services, empty when the host does not offer them (it does only while it
// starts).
TComPtr<IOTASplashScreenServices> SplashScreenServices();

// A service the module cannot do without: raises EIntfCastError when the host lacks it.
template <class I>
TComPtr<I> GetService() {
  TComPtr<I> s = Supports<I>(IDEServices.Get());
  if (!s) throw EIntfCastError("Interface not supported");
  return s;
}

// The host's notifier base: a reference-counted object; the IDE's own notifier objects derive
// from it.
class TNotifierObject : public TInterfacedObject {
 public:
  TNotifierObject() = default;
};
