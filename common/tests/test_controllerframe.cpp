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
  std::string buffer;
  double due = 0;
  bool failOutput = false;

  explicit ScriptedPort(double* c) : clock(c) {}
  void Output(const std::string& text) override {
    if (failOutput) throw std::runtime_error("port not open");
    sent.push_back(text);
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
  EXPECT_EQ(data, kBad);
}

TEST_F(Exchange, SilentControllerTakesFourTimeouts) {
  std::string data = "before";
  EXPECT_FALSE(cf::PLCPPPb2(link, "51", 3132, 12, data));
  EXPECT_EQ(port.sent.size(), 4u);
  EXPECT_EQ(retries, 4);
  EXPECT_EQ(data, "");
  EXPECT_NEAR(now, 4 * 1.1, 0.05);
}

TEST_F(Exchange, ReadWaitsForTheFullReply) {
  // 12 items: 106 characters. The full reply ends the wait as soon as it is there.
  std::string full = Frame("005100" + std::string(96, '0'), "00");
  ASSERT_EQ(full.size(), 106u);
  port.script = {full};
  std::string data;
  EXPECT_TRUE(cf::PLCPPPb2(link, "51", 3132, 12, data));
  EXPECT_LT(now, 0.1);

  // A short reply keeps the wait going for the whole second and, status "00" or not, is a
  // failed attempt: the request goes out again and the complete reply is read.
  now = 0;
  port.sent.clear();
  std::string second = Frame("005100" "2C010000" + std::string(88, '0'), "00");
  port.script = {Frame("005100" "2C01", "00"), second};
  EXPECT_TRUE(cf::PLCPPPb2(link, "51", 3132, 12, data));
  EXPECT_NEAR(now, 1.1, 0.02);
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
  port.buffer = Frame("005100" "6F000000", "00");   // a stale reply of one item, value 111
  std::string fresh = Frame("005100" "DE000000", "00");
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
  link.settings.width = 16;
  port.sent.clear();
  cf::PLCPPPb2(link, "51", 100, 2, data);
  EXPECT_EQ(port.sent.at(0), Frame("00511CC8" "04", "1C"));
}

}  // namespace
