#include "TrelLogRowHeader.h"

void TLogRowHeader::reset() {
  const int before = count();
  const int rows = model() ? model()->rowCount(rootIndex()) : 0;
  // Rows added, or none left, or sections hidden after all: the header's own reset.
  if (rows <= 0 || rows >= before || sectionsHidden()) {
    QHeaderView::reset();
    return;
  }
  // What QHeaderView::reset does for fewer rows, without renumbering hidden sections (there
  // are none): the view's reset, then the sections past the last row removed.
  QAbstractItemView::reset();
  initializeSections(rows - 1, rows - 1);
}
