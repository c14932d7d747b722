/*
 * Turns a list of plug-in entries into the pictures a user sees of them, by two separate routes.
 * The splash route paints straight onto a pixmap at fixed coordinates, whose height grows with the
 * entries. The about route builds a dialog of nested widgets, in which TextLabel makes the texts
 * and EntryWidget makes one row per entry. SaveAboutPicture runs the about route on the host's
 * current entries and grabs the result, so the saved file and the dialog come from the same code.
 * Nothing is kept between calls, but a QApplication must exist for the fonts, the display name and
 * the widgets.
 */
#include "HostAboutBox.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "Host.h"

namespace {

constexpr int iSplashWidth = 520;
constexpr int iSplashEntryHeight = 34;

// The size is relative to the label's default font, so the texts scale with the application's
// font. An empty strColour leaves the colour to the palette.
QLabel* TextLabel(const QString& strText, int iPointDelta, bool boolBold, const QString& strColour = QString()) {
  auto* l = new QLabel(strText);
  QFont f = l->font();
  f.setPointSize(f.pointSize() + iPointDelta);
  f.setBold(boolBold);
  l->setFont(f);
  l->setWordWrap(true);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  if (!strColour.isEmpty()) l->setStyleSheet(QStringLiteral("color: %1;").arg(strColour));
  return l;
}

// One plug-in: its picture beside its title, description and texts.
QWidget* EntryWidget(const THostPluginEntry& e) {
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("AboutEntry%1").arg(e.FIndex));
  auto* grid = new QGridLayout(w);
  grid->setContentsMargins(4, 6, 4, 6);
  grid->setHorizontalSpacing(12);
  auto* pic = new QLabel;
  pic->setObjectName(QStringLiteral("AboutEntryPicture"));
  pic->setFixedSize(52, 52);
  pic->setAlignment(Qt::AlignCenter);
  pic->setFrameShape(QFrame::StyledPanel);
  // An entry without a picture keeps its empty framed box, so titles line up down the list.
  if (!e.FImage.isNull()) pic->setPixmap(QPixmap::fromImage(e.FImage));
  grid->addWidget(pic, 0, 0, 4, 1, Qt::AlignTop);
  auto* title = TextLabel(e.FTitle, 1, true);
  title->setObjectName(QStringLiteral("AboutEntryTitle"));
  grid->addWidget(title, 0, 1);
  grid->addWidget(TextLabel(e.FDescription, 0, false), 1, 1);
  // Rows 0 and 1 are fixed, and later texts take the next free row only when they are shown. With
  // an empty FLicenseStatus, FSKUName lands in row 2 and "Unregistered" in row 3, without a gap.
  int row = 2;
  for (const QString& s : {e.FLicenseStatus, e.FSKUName})
    if (!s.isEmpty()) grid->addWidget(TextLabel(s, -1, false, QStringLiteral("#555555")), row++, 1);
  if (e.FUnregistered)
    grid->addWidget(TextLabel(QStringLiteral("Unregistered"), -1, true, QStringLiteral("#a00000")), row++, 1);
  grid->setColumnStretch(1, 1);
  return w;
}

}  // namespace

QColor SplashTextColour() { return QColor(0xC8, 0xD8, 0xF0); }

