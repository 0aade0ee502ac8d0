// The controller link (frames, waits, retries, failure mark), the axis moves and the read-back,
// the balance line and the status read.
#include <functional>

#include "common/controllerframe.h"
#include "platform/text/text.h"
#include "robot/plcne.h"
#include "robot/tests/robot_fixture.h"

namespace {

std::string Reg(int n) {
  std::string a;
  robot::plcne::RegisterAddress(n, a);
  return a;
}
std::string Bit(int n) {
  std::string a;
  robot::plcne::BitAddress(n, a);
  return a;
}

// A controller on a fake port that accepts everything; "51" reads give `count` zero values.
std::string GoodReply(std::string_view frame) {
  // Cuts off the STX in front and, behind, the ETX with the two checksum digits: four characters
  // in all.
  const std::string body(frame.substr(1, frame.size() - 4));
  const std::string cmd = body.substr(2, 2);
  std::string data;
  // The request gives its byte count as two hex digits and the reply spends two characters on a
  // byte. For 18 values of four bytes the count is hex 48, that is 72 bytes or 144 characters.
  if (cmd == "51") data.assign(static_cast<size_t>(2 * std::stoi(body.substr(8, 2), nullptr, 16)), '0');
  return controllerframe::FrameBody("00" + cmd + "00" + data);
}

}  // namespace

// Runs the link on port 1 against a scripted device: the responder decides what comes back, and
// the tests read the raw characters that went out. Elapsed times are taken from the application's
// own clock.
class RobotLink : public Robot {
 protected:
  NEWQZAD& StartOnFake() {
    Param(1, "1");
    fake_ = PlugFake(1);
    // Set before Start, so that an exchange made while the screen opens is answered and leaves no
    // failure mark behind.
    fake_->responder = GoodReply;
    NEWQZAD& f = Start();
    // ST(31) is the pending homing request; at zero no homing frames mix with those under test.
    f.ST(31) = 0;
    // The traffic of the start is forgotten, so Written() and Sends() see the test's own frames.
    fake_->ClearWritten();
    return f;
  }
  // Counts frames by their opening STX, which occurs once in a frame.
  int Sends() const {
    const std::string w = fake_->Written();
    return static_cast<int>(std::count(w.begin(), w.end(), '\x02'));
  }
  std::shared_ptr<serial::FakePort> fake_;
};

TEST_F(RobotLink, FramesCarryTheirCountAndChecksumAndWaitForTheWholeReply) {
  NEWQZAD& f = StartOnFake();
  std::string data;
  f.PLCPPPb2("51", 3100, 18, data);
  // The last two digits are the low byte of the sum of the characters after the STX, with the ETX
  // included: here 519, hex 207, gives "07".
  EXPECT_EQ(fake_->Written(), "\x02" "0051343848\x03" "07");
  fake_->ClearWritten();
  f.PLCPPPb2("70", 1101, 0, data);
  EXPECT_EQ(fake_->Written(), "\x02" "0070084D\x03" "AA");

  // 18 values: the reply has 154 characters; one short keeps the exchange waiting its second.
  for (int cut : {0, 1}) {
    fake_->responder = [cut](std::string_view frame) {
      std::string r = GoodReply(frame);
      return r.substr(0, r.size() - static_cast<size_t>(cut));
    };
    const double t0 = app().NowMs();
    f.PLCPPPb2("51", 3100, 18, data);
    const double took = app().NowMs() - t0;
    if (cut == 0) {
      // One STX, six characters of station, command and status, 144 of data, then the ETX and two
      // checksum digits.
      EXPECT_EQ(data.size(), 154u);
      EXPECT_LT(took, 50);
    } else {
      EXPECT_GE(took, 1000);
    }
  }
}

