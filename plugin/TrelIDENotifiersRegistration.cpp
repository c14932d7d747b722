// The wizard's share of the long-lived notifiers' lifetime: registration in table order at load,
// removal in the same order at unload.
#include "TrelIDENotifiersServices.h"
#include "TrelIDENotifiersWizard.h"

namespace {

// Creates the notifier, asks the host for its service (raising when the host lacks it) and
// registers the notifier; from then on the service holds the only reference.
template <class TServiceRow, class TClassRow>
int32_t Register(const TServiceRow&, const TClassRow& Row) {
  TComPtr<typename TClassRow::TClass> notifier =
      MakeInterfaced<typename TClassRow::TClass>(QString::fromLatin1(Row.FName), QString(), Row.FCategory);
  TComPtr<typename TServiceRow::TService> service = GetService<typename TServiceRow::TService>();
  return service->AddNotifier(static_cast<typename TServiceRow::TNotifier*>(notifier.Get()));
}

// Removal also runs from the wizard's destructor, where an error cannot propagate: a service the
// host no longer offers is skipped, and the host releases what it still holds at unload.
template <class TService>
void Unregister(int32_t iIndex) {
  if (TComPtr<TService> service = Supports<TService>(IDEServices.Get())) service->RemoveNotifier(iIndex);
}

// The wizard's field for each row of the table, in the table's order.
int32_t TTrelIDENotifiersWizard::*const NotifierIndexField[] = {
    &TTrelIDENotifiersWizard::FIDENotifier,     &TTrelIDENotifiersWizard::FVersionControlNotifier,
    &TTrelIDENotifiersWizard::FCompileNotifier, &TTrelIDENotifiersWizard::FIDEInsightNotifier,
    &TTrelIDENotifiersWizard::FMessageNotfier,  &TTrelIDENotifiersWizard::FProjectFileStorageNotifier,
    &TTrelIDENotifiersWizard::FEditorNotifier,  &TTrelIDENotifiersWizard::FDebuggerNotifier,
};
static_assert(std::size(NotifierIndexField) == size_t(iNotifierServiceCount));

}  // namespace

void TTrelIDENotifiersWizard::RegisterNotifiers() {
  // The bit of a row is set only once its index is stored: a construction that stops part-way
  // (a service the host lacks raises) removes exactly the registrations that took place.
  ForEachNotifierClass([this](const auto& service, const auto& notifier, size_t i) {
    this->*NotifierIndexField[i] = Register(service, notifier);
    FRegistered |= 1u << i;
  });
}

void TTrelIDENotifiersWizard::UnregisterNotifiers() {
  // The same order as registration (not reversed); the fields keep their values.
  const uint32_t registered = std::exchange(FRegistered, 0u);
  ForEachNotifierService([this, registered](const auto& row, size_t i) {
    const int32_t index = this->*NotifierIndexField[i];
    if ((registered >> i & 1u) && index >= 0) Unregister<typename std::decay_t<decltype(row)>::TService>(index);
  });
}
