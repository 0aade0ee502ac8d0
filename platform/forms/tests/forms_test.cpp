#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/forms/headless.h"
#include "platform/text/text.h"

using namespace forms;

namespace {

// A small entry form: three boxes, a button, two timers; every event is logged.
struct Entry : Form {
  ControlArray<TextBox> Text1{this, "Text1", 0, 2};
  ControlArray<CommandButton> Command1{this, "Command1", {0, 2}};
  Label Label1{this, "Label1"};
  Timer Timer1{this, "Timer1"};
  Timer Timer2{this, "Timer2"};
  std::vector<std::string> log;
  int activations = 0;

  Entry() : Form("Entry") {
    OnLoad([this] { log.push_back("Load"); });
    OnActivate([this] { ++activations; log.push_back("Activate"); });
    Text1.OnGotFocus([this](int i) { log.push_back("Got" + std::to_string(i)); });
    Text1.OnLostFocus([this](int i) { log.push_back("Lost" + std::to_string(i)); });
    Text1.OnKeyDown([this](int i, int& code, int) {
      if (code == vbKeyUp && i > 0) Text1[i - 1].SetFocus();
    });
    Text1.OnKeyPress([this](int i, int& key) {
      if (key == 13) {
        if (i < 2) Text1[i + 1].SetFocus();
        key = 0;
      } else if (key >= 'a' && key <= 'z') {
        key -= 32;
      } else if (key == '#') {
        key = 0;  // cancelled
      }
    });
    Command1.OnClick([this](int i) { log.push_back("Click" + std::to_string(i)); });
  }
};

class FormsTest : public ::testing::Test {
 protected:
  HeadlessApp app{text::DateTime{2024, 3, 15, 23, 59, 59, 500}};
};

TEST_F(FormsTest, SetFocusRaisesLostThenGotBeforeReturning) {
  Entry f;
  f.Show();
  EXPECT_EQ(f.log, (std::vector<std::string>{"Load", "Activate", "Got0"}));
  f.log.clear();
  f.Text1[2].SetFocus();
  f.log.push_back("returned");
  EXPECT_EQ(f.log, (std::vector<std::string>{"Lost0", "Got2", "returned"}));
  EXPECT_TRUE(f.Text1[2].HasFocus());
  // Enter and Up move the focus where the form's handlers say.
  f.log.clear();
  app.PressKey(vbKeyUp);
  app.PressKey(vbKeyReturn);
  EXPECT_EQ(f.log, (std::vector<std::string>{"Lost2", "Got1", "Lost1", "Got2"}));
  // A click on a button moves the focus to it first.
  f.log.clear();
  f.Command1[2].Click();
  EXPECT_EQ(f.log, (std::vector<std::string>{"Lost2", "Click2"}));
}

TEST_F(FormsTest, FocusMovedFromLostFocusHandlerDoesNotRaiseStaleEvents) {
  Entry f;
  f.Show();
  // Leaving box 0 always sends the focus to box 2 (a validating handler).
  f.Text1.OnLostFocus([&](int i) {
    f.log.push_back("Lost" + std::to_string(i));
    if (i == 0) f.Text1[2].SetFocus();
  });
  f.log.clear();
  f.Text1[1].SetFocus();
  EXPECT_EQ(f.log, (std::vector<std::string>{"Lost0", "Got2"}));
  EXPECT_TRUE(f.Text1[2].HasFocus());
}

TEST_F(FormsTest, OvertypeReplacesTheCharacterAtTheCaret) {
  Entry f;
  f.Show();
  struct Case {
    bool overtype;
    std::string start;
    int caret;
    int maxLength;
    std::string typed;
    std::string result;
  } cases[] = {
      {true, "1234", 0, 0, "98", "9834"},
      {true, "12", 1, 0, "789", "1789"},     // past the end it appends
      {true, "1234", 0, 4, "56", "5634"},    // at its length limit it still overtypes
      {false, "1234", 0, 0, "98", "981234"},
      {false, "1234", 0, 4, "5", "1234"},    // the limit refuses an insert
      {true, "ab", 0, 0, "x#y", "XY"},       // KeyPress may change or cancel the key
      {false, "配方", 1, 0, "料", "配料方"},    // characters, not bytes
  };
  for (const auto& c : cases) {
    TextBox& t = f.Text1[1];
    t.SetFocus();
    t.SetOvertype(c.overtype);
    t.SetMaxLength(c.maxLength);
    t.SetText(c.start);
    t.SetSelStart(c.caret);
    t.Type(c.typed);
    EXPECT_EQ(t.Text(), c.result) << c.start << " + " << c.typed;
  }
  // Backspace with overtype removes the selected character after the caret.
  TextBox& t = f.Text1[1];
  t.SetOvertype(true);
  t.SetText("123");
  t.SetSelStart(1);
  t.PressKey(vbKeyBack);
  EXPECT_EQ(t.Text(), "13");
}

// Whatever character a view passes with a key, a text box never types a control character:
// Delete (which window systems pass as DEL, 127) removes the character at the caret, in an
// overtype box too.
TEST_F(FormsTest, ControlCharactersAreNeverTyped) {
  Entry f;
  f.Show();
  for (bool overtype : {false, true}) {
    SCOPED_TRACE(overtype ? "overtype" : "plain");
    TextBox& t = f.Text1[1];
    t.SetFocus();
    t.SetOvertype(overtype);
    t.SetText("150");
    t.SetSelStart(0);
    t.Key(vbKeyDelete, 0, 127);
    EXPECT_EQ(t.Text(), "50");
    EXPECT_EQ(t.SelStart(), 0);
    for (int ch : {1, 2, 7, 9, 10, 11, 12, 27, 31, 127}) t.Key(0, 0, ch);
    EXPECT_EQ(t.Text(), "50");
    t.SetText("");
    for (int i = 0; i < 8; ++i) t.Key(vbKeyDelete, 0, 127);
    t.Type("NAVY2");
    EXPECT_EQ(t.Text(), "NAVY2");
  }
}

// A main form whose button opens a dialog modally; the dialog hands a value back through a global
// that the main form takes over in its activation.
struct Dialog : Form {
  CommandButton Command1{this, "Command1"};
  Dialog() : Form("Dialog") {}
};

TEST_F(FormsTest, ModalShowReturnsAfterTheCallerWasActivatedAgain) {
  Entry main;
  Dialog dlg;
  int handedBack = 0;
  std::vector<std::string> order;
  dlg.Command1.OnClick([&] {
    handedBack = 42;
    dlg.Hide();
    order.push_back("dialog hidden");
  });
  main.OnActivate([&] { order.push_back("main activated, value " + std::to_string(handedBack)); });
  main.Command1.OnClick([&](int) {
    dlg.Show(vbModal);
    order.push_back("Show returned");
  });
  main.Show();
  app.OnNextModal([&](Form& f) {
    EXPECT_EQ(&f, &dlg);
    EXPECT_EQ(app.TopModal(), &dlg);
    main.Command1[0].Click();  // behind the modal dialog: ignored
    dlg.Command1.Click();
  });
  order.clear();
  main.Command1[0].Click();
  EXPECT_EQ(order, (std::vector<std::string>{"dialog hidden", "main activated, value 42", "Show returned"}));
  EXPECT_EQ(app.modalsShown(), (std::vector<std::string>{"Dialog"}));
  EXPECT_EQ(app.ActiveForm(), &main);
  EXPECT_EQ(app.TopModal(), nullptr);
  // The focus is back on the main form's button that had it.
  EXPECT_TRUE(main.Command1[0].HasFocus());
  // Unloading instead of hiding also ends the modal Show; an unscripted modal ends at once.
  dlg.Command1.OnClick([&] { dlg.Unload(); });
  app.OnNextModal([&](Form&) { dlg.Command1.Click(); });
  main.Command1[0].Click();
  EXPECT_FALSE(dlg.Loaded());
  main.Command1[0].Click();
  EXPECT_EQ(app.modalsShown().size(), 3u);
  EXPECT_FALSE(dlg.Visible());
}

TEST_F(FormsTest, DoEventsRunsDueTimersAndATickNeverReentersItself) {
  Entry f;
  int ticks1 = 0, ticks2 = 0, depth = 0, maxDepth = 0;
  f.Timer1.SetInterval(30);
  f.Timer2.SetInterval(10);
  f.Timer1.OnTimer([&] {
    ++ticks1;
    maxDepth = std::max(maxDepth, ++depth);
    // A wait inside the tick: other timers go on, this one does not come back in.
    app.WaitUntil([] { return false; }, 100);
    --depth;
  });
  f.Timer2.OnTimer([&] { ++ticks2; });
  f.Show();
  app.Advance(35);
  EXPECT_EQ(ticks1, 1);
  EXPECT_EQ(maxDepth, 1);
  EXPECT_GE(ticks2, 10);  // ticked during Timer1's wait
  EXPECT_GE(app.NowMs(), 130);

  // DoEvents inside a click runs a timer that fell due.
  f.Timer1.SetEnabled(false);
  int ticksBefore = ticks2;
  f.Command1[0].OnClick([&] {
    app.Sleep(50);  // a plain pause: nothing runs
    EXPECT_EQ(ticks2, ticksBefore);
    app.DoEvents();
    EXPECT_EQ(ticks2, ticksBefore + 1);
  });
  f.Command1[0].Click();
  // Interval 0 stops a timer.
  f.Timer2.SetInterval(0);
  int stopped = ticks2;
  app.Advance(100);
  EXPECT_EQ(ticks2, stopped);
}

TEST_F(FormsTest, MessageBoxInsideATickWhileOtherTimersGoOn) {
  Entry f;
  int ticks1 = 0, ticks2 = 0, answer = 0;
  f.Timer1.SetInterval(20);
  f.Timer2.SetInterval(100);
  f.Timer1.OnTimer([&] { ++ticks1; });
  f.Timer2.OnTimer([&] {
    ++ticks2;
    answer = MsgBox("繼續嗎?", vbYesNo + vbQuestion, "check");
  });
  f.Show();
  app.AnswerNext(vbNo, 500);  // the box stays open 500 ms
  app.Advance(100);
  EXPECT_EQ(ticks2, 1);
  EXPECT_EQ(answer, vbNo);
  EXPECT_GE(ticks1, 25);
  ASSERT_EQ(app.messages().size(), 1u);
  EXPECT_EQ(app.messages()[0].prompt, "繼續嗎?");
  EXPECT_EQ(app.messages()[0].title, "check");
  EXPECT_EQ(app.messages()[0].buttons, vbYesNo + vbQuestion);
  EXPECT_EQ(app.messages()[0].answer, vbNo);
}

TEST_F(FormsTest, UnscriptedMessageBoxReturnsItsDefaultButton) {
  struct Case {
    int buttons;
    int answer;
  } cases[] = {{vbOKOnly, vbOK},      {vbOKCancel, vbOK},  {vbYesNo, vbYes}, {vbYesNo + vbDefaultButton2, vbNo},
               {vbYesNoCancel + vbDefaultButton3, vbCancel}, {vbRetryCancel + vbCritical, vbRetry}};
  app.SetTitle("tarv");
  for (auto& c : cases) EXPECT_EQ(MsgBox("x", c.buttons), c.answer) << c.buttons;
  EXPECT_EQ(app.messages().back().title, "tarv");
}

TEST_F(FormsTest, VirtualClockIsTheTextClock) {
  EXPECT_EQ(text::Now().second, 59);
  EXPECT_DOUBLE_EQ(text::Timer(), 86399.5);
  app.Advance(700);  // across midnight
  text::DateTime t = text::Now();
  EXPECT_EQ(t.day, 16);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.millisecond, 200);
  app.SetClock(text::DateTime{2024, 2, 28, 23, 0, 0, 0});
  app.Advance(3600.0 * 1000);
  EXPECT_EQ(text::Now().month, 2);
  EXPECT_EQ(text::Now().day, 29);
}

