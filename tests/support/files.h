// Files and scratch folders for the tests.
#pragma once

#include <filesystem>
#include <string>

// The whole file as bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& Path);
// Replaces the file's contents by Bytes.
void WriteFile(const std::filesystem::path& Path, const std::string& Bytes);

// A fresh empty folder under the temporary directory, named from Prefix,
// removed with everything in it afterwards. Path is empty when it could not
// be made.
class TScratch {
 public:
  explicit TScratch(const std::string& Prefix = "car-test");
  ~TScratch();
  TScratch(const TScratch&) = delete;
  TScratch& operator=(const TScratch&) = delete;

  std::filesystem::path Path;
};
