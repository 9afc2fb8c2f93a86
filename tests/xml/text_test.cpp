#include <gtest/gtest.h>

#include "xml/text.h"

TEST(Text, BlanksAreXMLs) {
  for (const char C : std::string(" \t\n\r")) EXPECT_TRUE(IsBlank(C)) << int(C);
  for (const char C : std::string("\v\f\0x_", 5)) EXPECT_FALSE(IsBlank(C)) << int(C);
  EXPECT_TRUE(IsBlank(std::string_view()));
  EXPECT_TRUE(IsBlank(" \r\n\t "));
  EXPECT_FALSE(IsBlank(" \v "));
  EXPECT_FALSE(IsBlank(std::string_view("  \0", 3)));
}

TEST(Text, SplitKeepsEveryPart) {
  const struct {
    std::string Text;
    std::vector<std::string> Parts;
  } Cases[] = {
      {"", {""}},
      {"a", {"a"}},
      {"a,b", {"a", "b"}},
      {",a,,b,", {"", "a", "", "b", ""}},
      {",", {"", ""}},
      {"a b", {"a b"}},
  };
  for (const auto& Case : Cases) EXPECT_EQ(SplitText(Case.Text, ','), Case.Parts) << Case.Text;
}

TEST(Text, MessagesShowPrintableBytesAndSayWhereTheyCut) {
  const struct {
    std::string Text;
    size_t Longest;
    std::string Printable, Quoted;
  } Cases[] = {
      {"", 4, "", "\"\""},
      {"abcd", 4, "abcd", "\"abcd\""},
      {"abcde", 4, "abcd...", "\"abcd\" (the first 4 of its 5 bytes)"},
      {"a\"b\\c", 10, "a\"b\\c", "\"a\\\"b\\\\c\""},
      {std::string("\x1b\x7f\xff\0~ ", 6), 10, "\\x1b\\x7f\\xff\\x00~ ", "\"\\x1b\\x7f\\xff\\x00~ \""},
      {"\n\n\n", 2, "\\x0a\\x0a...", "\"\\x0a\\x0a\" (the first 2 of its 3 bytes)"},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(PrintableText(Case.Text, Case.Longest), Case.Printable) << Case.Text;
    EXPECT_EQ(QuotedText(Case.Text, Case.Longest), Case.Quoted) << Case.Text;
  }
}
