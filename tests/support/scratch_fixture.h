// A test run inside a fresh scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/files.h"

// Base's fixture, and for each test a fresh folder with an empty obj/ below
// it, made the current folder for the test's lifetime; the old current
// folder comes back afterwards.
template <class Base = ::testing::Test>
class TInScratchFolder : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    if (this->HasFatalFailure()) return;
    ASSERT_FALSE(Scratch.Path.empty()) << "no scratch folder";
    Dir = Scratch.Path;
    std::filesystem::create_directories(Dir / "obj");
    Old = std::filesystem::current_path();
    std::filesystem::current_path(Dir);
  }
  void TearDown() override {
    if (!Old.empty()) std::filesystem::current_path(Old);
    Base::TearDown();
  }

  TScratch Scratch{"car-media"};
  std::filesystem::path Old, Dir;
};
