// The expression filter's compiled form, shared by the passes over the rows.
#pragma once

#include <memory>

#include "TrelRegEx.h"

struct TRegExFilterEngine {
  explicit TRegExFilterEngine(const QString& strPattern) : FRegEx(strPattern) {}
  TTrelRegEx FRegEx;
};
