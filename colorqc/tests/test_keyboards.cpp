// The on-screen keyboard and the numeric keypad, driven through KeyboardTexts.
#include <gtest/gtest.h>

#include "colorqc/keya9.h"
#include "colorqc/n123.h"
#include "colorqc/tests/fixture.h"
#include "platform/forms/headless.h"

namespace {

// Each test fills the KeyboardTexts slots, opens a form that takes its lines from them, clicks its
// controls from a script and reads the slots again once the form has closed. Slot 0 stays empty
// because the lines count from 1, while the control arrays count from 0.
class Keyboards : public QcFiles {
 protected:
  forms::HeadlessApp app;
  colorqc::Shared& g = colorqc::G();
  // Opens the form modally and runs the script on it.
  template <class F>
  void Modal(std::function<void(F&)> script) {
    // The script has to be queued before Show, as the modal Show runs it and returns only
    // afterwards. That is also why scripts may capture a test's locals by reference.
    app.OnNextModal([script](forms::Form& f) { script(static_cast<F&>(f)); });
    F f;
    f.Show(forms::vbModal);
  }
  // Finds a key's index by its character, so that a test need not know the layout; -1 when no key
  // carries it.
  static int Key(char c) {
    for (int i = 0; i <= 94; ++i)
      if (keya9::KeyCharacter(i)[0] == c) return i;
    return -1;
  }
};

TEST_F(Keyboards, KeySetIsThePrintableAsciiOnce) {
  std::string all;
  for (int i = 0; i <= 94; ++i) all += keya9::KeyCharacter(i);
  std::string sorted = all;
  std::sort(sorted.begin(), sorted.end());
  std::string ascii;
  for (char c = 32; c < 127; ++c) ascii += c;
  // Equality of the sorted string with codes 32 to 126 rules out a missing key and a doubled one
  // alike.
  EXPECT_EQ(sorted, ascii);
  EXPECT_EQ(all.substr(39, 3), "ABC");
  EXPECT_EQ(all.substr(91), "|~} ");
}

TEST_F(Keyboards, OkHandsBackTrimmedLines) {
  g.KeyboardTexts = {"", "  AB12 ", "X", "", ""};
  Modal<keya9>([](keya9& k) {
    EXPECT_EQ(k.LineTexts[1].text, "AB12");
    EXPECT_EQ(k.CurrentLine, 1);
    // One behind the last of the four characters, ready to append.
    EXPECT_EQ(k.LineTexts[1].cursor, 5);
    k.Command2.Click();
  });
  EXPECT_EQ(g.KeyboardTexts[1], "AB12");
  EXPECT_EQ(g.KeyboardTexts[2], "X");
  EXPECT_EQ(g.KeyboardTexts[3], "");
  // Left without ok, the caller's texts stay.
  g.KeyboardTexts = {"", " KEEP ", "", "", ""};
  // Trimming and clearing touch only the form's own lines; without Command2 the slot keeps even
  // its blanks.
  Modal<keya9>([](keya9& k) { k.Command4.Click(); });
  EXPECT_EQ(g.KeyboardTexts[1], " KEEP ");
}

TEST_F(Keyboards, TypingOverwritesOrInserts) {
  // With the cursor on the B of "ABCD", a 9 replaces it ("A9CD") or pushes it right ("A9BCD");
  // both ways the cursor goes from 2 to 3.
  struct Case { bool insert; const char* result; int cursor; } cases[] = {{false, "A9CD", 3}, {true, "A9BCD", 3}};
  for (auto c : cases) {
    g.KeyboardTexts = {"", "ABCD", "", "", ""};
    Modal<keya9>([&](keya9& k) {
      if (c.insert) k.Label3.Click();
      EXPECT_EQ(k.Label3.BackColor(), forms::QBColor(c.insert ? 14 : 7));
      k.Label1[1].Click();   // position 2
      EXPECT_EQ(k.Label1[1].BackColor(), forms::QBColor(14));
      k.Command1[Key('9')].Click();
      EXPECT_EQ(k.LineTexts[1].text, c.result);
      EXPECT_EQ(k.LineTexts[1].cursor, c.cursor);
      k.Command2.Click();
    });
    EXPECT_EQ(g.KeyboardTexts[1], c.result);
  }
}

TEST_F(Keyboards, EditingKeysAndLines) {
  g.KeyboardTexts = {"", "ABC", "1234", "QQ", ""};
  Modal<keya9>([&](keya9& k) {
    k.Command3[4].Click();   // Del behind the end: nothing
    EXPECT_EQ(k.LineTexts[1].text, "ABC");
    k.Command3[0].Click();   // Home, Del
    k.Command3[4].Click();
    EXPECT_EQ(k.LineTexts[1].text, "BC");
    k.Label4[1].Click();
    k.Label1[6].Click();     // position 7 on a line of 4: behind the end
    // The cursor is held to the length plus one, here 4 + 1.
    EXPECT_EQ(k.LineTexts[2].cursor, 5);
    k.Command5.Click();
    EXPECT_EQ(k.CurrentLine, 3);
    k.Command6.Click();      // Enter on line 3: line 1
    EXPECT_EQ(k.CurrentLine, 1);
    k.Picture1[2].Click();   // a click on a line box empties it
    EXPECT_EQ(k.LineTexts[3].text, "");
    EXPECT_EQ(k.CurrentLine, 3);
    k.Command2.Click();
  });
  EXPECT_EQ(g.KeyboardTexts[1], "BC");
  EXPECT_EQ(g.KeyboardTexts[2], "1234");
  EXPECT_EQ(g.KeyboardTexts[3], "");
  // Cancel empties every line and keeps the keyboard open.
  Modal<keya9>([&](keya9& k) {
    // This opening starts with the "BC" and "1234" handed back above, so the empty result comes
    // from the cancel.
    k.Command4.Click();
    EXPECT_TRUE(k.Loaded());
    k.Command2.Click();
  });
  EXPECT_EQ(g.KeyboardTexts[1] + g.KeyboardTexts[2] + g.KeyboardTexts[3], "");
}

TEST_F(Keyboards, LongLineMarksTheLastPositionLabel) {
  g.KeyboardTexts = {"", std::string(25, 'W'), "", "", ""};
  Modal<keya9>([&](keya9& k) {
    k.LineTexts[1].cursor = 20;
    // The cursor was set directly on the line, so the labels and the drawing have to be brought up
    // to date by hand.
    k.PPP();
    // Position 20 has no label of its own, so the last one, index 17, lights up for it; its
    // caption matches the 25 characters, not the cursor.
    EXPECT_EQ(k.Label1[17].BackColor(), forms::QBColor(14));
    EXPECT_EQ(k.Label1[16].BackColor(), forms::QBColor(7));
    EXPECT_EQ(k.Label1[17].Caption(), "25");
    // The character at the cursor is drawn light red.
    int red = 0;
    for (const auto& op : k.Picture1[0].canvas.ops)
      if (op.kind == print::OpKind::Print && op.state.foreColor == forms::QBColor(12)) ++red;
    EXPECT_EQ(red, 1);
    k.Command2.Click();
  });
}

TEST_F(Keyboards, KeypadOpensNumbersOnlyAndAddsSigns) {
  g.KeyboardTexts = {"", "0", "0.00", "abc", "2.5"};
  Modal<n123>([&](n123& k) {
    // Zero values and text that is no number open as empty lines; "2.5" is kept.
    EXPECT_EQ(k.LineTexts[1].text, "");
    EXPECT_EQ(k.LineTexts[4].text, "2.5");
    EXPECT_EQ(g.KeyboardTexts[3], "");   // emptied at once
    // Key 10 is the decimal point, giving "12.5".
    for (int key : {1, 2, 10, 5}) k.Command1[key].Click();
    EXPECT_EQ(k.LineTexts[1].text, "12.5");
    k.Label6[0].Click();
    k.Label6[1].Click();
    k.Command5.Click();
    k.Command5.Click();
    k.Command5.Click();
    EXPECT_EQ(k.CurrentLine, 4);
    k.Command5.Click();
    EXPECT_EQ(k.CurrentLine, 1);
    k.Command2.Click();
  });
  EXPECT_EQ(g.KeyboardTexts[1], "-12.5");
  EXPECT_EQ(g.KeyboardTexts[2], "-");
  EXPECT_EQ(g.KeyboardTexts[3], "");
  EXPECT_EQ(g.KeyboardTexts[4], "2.5");
  // A minus that arrives within the text stays part of it and does not set the separate sign, so
  // "-3" goes back unchanged when Label6 is left alone.
  struct Case { bool minus; const char* back; } cases[] = {{false, "-3"}, {true, "--3"}};
  for (auto c : cases) {
    g.KeyboardTexts = {"", "-3", "", "", ""};
    Modal<n123>([&](n123& k) {
      EXPECT_EQ(k.LineTexts[1].text, "-3");
      if (c.minus) k.Label6[0].Click();
      k.Command2.Click();
    });
    EXPECT_EQ(g.KeyboardTexts[1], c.back);
  }
  // Cancel empties the lines but leaves a minus sign in place.
  g.KeyboardTexts = {"", "7", "", "", ""};
  Modal<n123>([&](n123& k) {
    k.Label6[0].Click();
    k.Command4.Click();
    EXPECT_TRUE(k.Loaded());
    k.Command2.Click();
  });
  EXPECT_EQ(g.KeyboardTexts[1], "-");
}

}  // namespace