TEST_F(FormsTest, WaitUntilYieldsUntilThePredicateHoldsOrTimesOut) {
  Entry f;
  bool arrived = false;
  f.Timer1.SetInterval(250);
  f.Timer1.OnTimer([&] { arrived = true; });
  f.Show();
  double t0 = app.NowMs();
  EXPECT_TRUE(app.WaitUntil([&] { return arrived; }, 1000));
  EXPECT_NEAR(app.NowMs() - t0, 250, 2);
  arrived = false;
  f.Timer1.SetEnabled(false);
  t0 = app.NowMs();
  EXPECT_FALSE(app.WaitUntil([&] { return arrived; }, 300));
  EXPECT_NEAR(app.NowMs() - t0, 300, 2);
}

TEST_F(FormsTest, EndProgramLeavesTheHandlerAndStopsEverything) {
  Entry f;
  int ended = -1, ticks = 0;
  bool after = false;
  app.OnEndProgram([&](int code) { ended = code; });
  f.Timer2.SetInterval(10);
  f.Timer2.OnTimer([&] { ++ticks; });
  f.Command1[0].OnClick([&] {
    MsgBox("fatal");
    EndProgram(3);
    after = true;
  });
  f.Show();
  f.Command1[0].Click();
  EXPECT_TRUE(app.Ended());
  EXPECT_EQ(ended, 3);
  EXPECT_FALSE(after);
  EXPECT_FALSE(f.Visible());
  int t = ticks;
  app.Advance(100);
  EXPECT_EQ(ticks, t);
  EXPECT_EQ(app.Run(), 3);
}