TEST_F(RobotLink, BadStatusIsAskedAgainForHalfASecondSilenceOnceForASecond) {
  NEWQZAD& f = StartOnFake();
  // A well-formed reply that echoes the command from offset 3 of the frame; status 01 is the one
  // thing wrong with it.
  fake_->responder = [](std::string_view frame) {
    return controllerframe::FrameBody("00" + std::string(frame.substr(3, 2)) + "01");
  };
  std::string data;
  double t0 = app().NowMs();
  f.PLCPPPb2("70", 1101, 0, data);
  EXPECT_EQ(data, "-99");
  EXPECT_GT(Sends(), 3);
  EXPECT_GE(app().NowMs() - t0, 500);
  // The half second covers all the retries together, so a controller that keeps refusing does not
  // hold the program for the full second that silence costs.
  EXPECT_LT(app().NowMs() - t0, 600);
  EXPECT_EQ(f.Label4[2].Caption(), controllerframe::SilentLineText(f.MSComm1.CommPort()));

  fake_->ClearWritten();
  fake_->responder = [](std::string_view) { return std::string(); };
  t0 = app().NowMs();
  f.PLCPPPb2("70", 1101, 0, data);
  EXPECT_EQ(data, "-99");
  EXPECT_EQ(Sends(), 1);
  EXPECT_GE(app().NowMs() - t0, 1000);
  EXPECT_LT(app().NowMs() - t0, 1100);

  // After a good exchange the words go and the mark stays: it tells that an exchange was lost.
  fake_->responder = GoodReply;
  f.PLCPPPb2("71", 1107, 0, data);
  // data now holds the whole reply; its status follows the STX, the station and the command echo,
  // hence offset 5.
  EXPECT_EQ(data.substr(5, 2), "00");
  EXPECT_EQ(f.Label4[2].Caption(), "< PLC ? >");
}

// A busy reply (status 01) is asked again within the 0.5 s counted from the first sending of
// the frame, also right after an exchange the controller left unanswered, when the shared link
// first lets the line fall quiet for a reply that may still be owed: the grip is made.
TEST_F(RobotLink, BusyReplyIsAskedAgainAlsoAfterAnUnansweredExchange) {
  NEWQZAD& f = StartOnFake();
  for (bool unanswered : {false, true}) {
    SCOPED_TRACE(unanswered ? "after an unanswered exchange" : "on a quiet line");
    std::string data;
    if (unanswered) {
      fake_->responder = [](std::string_view) { return std::string(); };
      f.PLCPPPb2("51", 3100, 18, data);
      ASSERT_EQ(data, "-99");
    }
    int replies = 0;
    fake_->responder = [&replies](std::string_view frame) {
      if (++replies == 1) return controllerframe::FrameBody("00" + std::string(frame.substr(3, 2)) + "01");
      return GoodReply(frame);
    };
    // Cleared after the unanswered exchange, so the two sends counted below are the refused frame
    // and its repeat.
    fake_->ClearWritten();
    const double t0 = app().NowMs();
    f.PLCPPPb2("70", 1105, 0, data);
    EXPECT_EQ(data, controllerframe::FrameBody("007000"));
    EXPECT_EQ(Sends(), 2);
    // The quiet wait after the unanswered exchange is no longer than its time-out.
    EXPECT_LT(app().NowMs() - t0, unanswered ? 1100 : 100);
    fake_->responder = GoodReply;
  }
}

