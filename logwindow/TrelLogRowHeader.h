// The list's vertical header: hidden, one fixed-height section a row, and told of a rebuilt
// list without walking its rows.
#pragma once

#include <QHeaderView>

class TLogRowHeader : public QHeaderView {
 public:
  explicit TLogRowHeader(QWidget* Parent) : QHeaderView(Qt::Vertical, Parent) {}

  // A reset that leaves fewer rows drops the sections past the new last one and nothing more:
  // QHeaderView's own asks every remaining section whether it is hidden, a million calls after
  // a category toggle, though the list never hides a row.
  void reset() override;
};
