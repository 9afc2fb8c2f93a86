// Starts ODE once for a whole test program and closes it at the end.
#pragma once

#include <gtest/gtest.h>
#include <ode/ode.h>

class TOdeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { dInitODE2(0); }
  void TearDown() override { dCloseODE(); }
};

// Inline, so a program registers it once however many files include this.
inline ::testing::Environment* const OdeEnvironment =
    ::testing::AddGlobalTestEnvironment(new TOdeEnvironment);
