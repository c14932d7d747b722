#include "HostDemo.h"

// A morning's work in the IDE: a project group with two projects checked out and opened, units
// edited, saved and renamed, a failed build and a good one, a debug session with breakpoints,
// version control and IDE Insight, then everything closed.
QString DemoScript(bool boolHeadless) {
  QString s = QStringLiteral(R"(load
capture on
desktop load
checkout C:\Src\Shop\Shop.dproj https://git.example.com/shop.git
open C:\Src\Shop\Main.pas
addunit C:\Src\Shop\Shop.dproj C:\Src\Shop\Main.pas
edit C:\Src\Shop\Main.pas
command 101
dockform TStructureView Structure
save C:\Src\Shop\Main.pas
addunit C:\Src\Shop\Shop.dproj C:\Src\Shop\Unit2.pas
edit C:\Src\Shop\Unit2.pas
saveas C:\Src\Shop\Unit2.pas C:\Src\Shop\Basket.pas
insight 12
compile C:\Src\Shop\Shop.dproj fail
messagemenu Build
edit C:\Src\Shop\Basket.pas
modify C:\Src\Shop\Basket.pas
save C:\Src\Shop\Basket.pas
build C:\Src\Shop\Shop.dproj
save C:\Src\Shop\Shop.dproj
vcmenu C:\Src\Shop\Shop.dproj C:\Src\Shop\Main.pas C:\Src\Shop\Basket.pas
breakpoint add C:\Src\Shop\Basket.pas 42
breakpoint add C:\Src\Shop\Main.pas 17
run C:\Src\Shop\Shop.dproj
step
evaluate
breakpoint change C:\Src\Shop\Basket.pas 42
breakpoint delete C:\Src\Shop\Main.pas 17
stop
newproject C:\Src\Shop\ShopTests.dproj
check C:\Src\Shop\ShopTests.dproj
vcadd C:\Src\Shop\ShopTests.dproj
closeeditor C:\Src\Shop\Main.pas
closeeditor C:\Src\Shop\Basket.pas
closemessages Build
closeproject C:\Src\Shop\ShopTests.dproj
closeproject C:\Src\Shop\Shop.dproj
desktop save
)");
  // The window's timer shows the counts once the lines pause; headless, the session ends with what
  // the window shows.
  if (boolHeadless) s += QStringLiteral("wait 600\ndump\n");
  else s += QStringLiteral("wait 600\n");
  return s;
}
