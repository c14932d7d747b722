/*
 * Passes the forms' and desktop calls on to the host's docking services, looked up afresh for each
 * call. Without those services a form still works as a plain Qt window.
 */
#include "HostForms.h"

namespace {
TComPtr<INTADockingServices> Docking() { return Supports<INTADockingServices>(IDEServices.Get()); }
}  // namespace

TCustomForm::TCustomForm(const QString& strClassName, QWidget* parent) : QWidget(parent), FClassName(strClassName) {}

TDockableForm::TDockableForm(const QString& strClassName, QWidget* parent) : TCustomForm(strClassName, parent) {
  // Derived constructors have not run yet, so the host must not expect their members or a filled
  // DeskSection here.
  if (auto d = Docking()) d->FormCreated(this);
}

TDockableForm::~TDockableForm() {
  if (auto d = Docking()) d->FormDestroying(this);
}

bool TDockableForm::Floating() const {
  auto d = Docking();
  // With no docking services the form counts as floating. The cast is needed because IsFloating
  // takes a non-const pointer.
  return !d || d->IsFloating(const_cast<TDockableForm*>(this));
}

void TDockableForm::ForceShow() {
  if (auto d = Docking()) d->ShowForm(this);
  else show();
}

void RegisterDesktopFormClass(const QString& strClassName, const QString& strSectionName, const QString& strFormName) {
  if (auto d = Docking()) d->RegisterDesktopFormClass(strClassName, strSectionName, strFormName);
}

bool HasFieldAddressHooks() { return bool(Docking()); }

void RegisterFieldAddress(const QString& strName, void* pAddress) {
  if (auto d = Docking()) d->RegisterFieldAddress(strName, pAddress);
}

void UnregisterFieldAddress(void* pAddress) {
  if (auto d = Docking()) d->UnregisterFieldAddress(pAddress);
}

void FocusWindow(TDockableForm* Form) {
  if (auto d = Docking()) d->FocusWindow(Form);
}
