// Helpers shared by the media tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "tests/error_of.h"
#include "tests/support/files.h"
#include "xml/convert.h"

// A fresh directory with an empty obj/ below it, made the current directory
// for the test's lifetime; the old current directory comes back afterwards.
class TTempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Old = std::filesystem::current_path();
    const ::testing::TestInfo* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    Dir = std::filesystem::temp_directory_path() /
          ("car-media-" + std::to_string(::getpid()) + "-" + Info->name());
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir / "obj");
    std::filesystem::current_path(Dir);
  }
  void TearDown() override {
    std::filesystem::current_path(Old);
    std::filesystem::remove_all(Dir);
  }
  std::filesystem::path Old, Dir;
};