QPixmap DrawSplashPicture(const std::vector<THostPluginEntry>& Entries, size_t iFirst) {
  // The sizes are unsigned, so the subtraction is done only when it cannot wrap; an iFirst at or
  // past the end gives a picture with no entries.
  const int count = int(Entries.size() > iFirst ? Entries.size() - iFirst : 0);
  // Three entries give 150 + 3 * 34 + 30 = 282 pixels. Their rows start at 132, 166 and 200 and
  // the last ends at 228, which leaves 54 pixels free at the bottom.
  const int height = 150 + count * iSplashEntryHeight + 30;
  QPixmap pm(iSplashWidth, height);
  QPainter p(&pm);
  QLinearGradient g(0, 0, iSplashWidth, height);
  g.setColorAt(0, QColor(0x2F, 0x5F, 0xA8));
  g.setColorAt(1, QColor(0x10, 0x20, 0x40));
  p.fillRect(pm.rect(), g);
  p.setPen(QColor(255, 255, 255, 60));
  p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
  p.setPen(Qt::white);
  QFont f = QApplication::font();
  f.setPointSize(26);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(28, 24, iSplashWidth - 56, 50), Qt::AlignLeft | Qt::AlignVCenter,
             QApplication::applicationDisplayName());
  f.setPointSize(10);
  f.setBold(false);
  p.setFont(f);
  p.setPen(SplashTextColour());
  p.drawText(QRect(30, 76, iSplashWidth - 60, 24), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("A substitute IDE host for notification plug-ins"));
  p.setPen(QColor(255, 255, 255, 80));
  p.drawLine(28, 118, iSplashWidth - 28, 118);
  int y = 132;
  for (size_t i = iFirst; i < Entries.size(); ++i, y += iSplashEntryHeight) {
    const THostPluginEntry& e = Entries[i];
    if (!e.FImage.isNull()) p.drawImage(QRect(30, y + 2, 24, 24), e.FImage);
    p.setPen(Qt::white);
    p.drawText(QRect(64, y, 300, 28), Qt::AlignLeft | Qt::AlignVCenter, e.FTitle);
    p.setPen(SplashTextColour());
    // The status column runs from 364 to 492, so it starts where the title column ends and stops
    // level with the ruled line above.
    p.drawText(QRect(364, y, iSplashWidth - 392, 28), Qt::AlignRight | Qt::AlignVCenter, e.FLicenseStatus);
  }
  // The painter has to let go of the pixmap before the pixmap is handed back.
  p.end();
  return pm;
}

QDialog* CreateAboutDialog(const std::vector<THostPluginEntry>& Entries, QWidget* Parent) {
  auto* dlg = new QDialog(Parent);
  dlg->setObjectName(QStringLiteral("AboutDialog"));
  dlg->setWindowTitle(QStringLiteral("About %1").arg(QApplication::applicationDisplayName()));
  auto* layout = new QVBoxLayout(dlg);
  layout->setContentsMargins(18, 16, 18, 12);
  layout->addWidget(TextLabel(QApplication::applicationDisplayName(), 8, true));
  layout->addWidget(
      TextLabel(QStringLiteral("A substitute IDE host that loads notification plug-ins and drives them from scripts."),
                0, false));
  auto* heading = TextLabel(QStringLiteral("Installed plug-ins"), 0, true);
  heading->setContentsMargins(0, 10, 0, 0);
  layout->addWidget(heading);

  auto* list = new QWidget;
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  for (size_t i = 0; i < Entries.size(); ++i) {
    if (i > 0) {
      auto* line = new QFrame;
      line->setFrameShape(QFrame::HLine);
      line->setFrameShadow(QFrame::Sunken);
      rows->addWidget(line);
    }
    rows->addWidget(EntryWidget(Entries[i]));
  }
  if (Entries.empty())
    rows->addWidget(TextLabel(QStringLiteral("No plug-in entries."), 0, false, QStringLiteral("#555555")));
  rows->addStretch(1);
  auto* scroll = new QScrollArea;
  scroll->setWidget(list);
  scroll->setWidgetResizable(true);
  // Room for up to four entries before scrolling is needed: two ask for 200 pixels, four or more
  // for 380, none for 20.
  scroll->setMinimumHeight(std::min(int(Entries.size()), 4) * 90 + 20);
  layout->addWidget(scroll, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
  layout->addWidget(buttons);
  dlg->setMinimumWidth(480);
  return dlg;
}

bool SaveAboutPicture(const THost& Host, const QString& strFileName) {
  std::unique_ptr<QDialog> dlg(CreateAboutDialog(Host.FAboutEntries, Host.MainWindow()));
  // Laid out and painted as shown, but never on screen.
  dlg->setAttribute(Qt::WA_DontShowOnScreen);
  dlg->show();
  // Lets pending layout and paint events run, so that the grab sees the final geometry.
  QApplication::processEvents();
  const QPixmap picture = dlg->grab();
  dlg->close();
  return !picture.isNull() && picture.save(strFileName, "PNG");
}
