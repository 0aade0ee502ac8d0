// The widest words the forms size their field and number labels from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/fieldwords.h"

namespace {

TEST(FieldWords, ANumberFormatAtItsWidestHasAnEightInEveryPlace) {
  struct Case {
    const char* format;
    bool negative;
    const char* widest;
  } cases[] = {
      {"####0", true, "-88888"},          {"####0", false, "88888"},
      {"###0.0##", true, "-8888.888"},    {"######0.0000", false, "8888888.8888"},
      {"0", false, "8"},                  {"", false, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(records::WidestNumber(c.format, c.negative), c.widest) << c.format;
}

TEST(FieldWords, AFieldAtFullLengthInDigitsAndInDoubleByteCharacters) {
  EXPECT_EQ(records::FullField(4), "8888");
  EXPECT_EQ(records::FullFieldWords(5), (std::vector<std::string>{"88888", "國國"}));
  // A one-byte field holds no double-byte character.
  EXPECT_EQ(records::FullFieldWords(1), (std::vector<std::string>{"8"}));
  EXPECT_EQ(records::FullFieldWords(0), (std::vector<std::string>{""}));
}

}  // namespace
