// The host window's layout as the user leaves it: its geometry and the sizes and places of its
// docks, kept in idehost's own settings (idehost/idehost.conf under XDG_CONFIG_HOME, so that
// --fresh starts from the default) and given back at the next start. While the window is
// resized, the docks at the bottom keep their share of its height, so that a larger window gives
// the plug-in's list more rows, not only the IDE's state view.
#pragma once

#include <QObject>

class QMainWindow;
class QWidget;

class THostLayout : public QObject {
 public:
  // Watches WINDOW's size from now on; restores nothing yet.
  explicit THostLayout(QMainWindow* Window);

  // The kept geometry and dock layout, when there is one; a dock made later (the plug-in's, at
  // its load) finds its kept place through QMainWindow::restoreDockWidget. False with none kept.
  bool Restore();
  // Once the plug-in's form is docked and not placed by the kept layout: its dock takes 11/20 of
  // the window's height, the console 9/20 of its width. Nothing for a dock sized before.
  void Arrange(QWidget* LogForm);
  // Keeps the geometry and the docks as they are now.
  void Save() const;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  QMainWindow* FWindow;
};
