// A message's kind: what "Hide Lines Like This" hides and the summary counts by. The kind is the
// text before the first " = " (the notifier and its callback, without the arguments), or the
// whole message when it has none: the kind of its parts (TMsgParts).
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <vector>

#include "TrelMsgNotificationList.h"

// At the message's width.
TMsgText MessageKind(TMsgText Message);
// A kind without its instance: "IOTAModuleNotifier.Modified" of
// "IOTAModuleNotifier(Unit1.pas).Modified", what every file's lines of that interface and method
// share; a kind with no instance, or not of a notifier's form, as it is.
QString KindInEveryInstance(QStringView Kind);

// The kinds the user hid: a record of a hidden kind gets no row, as one of a hidden category. A
// hidden kind may stand for its interface and method in every instance: written with "(*)" for its
// instance (no file or project name holds an asterisk), so that the settings keep one list and a
// window that knows no such entry takes it for a kind it never meets.
class TLogHiddenKinds {
 public:
  // The entry that hides Kind's interface and method in every instance; Kind itself when it is not
  // of a notifier's form.
  static QString EveryInstance(QStringView Kind);
  // An entry as the user reads it: one for every instance as its kind without an instance.
  static QString EntryText(const QString& strEntry);

  bool IsEmpty() const { return FKinds.isEmpty(); }
  qsizetype Count() const { return FKinds.size(); }
  // Whether the message's kind is hidden.
  bool Hides(TMsgText Message) const { return !FKinds.isEmpty() && ContainsKind(MessageKind(Message)); }
  bool ContainsKind(TMsgText Kind) const;
  // Whether a record of Store is of a hidden kind, by its kind id: each kind of the store is
  // looked up by its text once, the answer kept by id until the set changes or the store is
  // cleared. For the store the rows are built on (not a snapshot), on one thread.
  bool HidesRecord(const TMsgNotificationList& Store, TRecordIndex Record) const;
  // Each returns whether the set changed.
  bool Hide(const QString& strKind);
  bool Show(const QString& strKind);
  bool ShowAll();
  // The hidden kinds in sorted order, as the menu lists them and the settings keep them.
  QStringList Kinds() const;
  void SetKinds(const QStringList& Kinds);

 private:
  QSet<QString> FKinds;
  // The entries for every instance, each as its kind without an instance.
  QSet<QString> FEveryInstance;
  // Those of them that fit Latin-1, as Latin-1 bytes: a Latin-1 message's kind is looked up
  // without widening it.
  QSet<QByteArray> FLatin1Kinds;
  void KindsChanged();
  // By kind id of the store FIdsStore at its FIdsGeneration: 1 hidden, 0 shown; only the ids
  // looked up so far.
  mutable std::vector<uint8_t> FHiddenIds;
  mutable const TMsgNotificationList* FIdsStore = nullptr;
  mutable uint64_t FIdsGeneration = 0;
};