TEST_F(FormsTest, UnloadCanBeCancelled) {
  Entry f;
  int cancelWith = 1;
  f.OnUnload([&](int& cancel) { cancel = cancelWith; });
  f.Show();
  EXPECT_FALSE(f.Unload());
  EXPECT_TRUE(f.Visible());
  cancelWith = 0;
  EXPECT_TRUE(f.Unload());
  EXPECT_FALSE(f.Loaded());
}

TEST_F(FormsTest, ControlArraysKeepTheirIndexesWithGaps) {
  Entry f;
  EXPECT_TRUE(f.Command1.Exists(2));
  EXPECT_FALSE(f.Command1.Exists(1));
  EXPECT_THROW(f.Command1[1], std::out_of_range);
  EXPECT_EQ(f.Command1.LBound(), 0);
  EXPECT_EQ(f.Command1.UBound(), 2);
  EXPECT_EQ(f.Command1(2).FullName(), "Command1(2)");
  f.Command1.Load(5).SetCaption("new");
  f.Show();
  f.Command1[5].Click();
  EXPECT_EQ(f.log.back(), "Click5");
  // A disabled button ignores the click.
  f.Command1[5].SetEnabled(false);
  f.log.clear();
  f.Command1[5].Click();
  EXPECT_TRUE(f.log.empty());
  // An element unloaded is gone from every way of reaching it, and one loaded again in its
  // place is new; far and negative indexes are elements like any other.
  f.Command1.Unload(5);
  EXPECT_FALSE(f.Command1.Exists(5));
  EXPECT_THROW(f.Command1[5], std::out_of_range);
  EXPECT_EQ(f.Command1.Load(5).Caption(), "");
  for (int i : {-3, 4000}) {
    EXPECT_THROW(f.Command1[i], std::out_of_range) << i;
    f.Command1.Load(i).SetCaption("at " + std::to_string(i));
    EXPECT_EQ(f.Command1[i].Caption(), "at " + std::to_string(i)) << i;
  }
  EXPECT_EQ(f.Command1.LBound(), -3);
  EXPECT_EQ(f.Command1.UBound(), 4000);
}

