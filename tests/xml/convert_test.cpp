#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "tests/decimal_comma_locale.h"
#include "xml/convert.h"

namespace {

// The empty result means that nothing was thrown, so a text accepted by mistake fails the
// comparison with the expected message. The lambdas passed in capture nothing, which lets them
// convert to this plain function pointer.
std::string ErrorOf(void (*Action)(const std::string&), const std::string& Text) {
  try {
    Action(Text);
  } catch (const TError& Error) {
    return Error.what();
  }
  return "";
}

void CheckIntegers() {
  // Blanks and tabs may lead, then one sign, then "$" for hexadecimal, "%" for binary or "&" for
  // octal: "&17" is 1 * 8 + 7 = 15. Hexadecimal may fill all 32 bits, so "$FFFFFFFF" wraps to -1.
  const struct {
    std::string Text;
    int32_t Value;
  } Valid[] = {
      {"0", 0},           {"12", 12},           {"-3", -3},           {"+5", 5},
      {" \t 7", 7},       {"007", 7},           {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},         {"$ff", 255},         {"$FF", 255},
      {"-$10", -16},      {"$FFFFFFFF", -1},    {"$80000000", -2147483647 - 1},
      {"%101", 5},        {"&17", 15},          {"  -%11", -3},
  };
  for (const auto& Case : Valid) EXPECT_EQ(StrToInt(Case.Text), Case.Value) << Case.Text;

  // Blanks may not follow the number, a newline may not lead, and a sign may not come after the
  // base prefix. "$100000000" needs 33 bits.
  const char* Invalid[] = {"", " ", "\t", "1.5", "7 ", "1,5", "12a", "0x10", "$", "%", "&", "-", "+",
                           "--1", "+-1", "$-1", "$+1", "- 5", "%2", "&8", "$g", "\n5", "2147483648",
                           "-2147483649", "$100000000", "99999999999999999999999", "1e3"};
  for (const std::string Text : Invalid)
    EXPECT_EQ(ErrorOf([](const std::string& T) { StrToInt(T); }, Text), "\"" + Text + "\" is an invalid integer");
}

void CheckReals() {
  const struct {
    std::string Text;
    double Value;
  } Valid[] = {
      {"1.5", 1.5},   {"-0.25", -0.25}, {"+2", 2},          {" \t3.5", 3.5}, {"1e3", 1000},
      {"1.5E-2", 0.015}, {".5", 0.5},   {"5.", 5},          {"-0", 0},       {"1e-400", 0},
      {"0.1", 0.1},   {"123456.789", 123456.789},           {"1.7976931348623157e308", 1.7976931348623157e308},
  };
  for (const auto& Case : Valid) EXPECT_EQ(StrToFloat(Case.Text), Case.Value) << Case.Text;

  const char* Invalid[] = {"", " ", ".", "1,5", "e5", "1e", "1e+", "inf", "-inf", "nan", "0x1p3", "1.5 ",
                           "1.2.3", "--1", "+-1", "- 1", "1e400", "\n1", "1d0", "\xd9\xa1"};
  for (const std::string Text : Invalid)
    EXPECT_EQ(ErrorOf([](const std::string& T) { StrToFloat(T); }, Text), "\"" + Text + "\" is an invalid float");

  // Singles are rounded once, from the text: whatever rounds to the largest
  // single reads as it, up to (not including) the midpoint to 2^128.
  const float Largest = std::numeric_limits<float>::max();
  const struct {
    std::string Text;
    float Value;
  } Singles[] = {
      {"0.1", 0.1f},
      {"-3.4e38", -3.4e38f},
      {"3.4028235e38", Largest},
      {"-3.4028235e38", -Largest},
      {FloatToStr(double(Largest)), Largest},
      {"340282356779733661637539395458142568447", Largest},
      {"1.4e-45", std::numeric_limits<float>::denorm_min()},
      {"1e-46", 0},
      {"1e-400", 0},
  };
  for (const auto& Case : Singles) EXPECT_EQ(StrToSingle(Case.Text), Case.Value) << Case.Text;
  const char* Beyond[] = {"340282356779733661637539395458142568448", "3.4028236e38", "-3.4028236e38", "1e39",
                          "1e400", "nan"};
  for (const std::string Text : Beyond)
    EXPECT_EQ(ErrorOf([](const std::string& T) { StrToSingle(T); }, Text), "\"" + Text + "\" is an invalid float");

  const struct {
    double Value;
    std::string Text;
  } Texts[] = {
      {0, "0"},       {1.5, "1.5"},   {-0.25, "-0.25"}, {100, "100"},  {0.1, "0.1"},
      {1.0 / 3, "0.333333333333333"}, {123456789012345678.0, "1.23456789012346e+17"},
      {1e20, "1e+20"}, {1e-7, "1e-07"}, {2.5e-5, "2.5e-05"},
  };
  for (const auto& Case : Texts) EXPECT_EQ(FloatToStr(Case.Value), Case.Text) << Case.Value;
  const struct {
    float Value;
    std::string Text;
  } SingleTexts[] = {
      {0, "0"},         {0.1f, "0.1"},   {-1e15f, "-1e+15"}, {100000.0078125f, "100000.01"},
      {Largest, "3.4028235e+38"},        {std::numeric_limits<float>::infinity(), "inf"},
  };
  for (const auto& Case : SingleTexts) {
    EXPECT_EQ(SingleToStr(Case.Value), Case.Text) << Case.Value;
    if (std::isfinite(Case.Value)) {
      EXPECT_EQ(StrToSingle(SingleToStr(Case.Value)), Case.Value);
    }
  }
  EXPECT_EQ(StrToFloat(FloatToStr(0.1)), 0.1);
  const struct {
    double Value;
    std::string Text;
  } DoubleTexts[] = {
      {0, "0"},        {0.1, "0.1"},       {1.0 / 3, "0.3333333333333333"}, {-2.5e-300, "-2.5e-300"},
      {1e300, "1e+300"}, {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const auto& Case : DoubleTexts) {
    EXPECT_EQ(DoubleToStr(Case.Value), Case.Text) << Case.Value;
    if (std::isfinite(Case.Value)) {
      EXPECT_EQ(StrToFloat(DoubleToStr(Case.Value)), Case.Value);
    }
  }

  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(IntToStr(42), "42");
}

}  // namespace

TEST(Convert, Integers) { CheckIntegers(); }

TEST(Convert, Reals) { CheckReals(); }

// The same conversions must not change under a locale with a decimal comma.
TEST(Convert, DecimalCommaLocaleChangesNothing) {
  const TDecimalCommaLocale Locale;
  REQUIRE_DECIMAL_COMMA(Locale);
  // With a decimal point in force strtod would stop at the comma and return 1.
  ASSERT_EQ(std::strtod("1,5", nullptr), 1.5);  // the locale really is in force
  CheckIntegers();
  CheckReals();
}
