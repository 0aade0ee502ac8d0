#include "common/controllerframe.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <stdexcept>
#include <vector>

namespace cf = controllerframe;

namespace {

std::string Frame(const std::string& body, const std::string& sum) {
  return std::string(1, cf::STX) + body + std::string(1, cf::ETX) + sum;
}

struct WorkedFrame {
  std::string command;
  int number;
  int items;
  std::vector<int32_t> values;
  std::string body;
  std::string checksum;
  int replyLength;
};

TEST(ControllerFrame, WorkedRequests) {
  const std::vector<WorkedFrame> cases = {
      {"51", 3132, 12, {}, "00513478" "30", "02", 106},
      {"71", 1300, 0, {}, "00710914", "99", 10},
      {"70", 1300, 0, {}, "00700914", "98", 10},
      {"61", 7000, 3, {600, 600, 300}, "006152B0" "0C" "58020000" "58020000" "2C010000", "CA", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + std::to_string(c.number));
    std::string data;
    std::vector<int32_t> table = c.values;
    if (!table.empty()) cf::KPLCss(0, static_cast<int16_t>(c.items), table, "", data, 32);
    EXPECT_EQ(cf::BuildRequest(c.command, c.number, c.items, data), Frame(c.body, c.checksum));
    EXPECT_EQ(cf::ExpectedReplyLength(c.command, c.items), c.replyLength);
  }
}

TEST(ControllerFrame, ChecksumIsLowByteWithLeadingZero) {
  // "00513478" "30" ETX adds up to 514 = 0x202.
  EXPECT_EQ(cf::Checksum("00513478" "30\x03"), "02");
  EXPECT_EQ(cf::Checksum(std::string("\x05\x03")), "08");
  EXPECT_EQ(cf::Checksum(std::string(1, '\xFF')), "FF");
  EXPECT_EQ(cf::Checksum(""), "00");
}

TEST(ControllerFrame, AddressBuilders) {
  struct Case {
    int number;
    std::string reg, bit;
  };
  const std::vector<Case> cases = {
      {0, "1C00", "0400"},   {1, "1C02", "0401"},  {3132, "3478", "103C"}, {5119, "43FE", "17FF"},
      {5120, "4400", ""},    {8191, "5BFE", ""},   {8192, "", ""},         {-1, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    std::string a = "old", b = "old";
    cf::plcDDD(c.number, a);
    cf::plcmmm(c.number, b);
    EXPECT_EQ(a, c.reg);
    EXPECT_EQ(b, c.bit);
  }
}

TEST(ControllerFrame, BitTextConverters) {
  std::string high, low;
  cf::hexpp(0x12F0, high, low);
  EXPECT_EQ(high, "00010010");
  EXPECT_EQ(low, "11110000");
  int32_t n = 0;
  std::string bits = "10000001";
  cf::sw888(1, bits, n);
  EXPECT_EQ(n, 129);
  n = 5;
  cf::sw888(2, bits, n);
  EXPECT_EQ(bits, "00000101");
}

TEST(ControllerFrame, CodecWidth32) {
  std::vector<int32_t> t = {-1, 0x12345678, 0};
  std::string data;
  cf::KPLCss(0, 2, t, "", data, 32);
  EXPECT_EQ(data, "FFFFFFFF" "78563412");

  // A reply: STX "00" "51" "00" then the items from character 8.
  std::string reply = Frame("005100" "FFFFFFFF" "78563412" "2C010000", "00");
  std::vector<int32_t> out(3, 77);
  cf::KPLCss(1, 3, out, "", reply, 32);
  EXPECT_EQ(out, (std::vector<int32_t>{-1, 0x12345678, 300}));

  // Missing characters of a short or empty reply count as nothing.
  std::string shortReply = Frame("005100" "2C01", "00").substr(0, 11);
  cf::KPLCss(1, 3, out, "", shortReply, 32);
  EXPECT_EQ(out, (std::vector<int32_t>{300, 0, 0}));
  std::string empty;
  cf::KPLCss(1, 3, out, "", empty, 32);
  EXPECT_EQ(out, (std::vector<int32_t>{0, 0, 0}));

  // Item counts outside 1..255 do nothing.
  data = "keep";
  cf::KPLCss(0, 0, t, "", data, 32);
  EXPECT_EQ(data, "keep");
}

TEST(ControllerFrame, CodecWidth16) {
  std::vector<int32_t> t = {600, -1};
  std::string data;
  cf::KPLCss(0, 2, t, "", data, 16);
  EXPECT_EQ(data, "5802" "FFFF");
  EXPECT_EQ(cf::BuildRequest("61", 500, 2, data, 16), Frame("00611FE8" "04" "5802FFFF", "09"));
  EXPECT_EQ(cf::ExpectedReplyLength("51", 3, 16), 22);
  std::string reply = Frame("005100" "5802" "FFFF", "00");
  std::vector<int32_t> out(2);
  cf::KPLCss(1, 2, out, "", reply, 16);
  EXPECT_EQ(out, (std::vector<int32_t>{600, -1}));
}

TEST(ControllerFrame, RetryCountWraps) {
  int16_t c = 29998;
  cf::CountFailedAttempt(c);
  EXPECT_EQ(c, 29999);
  cf::CountFailedAttempt(c);
  EXPECT_EQ(c, 30000);
  cf::CountFailedAttempt(c);
  EXPECT_EQ(c, 1);
}

// A port whose device answers each frame from a script: a text (sent back after
// 10 ms) or nothing.
struct ScriptedPort : cf::Port {
  double* clock;
  std::deque<std::optional<std::string>> script;
  std::vector<std::string> sent;
  std::vector<double> sentAt;  // clock of each send
  std::string buffer;
  double due = 0;
  bool failOutput = false;

  explicit ScriptedPort(double* c) : clock(c) {}
  void Output(const std::string& text) override {
    if (failOutput) throw std::runtime_error("port not open");
    sent.push_back(text);
    sentAt.push_back(*clock);
    if (!script.empty()) {
      if (script.front()) {
        buffer += *script.front();
        due = *clock + 0.01;
      }
      script.pop_front();
    }
  }
  int InBufferCount() override { return *clock >= due ? static_cast<int>(buffer.size()) : 0; }
  std::string Input() override {
    if (*clock < due) return {};
    std::string out;
    out.swap(buffer);
    return out;
  }
};

struct Exchange : ::testing::Test {
  double now = 0;
  ScriptedPort port{&now};
  int16_t retries = 0;
  bool unusable = false;
  cf::Link link;

  void SetUp() override {
    link.port = &port;
    link.retryCount = &retries;
    link.unusable = [this] { return unusable; };
    link.clock = [this] { return now; };
    link.wait = [this](const std::function<bool()>& pred, double timeout) {
      const double start = now;
      while (!pred() && now - start <= timeout) now += 0.005;
    };
  }
};

const std::string kOk = Frame("007100", "2B");
const std::string kBad = Frame("007101", "2C");

TEST_F(Exchange, AcceptedReplyEndsAtOnce) {
  port.script = {"  " + kOk + " "};
  std::string data;
  EXPECT_TRUE(cf::PLCPPPb2(link, "71", 1300, 0, data));
  EXPECT_EQ(port.sent, std::vector<std::string>{Frame("00710914", "99")});
  EXPECT_EQ(data, kOk);  // blanks around the reply are stripped
  EXPECT_EQ(retries, 0);
  EXPECT_LT(now, 0.1);
}

TEST_F(Exchange, BadStatusFourTimes) {
  port.script = {kBad, kBad, kBad, kBad};
  std::string data;
  EXPECT_FALSE(cf::PLCPPPb2(link, "71", 1300, 0, data));
  EXPECT_EQ(port.sent.size(), 4u);
  EXPECT_EQ(retries, 4);
  EXPECT_EQ(data, "");  // a refused reply is no answer: nothing is left for the caller to decode
}

TEST_F(Exchange, SilentControllerTakesFourTimeouts) {
  std::string data = "before";
  EXPECT_FALSE(cf::PLCPPPb2(link, "51", 3132, 12, data));
  EXPECT_EQ(port.sent.size(), 4u);
  EXPECT_EQ(retries, 4);
  EXPECT_EQ(data, "");
  // Four time-outs of 1 s and four pauses of 0.1 s: a silent attempt is followed by the pause
  // alone (the next attempt asks the same again).
  EXPECT_NEAR(now, 4 * 1.1, 0.05);
  // The next exchange with the still silent controller takes as long, not more.
  const double start = now;
  EXPECT_FALSE(cf::PLCPPPb2(link, "51", 3132, 12, data));
  EXPECT_NEAR(now - start, 4 * 1.1, 0.05);
}

TEST_F(Exchange, ReadWaitsForTheFullReply) {
  // 12 items: 106 characters. The full reply ends the wait as soon as it is there.
  std::string full = cf::FrameBody("005100" + std::string(96, '0'));
  ASSERT_EQ(full.size(), 106u);
  port.script = {full};
  std::string data;
  EXPECT_TRUE(cf::PLCPPPb2(link, "51", 3132, 12, data));
  EXPECT_LT(now, 0.1);

  // A short reply keeps the wait going for the whole second and, status "00" or not, is a
  // failed attempt: after the pause the request goes out again and the complete reply is read.
  now = 0;
  port.sent.clear();
  port.sentAt.clear();
  std::string second = cf::FrameBody("005100" "2C010000" + std::string(88, '0'));
  port.script = {cf::FrameBody("005100" "2C01"), second};
  EXPECT_TRUE(cf::PLCPPPb2(link, "51", 3132, 12, data));
  ASSERT_EQ(port.sentAt.size(), 2u);
  EXPECT_NEAR(port.sentAt[1], 1.1, 0.02);
  EXPECT_NEAR(now, port.sentAt[1] + 0.01, 0.02);
  EXPECT_EQ(port.sent.size(), 2u);
  EXPECT_EQ(retries, 1);
  EXPECT_EQ(data, second);
  std::vector<int32_t> items(12, 5);
  cf::KPLCss(1, 12, items, "", data, 32);
  EXPECT_EQ(items[0], 300);
  EXPECT_EQ(items[1], 0);
}

// What is waiting in the port when an attempt starts (a reply that came too late for an
// earlier exchange) is dropped before the request goes out.
TEST_F(Exchange, InputWaitingBeforeASendIsDropped) {
  port.buffer = cf::FrameBody("005100" "6F000000");   // a stale reply of one item, value 111
  std::string fresh = cf::FrameBody("005100" "DE000000");
  port.script = {fresh};
  std::string data;
  EXPECT_TRUE(cf::PLCPPPb2(link, "51", 200, 1, data));
  EXPECT_EQ(data, fresh);
  std::vector<int32_t> items(1);
  cf::KPLCss(1, 1, items, "", data, 32);
  EXPECT_EQ(items[0], 222);
}

TEST_F(Exchange, RetryCountWrapsDuringAnExchange) {
  retries = 29999;
  port.script = {kBad, kBad, kOk};
  std::string data;
  EXPECT_TRUE(cf::PLCPPPb2(link, "71", 1300, 0, data));
  EXPECT_EQ(retries, 1);  // 29999 -> 30000 -> 1
}

TEST_F(Exchange, UnusablePortSendsNothing) {
  unusable = true;
  retries = 7;
  std::string data = "left as it was";
  EXPECT_FALSE(cf::PLCPPPb2(link, "51", 3132, 12, data));
  EXPECT_TRUE(port.sent.empty());
  EXPECT_EQ(retries, 7);
  EXPECT_EQ(data, "left as it was");
  EXPECT_EQ(now, 0);
}

TEST_F(Exchange, PortErrorsCountAsFailedAttempts) {
  port.failOutput = true;
  std::string data;
  EXPECT_FALSE(cf::PLCPPPb2(link, "70", 1300, 0, data));
  EXPECT_EQ(retries, 4);
}

TEST_F(Exchange, SettingsForOtherPrograms) {
  link.settings.attempts = 1;
  link.settings.replyTimeout = 0.5;
  std::string data;
  EXPECT_FALSE(cf::PLCPPPb2(link, "51", 100, 2, data));
  EXPECT_EQ(retries, 1);
  EXPECT_NEAR(now, 0.6, 0.02);
  now = 0;
  link.settings.width = 16;
  port.sent.clear();
  cf::PLCPPPb2(link, "51", 100, 2, data);
  EXPECT_EQ(port.sent.at(0), Frame("00511CC8" "04", "1C"));
}

// What answers a request: one whole frame of the request's length, its own echo, the right sum
// and (where the program checks it) status "00". Every other reply is a failed attempt.
TEST(ControllerFrame, WholeReplyTable) {
  const std::string read2 = cf::FrameBody("005100" "2C010000" "58020000");   // 26 characters
  const std::string write = cf::FrameBody("006100");
  std::string badSum = read2;
  badSum.back() = badSum.back() == '0' ? '1' : '0';
  std::string garbled = read2;
  garbled[9] = 'X';
  struct Case {
    const char* what;
    std::string reply, command;
    int length;
    bool checkStatus, accepted;
  };
  const std::vector<Case> cases = {
      {"right read", read2, "51", 26, true, true},
      {"right write", write, "61", 10, true, true},
      {"wrong sum", badSum, "51", 26, true, false},
      {"garbled data", garbled, "51", 26, true, false},
      {"echo of another command", cf::FrameBody("007100"), "61", 10, true, false},
      {"read reply for a write", read2, "61", 10, true, false},
      {"reply of a read of another length", cf::FrameBody("005100" "2C010000"), "51", 26, true, false},
      {"doubled", write + write, "61", 10, true, false},
      {"two replies run together", cf::FrameBody("007100") + read2, "51", 26, true, false},
      {"cut short", read2.substr(0, 20), "51", 26, true, false},
      {"no ETX", read2.substr(0, 23) + "X" + read2.substr(24), "51", 26, true, false},
      {"another station", cf::FrameBody("016100"), "61", 10, true, false},
      {"status 01", cf::FrameBody("006101"), "61", 10, true, false},
      {"status 01, status not checked", cf::FrameBody("006101"), "61", 10, false, true},
      {"wrong sum, status not checked", badSum, "51", 26, false, false},
      {"empty", "", "61", 10, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(cf::WholeReply(c.reply, c.command, c.length, c.checkStatus), c.accepted);
  }
}

// How long a whole reply is held, by when it was whole after the send (the input was emptied
// just before it), on a line of 19200 baud 7E1 with the controller's turnaround of 10 ms.
TEST(ControllerFrame, ReplyHoldTable) {
  const double c = 10.0 / 19200;
  const cf::LinkSettings s;  // turnaround 0.01
  // An adapter's 32 ms hand-over (longer than a FIFO's 8 characters here), 2 characters and the
  // turnaround.
  const double guard = cf::kAdapterSeconds + 2 * c + s.turnaround;
  const double couldShow = 15 * c + s.turnaround + guard;  // 14-character request + 1
  struct Case {
    const char* what;
    double charSeconds;
    int replyChars;
    double sinceSend, hold;
  };
  const std::vector<Case> cases = {
      {"line without wire time", 0, 10, 0.001, 0},
      // A copy of which the port kept back 7 characters at the emptying: held until this
      // request's own reply could have shown.
      {"copy whole 3 characters after the emptying", c, 10, 3 * c, couldShow - 3 * c},
      {"copy whole while the request goes out", c, 10, 12 * c, couldShow - 12 * c},
      {"paced reply", c, 10, 14 * c + s.turnaround + 10 * c, guard},
      {"paced long reply", c, 106, 14 * c + s.turnaround + 106 * c, guard},
      {"reply later than its turnaround", c, 10, 0.2, guard},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_NEAR(cf::ReplyHoldSeconds(s, k.charSeconds, 14, k.replyChars, k.sinceSend), k.hold, 1e-9);
  }
}

// When a reply can be whole at the earliest after its request was sent (both at the line's
// baud), and by when one the controller began within its turnaround is whole, on a line of
// 19200 baud 7E1: a line without wire time (a test's device, a peer declared instant) has none.
TEST(ControllerFrame, EarliestAndTimelyReply) {
  const double c = 10.0 / 19200;
  const cf::LinkSettings s;  // turnaround 0.01
  EXPECT_NEAR(cf::EarliestReplySeconds(c, 17, 106), 123 * c, 1e-12);
  EXPECT_NEAR(cf::EarliestReplySeconds(c, 10, 10), 20 * c, 1e-12);
  EXPECT_EQ(cf::EarliestReplySeconds(0, 17, 106), 0);
  EXPECT_NEAR(cf::TimelyReplySeconds(s, c, 17, 106), 123 * c + 0.01 + cf::kHandOverChars * c, 1e-12);
  EXPECT_EQ(cf::TimelyReplySeconds(s, 0, 17, 106), 0);
}

// Each refused reply is a failed attempt; the values read are those of the right reply that
// follows, never of the refused ones.
TEST_F(Exchange, RefusedRepliesAreFailedAttempts) {
  const std::string right = cf::FrameBody("005100" "DE000000");
  std::string badSum = right;
  badSum.back() = badSum.back() == '0' ? '1' : '0';
  port.script = {badSum, cf::FrameBody("006100"), right + right, cf::FrameBody("005100" "6F000000" "00"), right};
  std::string data;
  link.settings.attempts = 5;
  EXPECT_TRUE(cf::PLCPPPb2(link, "51", 200, 1, data));
  EXPECT_EQ(retries, 4);
  EXPECT_EQ(data, right);
  std::vector<int32_t> items(1);
  cf::KPLCss(1, 1, items, "", data, 32);
  EXPECT_EQ(items[0], 222);
}

// A program that does not check the status still refuses a frame that fails its shape or sum,
// and still counts a reply that never came as a failed attempt.
TEST_F(Exchange, WithoutStatusCheckTheFrameIsStillChecked) {
  link.settings.checkStatus = false;
  link.settings.attempts = 1;
  std::string data;
  port.script = {cf::FrameBody("006101")};
  EXPECT_TRUE(cf::PLCPPPb2(link, "61", 100, 1, data));
  port.script = {cf::FrameBody("005100")};
  EXPECT_FALSE(cf::PLCPPPb2(link, "61", 100, 1, data));
  port.script = {std::nullopt};
  EXPECT_FALSE(cf::PLCPPPb2(link, "61", 100, 1, data));
  EXPECT_EQ(retries, 2);
}

// A reply that comes after its attempt timed out, before the next send, is dropped: the link
// waits for it to end and empties the input before it sends again.
TEST_F(Exchange, LateReplyBeforeTheNextSendIsDropped) {
  link.settings.attempts = 1;
  link.settings.retryPause = 0;
  link.settings.turnaround = 0.5;
  std::string data;
  EXPECT_FALSE(cf::PLCPPPb2(link, "51", 200, 1, data));  // no reply in time
  // The late reply arrives while the program is between two exchanges.
  port.buffer = cf::FrameBody("005100" "6F000000");
  port.due = now + 0.005;
  const std::string fresh = cf::FrameBody("005100" "DE000000");
  port.script = {fresh};
  const double before = now;
  EXPECT_TRUE(cf::PLCPPPb2(link, "51", 200, 1, data));
  EXPECT_EQ(data, fresh);
  EXPECT_GE(now - before, link.settings.turnaround);
  // After an answered exchange the next one sends at once.
  port.script = {fresh};
  const double start = now;
  EXPECT_TRUE(cf::PLCPPPb2(link, "51", 200, 1, data));
  EXPECT_LT(port.sentAt.back() - start, 0.1);
}

// The line state: silent once the controller gave no answer for a second (one time-out here)
// or once an exchange's worth of attempts in a row failed, told at once, whatever then becomes of
// the exchange, and answering again with the first accepted reply.
TEST_F(Exchange, LineStateFollowsTheReplies) {
  link.settings.attempts = 3;
  std::vector<bool> states;
  int failures = 0;
  std::vector<bool> silentAtFailure;
  link.onLineState = [&](bool silent) { states.push_back(silent); };
  link.onFailedAttempt = [&] {
    ++failures;
    silentAtFailure.push_back(link.silent);
  };
  std::string data;
  // Two refused replies in a row within a fraction of a second are not yet a silent line.
  port.script = {kBad, kBad, kOk};
  EXPECT_TRUE(cf::PLCPPPb2(link, "71", 1300, 0, data));
  EXPECT_TRUE(states.empty());
  EXPECT_EQ(failures, 2);
  EXPECT_FALSE(link.silent);

  port.script = {kBad, kBad, kBad, kBad, kBad, kBad};
  EXPECT_FALSE(cf::PLCPPPb2(link, "71", 1300, 0, data));
  EXPECT_EQ(silentAtFailure, (std::vector<bool>{false, false, false, false, true}));  // the third in a row
  EXPECT_EQ(states, std::vector<bool>{true});
  EXPECT_FALSE(cf::PLCPPPb2(link, "71", 1300, 0, data));
  EXPECT_EQ(states, std::vector<bool>{true});  // told once

  port.script = {kOk};
  EXPECT_TRUE(cf::PLCPPPb2(link, "71", 1300, 0, data));
  EXPECT_EQ(states, (std::vector<bool>{true, false}));
  EXPECT_FALSE(link.silent);

  // A second without an answer is a silent line at once, though the next attempt is answered.
  silentAtFailure.clear();
  port.script = {std::nullopt, kOk};
  EXPECT_TRUE(cf::PLCPPPb2(link, "71", 1300, 0, data));
  EXPECT_EQ(silentAtFailure, std::vector<bool>{true});
  EXPECT_EQ(states, (std::vector<bool>{true, false, true, false}));
  EXPECT_FALSE(link.silent);
  EXPECT_EQ(cf::SilentLineText(3), "控制器無回應 The controller on COM3 does not answer");
}

}  // namespace

namespace {

// An event that runs while an exchange waits for its reply makes an exchange of its own on the
// same link: it lets the waiting one's reply come and drops it before it talks, and the waiting
// one asks again (its next attempt) once it is back. Each takes its own reply; no attempt counts
// as failed.
TEST_F(Exchange, AnExchangeMadeWhileAnotherWaitsTakesNeitherReply) {
  const std::string outer = cf::FrameBody("005100" "6F000000");   // 111, for register 200
  const std::string inner = cf::FrameBody("005100" "DE000000");   // 222, for register 300
  port.script = {outer, inner, outer};
  std::string innerData;
  bool innerOk = false, ran = false;
  auto plainWait = link.wait;
  link.wait = [&](const std::function<bool()>& pred, double timeout) {
    if (!ran && link.depth == 1) {
      ran = true;
      innerOk = cf::PLCPPPb2(link, "51", 300, 1, innerData);
    }
    plainWait(pred, timeout);
  };
  std::string data;
  EXPECT_TRUE(cf::PLCPPPb2(link, "51", 200, 1, data));
  EXPECT_EQ(data, outer);
  EXPECT_TRUE(innerOk);
  EXPECT_EQ(innerData, inner);
  ASSERT_EQ(port.sent.size(), 3u);
  EXPECT_EQ(port.sent[1], cf::BuildRequest("51", 300, 1, ""));
  EXPECT_EQ(retries, 0);
}

}  // namespace