TEST_F(FormsTest, FreeControlsArePlacedInAGridWithoutOverlap) {
  Entry f;
  f.Label1.Move(5000, 4000, 900, 300);
  f.Show();
  std::vector<Control*> placed;
  for (Control* c : f.Controls())
    if (c->kind() != Kind::Timer) placed.push_back(c);
  for (size_t i = 0; i < placed.size(); ++i)
    for (size_t j = i + 1; j < placed.size(); ++j) {
      Control* a = placed[i];
      Control* b = placed[j];
      bool overlap = a->Left() < b->Left() + b->Width() && b->Left() < a->Left() + a->Width() &&
                     a->Top() < b->Top() + b->Height() && b->Top() < a->Top() + a->Height();
      EXPECT_FALSE(overlap) << a->FullName() << " / " << b->FullName();
    }
  EXPECT_EQ(f.Label1.Left(), 5000);  // a given position is kept
  EXPECT_GT(f.Command1[0].Top(), f.Text1[0].Top());  // each array starts its own row
  EXPECT_EQ(f.Text1[1].Top(), f.Text1[0].Top());
}

TEST_F(FormsTest, CenterOnScreen) {
  Entry f;
  app.SetScreenSize(19200, 14400);
  f.SetSize(16700, 11600);
  f.CenterOnScreen(-100);
  EXPECT_EQ(f.Left(), 1250);
  EXPECT_EQ(f.Top(), 1300);
  // Grown afterwards (its layout arranged with the catalogue's captions) it stays centred...
  f.SetSize(18000, 12000);
  EXPECT_EQ(f.Left(), 600);
  EXPECT_EQ(f.Top(), 1100);
  // ... until it is moved.
  f.SetLeft(300);
  f.SetSize(16000, 12000);
  EXPECT_EQ(f.Left(), 300);
}

}  // namespace
