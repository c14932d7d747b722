// The filter field's history: the expressions the user settled on (Return pressed in the field,
// or the field left holding one), newest first, 50 at most; one taken again moves to the top.
// Typing into the list alone never adds to it. Up and Down in the field walk it.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class TLogFilterHistory {
 public:
  static constexpr qsizetype iMaxItems = 50;

  const QStringList& Items() const { return FItems; }
  // The settings' list: empty texts and repeats left out (the newest kept), 50 at most.
  void SetItems(const QStringList& Items);
  // Takes an expression to the top (an empty one is not taken) and ends a walk; whether the
  // history changed.
  bool Take(const QString& strExpression);

  // Up from the field's text strCurrent gives the next older expression, Down the next newer;
  // Down from the newest gives back the text the walk began from. Nothing where there is no
  // further one (the field keeps its text).
  std::optional<QString> Up(const QString& strCurrent);
  std::optional<QString> Down();
  // The field's text was edited: the next Up starts from the newest again.
  void EndWalk() { FAt = -1; }

 private:
  QStringList FItems;
  qsizetype FAt = -1;  // the item the walk shows, -1 while not walking
  QString FBefore;     // the field's text when the walk began
};