// A reply that is not one whole frame answering the request (a wrong sum, another command's
// echo, a doubled reply) is asked again like a bad status and never taken.
TEST_F(RobotLink, OnlyAWholeFrameAnsweringTheRequestIsTaken) {
  NEWQZAD& f = StartOnFake();
  struct Case {
    const char* what;
    std::function<std::string(std::string_view)> spoil;
  };
  const Case cases[] = {
      {"wrong sum",
       [](std::string_view frame) {
         std::string r = GoodReply(frame);
         // Changes the last checksum digit and nothing else: length, echo and status stay right,
         // so the sum alone must cause the refusal.
         r.back() = r.back() == '0' ? '1' : '0';
         return r;
       }},
      {"another command's echo", [](std::string_view) { return controllerframe::FrameBody("007100"); }},
      {"doubled", [](std::string_view frame) { return GoodReply(frame) + GoodReply(frame); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake_->responder = c.spoil;
    std::string data;
    f.PLCPPPb2("61", 4100, 1, data);
    EXPECT_EQ(data, "-99");
    // A good exchange after each refusal shows that nothing of the spoiled reply is left over to
    // be taken for the next answer.
    fake_->responder = GoodReply;
    f.PLCPPPb2("61", 4100, 1, data);
    EXPECT_EQ(data, controllerframe::FrameBody("006100"));
  }
}

// Such a call returns before the line is used and leaves data as it was passed. A caller therefore
// cannot count on "-99" to learn that nothing was sent.
TEST_F(RobotLink, UnknownCommandsAndAddressZeroSendNothing) {
  NEWQZAD& f = StartOnFake();
  std::string data = "kept";
  f.PLCPPPb2("52", 3100, 1, data);
  f.PLCPPPb2("70", 0, 0, data);
  EXPECT_EQ(data, "kept");
  EXPECT_EQ(Sends(), 0);
}

// Calls single steps of the program directly, with positions, marks and controller registers set
// by hand, and then looks at the registers and the request bodies.
class RobotMoves : public Robot {
 protected:
  NEWQZAD& StartStill() {
    Param(1, "1");
    // Parameter 44 + n is the top position of axis n: 4800 for axes 1 and 2, 2000 for 3 and 4,
    // 1800 for 5 to 8. Moves are checked against it.
    for (int16_t n = 45; n <= 52; ++n) Param(n, n <= 46 ? "4800" : n <= 48 ? "2000" : "1800");
    Param(38, "9000");
    StillController();
    NEWQZAD& f = Start();
    f.ST(31) = 0;
    f.ST(4) = 0;
    return f;
  }
};

// pplc000 makes one move of the axis named in ST(5): it checks the target, writes the distance and
// speeds as a block, and sets the start bit.
TEST_F(RobotMoves, MoveBlocksSpeedsAndStartBits) {
  NEWQZAD& f = StartStill();
  auto& sim = Sim();
  int16_t u = 0;
  f.Ax(1, 2) = 3000;
  f.ST(5) = 1;
  size_t from = sim.Requests().size();
  f.pplc000(u);
  EXPECT_EQ(sim.Value(4100), 3000);
  EXPECT_EQ(sim.Value(4102), 1200);
  EXPECT_EQ(sim.Value(4104), 857);
  EXPECT_EQ(sim.Value(4106), 800);
  EXPECT_TRUE(Has(Bodies(from), "0070" + Bit(1101)));
  // Ax(n, 9) is the motion mark: 1 during a move, 2 during homing, 0 at rest.
  EXPECT_EQ(f.Ax(1, 9), 1);
  EXPECT_EQ(f.Label1[3].Caption(), "3000");

  f.Ax(5, 2) = 300;
  f.ST(5) = 5;
  from = sim.Requests().size();
  f.pplc000(u);
  const auto b = Bodies(from);
  ASSERT_GE(b.size(), 3u);
  // Axis 5 takes a second block at 4514, sent ahead of the distance block at 4500. The start bit
  // must come last, or the axis would start on the values of an earlier move.
  EXPECT_EQ(b[0].substr(0, 8), "0061" + Reg(4514));
  EXPECT_EQ(b[1].substr(0, 8), "0061" + Reg(4500));
  EXPECT_EQ(b[2], "0070" + Bit(1501));
  EXPECT_EQ(sim.Value(4514), 10);
  EXPECT_EQ(sim.Value(4516), 100);
  EXPECT_EQ(sim.Value(4500), 300);
  EXPECT_EQ(sim.Value(4502), 1333);
  EXPECT_EQ(sim.Value(4504), 50);
  EXPECT_EQ(sim.Value(4506), 666);

  // Axis 3 from 0 to 5000 is beyond its limit of 2000: refused with the target, nothing sent.
  f.Ax(3, 2) = 5000;
  f.ST(5) = 3;
  from = sim.Requests().size();
  // The refusal opens a message box, so its answer has to be queued before the call.
  app().AnswerNext(forms::vbOK);
  f.pplc000(u);
  EXPECT_TRUE(Bodies(from).empty());
  ASSERT_EQ(app().messages().size(), 1u);
  EXPECT_EQ(app().messages()[0].prompt, "台車移動超過限制 ? 5000");
  // The target falls back to 0, where the axis stands, which leaves no distance to travel.
  EXPECT_EQ(f.Ax(3, 2), 0);
  EXPECT_EQ(f.Ax(3, 9), 0);
}

TEST_F(RobotMoves, ReadBackEndsAMoveWithItsJitterCorrection) {
  NEWQZAD& f = StartStill();
  auto& sim = Sim();
  // The axis stood at 1000 and was sent to 1500; register 3104 gives the 500 counts travelled and
  // 3106 the status kept in Ax(2, 16).
  f.Ax(2, 3) = 1000;
  f.Ax(2, 2) = 1500;
  f.Ax(2, 9) = 1;
  f.Ax(2, 8) = 0;
  f.ST(10) = 3;
  sim.SetValue(3104, 500);
  sim.SetValue(3106, 2);
  int16_t u = 0;
  f.PLC111(u);
  EXPECT_EQ(f.Ax(2, 9), 1);
  EXPECT_EQ(f.Ax(2, 16), 2);
  // The first read leaves the move open; the second, with the same values, ends it.
  f.PLC111(u);
  EXPECT_EQ(f.Ax(2, 9), 0);
  // 1000 + 500 counts travelled, less a correction of 3. The target follows, so the missing 3
  // counts do not look like a move still to be made.
  EXPECT_EQ(f.Ax(2, 3), 1497);
  EXPECT_EQ(f.Ax(2, 2), 1497);
  EXPECT_EQ(f.ST(13), 1);  // carriage-calibration mode: the end is reported
}

TEST_F(RobotMoves, HomingSkipsAxesAlreadyHomeAndGripperStepsAreCapped) {
  NEWQZAD& f = StartStill();
  auto& sim = Sim();
  for (int n = 1; n <= 8; ++n) f.Ax(n, 16) = 1;
  // Status 0 means at home: axis 4 has nothing to do and must get neither a homing bit nor a
  // motion mark.
  f.Ax(4, 16) = 0;
  // 9 asks for the axes together, where a number such as 2 or 5 asks for that one axis.
  f.ST(31) = 9;
  size_t from = sim.Requests().size();
  int16_t axis = 0;
  f.plc444(axis);
  const auto b = Bodies(from);
  EXPECT_FALSE(Has(b, "0070" + Bit(1400)));
  EXPECT_TRUE(Has(b, "0070" + Bit(1300)));
  EXPECT_TRUE(Has(b, "0070" + Bit(1500)));
  EXPECT_EQ(f.ST(31), 0);
  EXPECT_EQ(f.Ax(1, 9), 2);
  EXPECT_EQ(f.Ax(4, 9), 0);

  f.ST(29) = 1;
  f.ST(30) = 9;
  from = sim.Requests().size();
  f.PLC555();
  // A request of 9 goes out as 600, so it is capped and not passed on in proportion.
  EXPECT_EQ(sim.Value(4112), 600);
  EXPECT_TRUE(Has(Bodies(from), "0070" + Bit(1205)));
  // The request is cleared once it is sent, so the next pass does not repeat the step.
  EXPECT_EQ(f.ST(29), 0);
}

TEST_F(RobotMoves, StatusReadOfATurntableAndItsFailure) {
  NEWQZAD& f = StartStill();
  auto& sim = Sim();
  // 99 is neither of the results expected below, so a call that left the variable alone would
  // show.
  int16_t status = 99;
  sim.SetValue(3118, 1);
  size_t from = sim.Requests().size();
  f.pwllcc(5, status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(Bodies(from).at(0), "0051" + Reg(3118) + "04");
  sim.SetValue(3122, 32000);
  f.pwllcc(6, status);
  // A register value that cannot be a status gives the same -9 as a failed read.
  EXPECT_EQ(status, -9);
  // A controller that does not answer gives no status 0.
  sim.SetValue(3118, 0);
  sim.SetFault(controllersim::Fault::Silent, 1);
  f.pwllcc(5, status);
  EXPECT_EQ(status, -9);
}

TEST_F(RobotMoves, ValveDosesWriteHundredthsAndAFailedReadStaysBusy) {
  NEWQZAD& f = StartStill();
  auto& sim = Sim();
  struct Case {
    float seconds;
    int32_t value;
  } cases[] = {{0.125f, 12}, {0.375f, 38}, {0.004f, 0}};
  // Seconds become hundredths, with halves rounded to the even number: 12.5 gives 12 and 37.5
  // gives 38. Both times are exact in binary, so these are true halves. 0.004 s becomes 0, and the
  // start bit is still sent.
  for (const Case& c : cases) {
    size_t from = sim.Requests().size();
    int16_t busy = 0;
    f.pdccc(0, 5, 3, c.seconds, busy);
    EXPECT_EQ(sim.Value(5000), c.value);
    EXPECT_TRUE(Has(Bodies(from), "0070" + Bit(704))) << c.seconds;
  }
  int16_t busy = 0;
  // With 1 as its first argument pdccc asks whether the valve is still running; a register not yet
  // at 0 means that it is.
  sim.SetValue(6010, 5);
  f.pdccc(1, 6, 90, 0, busy);
  EXPECT_EQ(busy, 1);
  sim.SetValue(6010, 0);
  f.pdccc(1, 6, 90, 0, busy);
  EXPECT_EQ(busy, 0);
  // busy is 0 from the call before, so the 1 must come from the failure. Taking silence for
  // "finished" would let the next step begin while water may still run.
  sim.SetFault(controllersim::Fault::Silent, 1);
  f.pdccc(1, 6, 90, 0, busy);
  EXPECT_EQ(busy, 1);
}

// DS(18) holds the last stable weight and DS(19) the time from which settling is counted. The
// comma must stand third and enough text must follow it for a weight to be read; an unstable or
// misplaced header restarts the clock.
TEST_F(Robot, BalanceLinesGiveStableWeightsAndRestartTheSettleClock) {
  Param(2, "2");
  auto bal = PlugFake(2);
  NEWQZAD& f = Start();
  struct Case {
    std::string line;
    bool weight;   // the weight is taken over
    bool stable;
  } cases[] = {
      {"ST,+0012.345  g\r\n", true, true},
      {"US,+0013.000  g\r\n", true, false},
      {"ST,+12.3\r\n", false, true},   // 7 characters after the comma
      {"S,+0014.000  g\r\n", false, false},  // comma at position 2
  };
  for (const Case& c : cases) {
    // Five seconds back: a restarted clock then lies clearly beyond the four seconds checked
    // below, while a kept one is exactly equal.
    const float before = static_cast<float>(text::Timer()) - 5;
    f.DS(18) = 1;
    f.DS(19) = before;
    f.Label4[4].SetCaption("");
    bal->Feed(c.line);
    f.autoc(0);
    if (c.weight && c.stable) {
      EXPECT_FLOAT_EQ(f.DS(18), 12.345f);
      EXPECT_EQ(f.Label4[4].BackColor(), forms::QBColor(2));
      EXPECT_EQ(f.Label4[4].Caption(), "+0012.345");
    } else {
      // An unstable weight changes the label's colour but stays out of DS(18), which keeps the 1
      // set above.
      EXPECT_FLOAT_EQ(f.DS(18), 1) << c.line;
    }
    if (c.weight && !c.stable) {
      EXPECT_EQ(f.Label4[4].BackColor(), forms::QBColor(12));
    }
    if (!c.weight) {
      EXPECT_EQ(f.Label4[4].Caption(), "") << c.line;
    }
    // The third line is too short to give a weight, yet its stable header lets the clock run on.
    if (c.stable)
      EXPECT_FLOAT_EQ(f.DS(19), before) << c.line;
    else
      EXPECT_GT(f.DS(19), before + 4) << c.line;
  }
}
