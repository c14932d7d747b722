// The list's vertical header: hidden, one fixed-height section a row, and told of a rebuilt
// list without walking its rows.
#pragma once

#include <QHeaderView>

class TLogRowHeader : public QHeaderView {
 public:
  // Set up as the table view's own row header is.
  explicit TLogRowHeader(QWidget* Parent) : QHeaderView(Qt::Vertical, Parent) {
    setSectionsClickable(true);
    setHighlightSections(true);
  }

  // A reset that leaves fewer rows drops the sections past the new last one and nothing more:
  // QHeaderView's own asks every remaining section whether it is hidden, a million calls after
  // a category toggle, though the list never hides a row.
  void reset() override;
};
