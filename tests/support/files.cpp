/*
 * Reads and writes whole files as raw bytes, and ties the life of a temporary folder to an object.
 */
#include "tests/support/files.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Bytes;
  Bytes << In.rdbuf();
  return Bytes.str();
}

void WriteFile(const fs::path& Path, const std::string& Bytes) {
  std::ofstream(Path, std::ios::binary | std::ios::trunc) << Bytes;
}

TScratch::TScratch(const std::string& Prefix) {
  std::string Template = (fs::temp_directory_path() / (Prefix + "-XXXXXX")).string();
  // mkdtemp replaces the X's inside Template itself. On failure Path stays empty, and the
  // destructor then removes nothing.
  if (::mkdtemp(Template.data())) Path = Template;
}

TScratch::~TScratch() {
  std::error_code Ignored;
  if (!Path.empty()) fs::remove_all(Path, Ignored);
}
