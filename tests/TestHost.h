// idehost's host of the plug-in in this process, for the tests that link idehost_core.
#pragma once

#include <gtest/gtest.h>

#include "Host.h"
#include "TestHome.h"

// A host that each test loads as it needs and that is unloaded at the end of the test. Given the
// module's file it loads that module; without one, the plug-in code linked into the test program
// (SetLinkedEntryPoint). The services reference that linked-in code keeps outlives a load: it is
// put back as it was before the host goes, so that no later test reaches a host that is gone.
class THostedTest : public ::testing::Test {
 protected:
  explicit THostedTest(const QString& strModule = QString(), bool boolHeadless = true)
      : FHost(strModule, boolHeadless) {}
  void TearDown() override { FHost.Unload(); }

  THost FHost;
  TRestore<TComPtr<IInterface>> FServices{IDEServices};
};
