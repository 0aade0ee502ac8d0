// Numbered messages: status texts for negative codes, boxes for positive ones, fatal codes
// end the program.
#include "console/tests/test_plsdat_fixture.h"
#include "console/uuppa_messages.h"

namespace {

class Messages : public ConsoleFiles {
 protected:
  // Runs the service as an event handler would, so that ending the program leaves it.
  void Show(int16_t code, int16_t& fatal, std::string& text) {
    app.Dispatch([&] { UUPPA::ShowMessageByCode(code, 0, fatal, text); });
  }
};

TEST_F(Messages, NegativeCodesGiveStatusTexts) {
  PutText(482, "WAITING");
  PutText(484, "CUP MISSING");
  PutText(509, "LAST");
  struct Case {
    int16_t code;
    const char* text;
  } cases[] = {{-1, "WAITING"}, {-3, "CUP MISSING"}, {-28, "LAST"}, {-29, "unchanged"}};
  for (const auto& c : cases) {
    int16_t fatal = 7;
    std::string text = "unchanged";
    Show(c.code, fatal, text);
    EXPECT_EQ(text, c.text) << c.code;
    EXPECT_EQ(fatal, 7);
  }
  EXPECT_TRUE(app.messages().empty());
  EXPECT_FALSE(app.Ended());
}

TEST_F(Messages, NonFatalCodeShowsItsRecord) {
  PutText(544, "BALANCE SILENT");
  int16_t fatal = 1;
  std::string text = "t";
  Show(38, fatal, text);
  ASSERT_EQ(app.messages().size(), 1u);
  EXPECT_EQ(app.messages()[0].prompt, "BALANCE SILENT");
  EXPECT_EQ(fatal, 0);
  EXPECT_EQ(text, "t");
  EXPECT_FALSE(app.Ended());
}

TEST_F(Messages, FatalCodeEndsTheProgramAfterTheBox) {
  PutText(515, "TARGET BEYOND THE TRAVEL LIMIT");
  bool after = false;
  int ended = -1;
  app.OnEndProgram([&](int code) { ended = code; });
  int16_t fatal = 0;
  std::string text;
  app.Dispatch([&] {
    UUPPA::ShowMessageByCode(8, 0, fatal, text);
    after = true;
  });
  ASSERT_EQ(app.messages().size(), 1u);
  EXPECT_EQ(app.messages()[0].prompt, "TARGET BEYOND THE TRAVEL LIMIT");
  EXPECT_EQ(fatal, 1);
  EXPECT_TRUE(app.Ended());
  EXPECT_EQ(ended, 0);
  EXPECT_FALSE(after);
}

// A box is never empty: a code without a record says its number.
TEST_F(Messages, CodesWithoutRecordSayTheirNumberAndKeepFatal) {
  for (int16_t code : {0, 5, 6, 13, 15, 40}) {
    int16_t fatal = 0;
    std::string text;
    Show(code, fatal, text);
    EXPECT_EQ(fatal, 0) << code;
  }
  ASSERT_EQ(app.messages().size(), 6u);
  const int16_t codes[] = {0, 5, 6, 13, 15, 40};
  for (size_t i = 0; i < 6; ++i)
    EXPECT_EQ(app.messages()[i].prompt, "訊息 " + std::to_string(codes[i]) + " (message " + std::to_string(codes[i]) + ")");
  EXPECT_FALSE(app.Ended());
  int16_t fatal = 1;
  std::string text;
  Show(13, fatal, text);  // the caller's own fatal mark ends the program
  EXPECT_TRUE(app.Ended());
}

TEST_F(Messages, TableOfCodes) {
  struct Case {
    int16_t code, record, fatal;
  } cases[] = {{1, 510, 0}, {3, 512, 1}, {7, 514, 1}, {14, 521, 1}, {16, 522, 1}, {23, 529, 0}, {39, 545, 0},
               {13, 0, 0},  {15, 0, 0},  {40, 0, 0}};
  for (const auto& c : cases) {
    UUPPA::NumberedMessage m = UUPPA::MessageOfCode(c.code);
    EXPECT_EQ(m.record, c.record) << c.code;
    EXPECT_EQ(m.fatal, c.fatal) << c.code;
  }
}

}  // namespace

// A code whose record the catalogue lacks still shows a box that says which message it is.
TEST_F(Messages, ACodeWithoutItsRecordStillShowsWords) {
  int16_t fatal = 0;
  std::string text;
  Show(30, fatal, text);
  ASSERT_EQ(app.messages().size(), 1u);
  EXPECT_NE(app.messages()[0].prompt.find("30"), std::string::npos) << app.messages()[0].prompt;
  EXPECT_FALSE(app.Ended());
}
