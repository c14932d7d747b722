// Parts the window's small dialogs share: a push button that is not the dialog's default, and the
// line in red that says why what was entered was refused.
#pragma once

#include <QLabel>
#include <QPushButton>

namespace TLogDialogParts {
inline QPushButton* Button(const char* strName, const char* strText, QWidget* Parent) {
  auto* b = new QPushButton(QString::fromLatin1(strText), Parent);
  b->setObjectName(QString::fromLatin1(strName));
  b->setAutoDefault(false);
  return b;
}

// Empty until something is refused; plain text, wrapped.
inline QLabel* RefusedLabel(const char* strName, QWidget* Parent) {
  auto* l = new QLabel(Parent);
  l->setObjectName(QString::fromLatin1(strName));
  l->setWordWrap(true);
  l->setTextFormat(Qt::PlainText);
  l->setStyleSheet(QString::fromLatin1("color: #C00000;"));
  return l;
}
}  // namespace TLogDialogParts
