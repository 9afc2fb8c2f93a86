// A process-wide locale whose decimal separator is a comma, for the tests
// that prove numbers are read and written with "." whatever the locale.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

// Puts de_DE.UTF-8 in force for its lifetime, then the locale from before.
class TDecimalCommaLocale {
 public:
  TDecimalCommaLocale() {
    const char* Old = std::setlocale(LC_ALL, nullptr);
    Saved = Old ? Old : "C";
    InForce = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr &&
              std::strcmp(std::localeconv()->decimal_point, ",") == 0;
  }
  ~TDecimalCommaLocale() { std::setlocale(LC_ALL, Saved.c_str()); }
  TDecimalCommaLocale(const TDecimalCommaLocale&) = delete;
  TDecimalCommaLocale& operator=(const TDecimalCommaLocale&) = delete;

  bool InForce = false;

 private:
  std::string Saved;
};

inline bool RunningUnderCi() {
  const char* Ci = std::getenv("CI");
  return Ci && std::strcmp(Ci, "true") == 0;
}

// Ends the test unless Locale is in force: under CI, where tools/setup.sh
// makes the locale, as a failure; elsewhere as a skip that says why.
#define REQUIRE_DECIMAL_COMMA(Locale)                                                    \
  if (!(Locale).InForce) {                                                              \
    if (RunningUnderCi()) FAIL() << "locale de_DE.UTF-8 is missing (tools/setup.sh test makes it)"; \
    GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";                              \
  }
