// Where the plug-in shows itself in the host's window: its dockable forms docked at the bottom,
// the splash screen while it loads, the Tools menu item made from the wizard, and the about box.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QMenu>
#include <QSplashScreen>
#include <memory>

#include "Host.h"
#include "HostAboutBox.h"

void THost::AddMenuItem() {
  // The IDE builds a menu item for a menu wizard from its menu text.
  TComPtr<IOTAMenuWizard> menu = Supports<IOTAMenuWizard>(static_cast<IInterface*>(FWizard.Get()));
  if (!menu) return;
  const QString text = OwnCopy(menu->GetMenuText());
  FMenuItems.push_back(text);
  QAction* a = FToolsMenu->addAction(text);
  QObject::connect(a, &QAction::triggered, a, [this] {
    if (FWizard) FWizard->Execute();
  });
  FMenuActions.push_back(a);
}

bool THost::TriggerMenuItem(const QString& strText) {
  for (QAction* a : FMenuActions)
    if (a->text() == strText) {
      a->trigger();
      return true;
    }
  return false;
}

// A load may post a message every few hundred records: the screen repaints at most this often,
// showing the newest.
constexpr qint64 iSplashIntervalMs = 50;

void THost::SplashMessage(const QString& strMessage) {
  FSplashMessages.push_back(strMessage);
  if (!FSplashScreen) return;
  if (FSplashShown.isValid() && FSplashShown.elapsed() < iSplashIntervalMs) {
    FSplashPending = true;
    return;
  }
  ShowSplashMessage();
}

void THost::FlushSplashMessage() {
  // Painted at once (showMessage repaints); the events wait for the loop, the splash screen closing.
  if (FSplashScreen && FSplashPending) ShowSplashMessage(false);
}

void THost::ShowSplashMessage(bool boolEvents) {
  FSplashPending = false;
  FSplashScreen->showMessage(FSplashMessages.back(), Qt::AlignBottom | Qt::AlignLeft, SplashTextColour());
  // The window stays alive while a long load posts its messages.
  if (boolEvents) QApplication::processEvents();
  // From the end of the paint, so that a slow one cannot take the whole interval.
  FSplashShown.start();
}

void THost::SplashEntryAdded() {
  if (FHeadless) return;
  // The splash screen lists the entries made since it opened for this load.
  if (!FSplashScreen) {
    FSplashScreen = new QSplashScreen(QPixmap(1, 1));
    FSplashScreen->setObjectName(QStringLiteral("SplashScreen"));
    FSplashScreen->setProperty("firstEntry", qulonglong(FSplashEntries.size() - 1));
  }
  const size_t first = size_t(FSplashScreen->property("firstEntry").toULongLong());
  FSplashScreen->setPixmap(DrawSplashPicture(FSplashEntries, first));
  FSplashScreen->show();
  if (FSplashMessages.isEmpty()) QApplication::processEvents();
  else ShowSplashMessage();
  // Just painted: the messages that follow wait their turn.
  FSplashShown.start();
}

void THost::DockForm(TDockableForm* Form) {
  FForms.push_back(Form);
  auto* dock = new QDockWidget(FMainWindow);
  dock->setObjectName(QStringLiteral("dock%1").arg(FForms.size()));
  dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable |
                    QDockWidget::DockWidgetClosable);
  dock->setWidget(Form);
  // Where the layout kept from the last run had it, sized as the user left it; else at the bottom.
  if (FMainWindow->restoreDockWidget(dock)) dock->setProperty("sized", true);
  else FMainWindow->addDockWidget(Qt::BottomDockWidgetArea, dock);
  FDocks.push_back(dock);
  // The title follows the form's caption, which the form sets after its base is made.
  QObject::connect(Form, &QWidget::windowTitleChanged, dock, &QDockWidget::setWindowTitle);
}

void THost::UndockForm(TDockableForm* Form) {
  for (size_t i = 0; i < FForms.size(); ++i)
    if (FForms[i] == Form) {
      QDockWidget* dock = FDocks[i];
      FForms.erase(FForms.begin() + qsizetype(i));
      FDocks.erase(FDocks.begin() + qsizetype(i));
      // Taken out of the dock now, so that deleting the dock later cannot delete the form again.
      Form->setParent(nullptr);
      // Out of the layout at once: a deferred delete may wait for a script's commands to end,
      // and a load meanwhile (a restart) must find the bottom free, not an empty dock there.
      FMainWindow->removeDockWidget(dock);
      dock->deleteLater();
      return;
    }
}

void THost::ShowForm(TDockableForm* Form) {
  for (size_t i = 0; i < FForms.size(); ++i)
    if (FForms[i] == Form) {
      FDocks[i]->show();
      FDocks[i]->raise();
    }
  Form->show();
}

bool THost::IsFloating(TDockableForm* Form) const {
  for (size_t i = 0; i < FForms.size(); ++i)
    if (FForms[i] == Form) return FDocks[i]->isFloating();
  return true;
}

TDockableForm* THost::LogForm() const {
  for (TDockableForm* f : FForms)
    if (f->objectName() == QLatin1String("frmDockableIDENotifications")) return f;
  return FForms.empty() ? nullptr : FForms.front();
}

void THost::ShowAbout() {
  std::unique_ptr<QDialog> dlg(CreateAboutDialog(FAboutEntries, FMainWindow));
  dlg->exec();
}
