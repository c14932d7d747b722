// The records of the module and project notifiers the IDE notifier attached: for each, the file
// name it was attached for and the index the host returned, so that it can be detached again.
#pragma once

#include <QString>
#include <vector>

#include "HostCom.h"

// Implemented by TKivModuleNotifierList; held by the IDE notifier and by every module or project
// notifier entered in it (each reference keeps the list alive).
struct IKivModuleNotifierList : virtual IInterface {
  static constexpr TGUID IID = TGUID::Parse("{60E0D688-F529-4798-A06C-C283F800B7FE}");
  using TBase = IInterface;
  // Appends the record; no search, no duplicate check.
  virtual void Add(const QString& strFileName, int32_t iIndex) = 0;
  // The index of the first record with that name, which is deleted; -1 when there is none.
  virtual int32_t Remove(const QString& strFileName) = 0;
  // Gives the first record with the old name the new name, keeping its index and position.
  virtual void Rename(const QString& strOldFileName, const QString& strNewFileName) = 0;
};

class TKivModuleNotifierList : public TImplements<TInterfacedObject, IKivModuleNotifierList> {
 public:
  struct TModuleNotifierRec {
    TModuleNotifierRec(const QString& strFileName, int32_t iIndex) : FFileName(strFileName), FNotifierIndex(iIndex) {}
    QString FFileName;
    int32_t FNotifierIndex;
  };

  TKivModuleNotifierList() = default;
  ~TKivModuleNotifierList() override;

  void Add(const QString& strFileName, int32_t iIndex) override;
  int32_t Remove(const QString& strFileName) override;
  void Rename(const QString& strOldFileName, const QString& strNewFileName) override;

  // The records in order, for the owner that detaches what is still attached when it goes.
  const std::vector<TModuleNotifierRec>& Records() const { return FModuleNotifierList; }
  void Clear();

 private:
  bool Find(const QString& strFileName, qsizetype& iIndex) const;
  std::vector<TModuleNotifierRec> FModuleNotifierList;
};
