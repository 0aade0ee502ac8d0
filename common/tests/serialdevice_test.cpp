/*
 * Exercises HADRA::SerialDeviceFile against a real file below a temporary root. Call feeds it the
 * mode and record and gathers the results in members, Put writes a record through the shared
 * buffer, and Slurp and Bytes reach the file directly, past the procedure. The tests pin down the
 * 82-byte record, the decoding of its fields, and what happens at record 0, past the end and on a
 * new file. Since the buffer outlives a call, some tests reset it before reading back.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "common/serialdevice.h"
#include "platform/files/files.h"

namespace fs = std::filesystem;
using records::SerialDeviceRecord;

namespace {

class SerialDeviceTest : public ::testing::Test {
 protected:
  // Each test gets its own root and a fresh shared state, so neither file nor buffer carries over
  // from the test before.
  void SetUp() override {
    // mkdtemp writes the chosen name over the Xs, so the template must be a writable array.
    char tmpl[] = "/tmp/dyelab-hadr-XXXXXX";
    root_ = mkdtemp(tmpl);
    files::SetRoot(root_);
    HADRA::Reset();
    file_ = root_ / "c" / "veskexe" / "vbpp" / "HADR.DAT";
  }
  void TearDown() override {
    files::SetRoot({});
    // With an error code, remove_all reports a failed cleanup there instead of throwing.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  void Bytes(size_t n, char fill = ' ') {
    fs::create_directories(file_.parent_path());
    std::ofstream(file_, std::ios::binary) << std::string(n, fill);
  }
  std::string Slurp() {
    std::ifstream f(file_, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), {});
  }
  // Calls the procedure; results land in the members.
  bool Call(int16_t mode, int16_t rec) {
    // The arguments go in as members because the procedure writes back through them; a test reads
    // the count from rec_.
    mode_ = mode;
    rec_ = rec;
    return HADRA::SerialDeviceFile(mode_, rec_, settings_, reply_, search_, offset_, length_, format_, port_);
  }
  // Writes an 80-character text as record n through the buffer.
  void Put(int16_t n, const std::string& text80, int16_t flag = 0) {
    HADRA::G().CurrentSerialDevice.SetText80(text80);
    HADRA::G().CurrentSerialDevice.SetFlag(flag);
    // A failed ASSERT leaves just this helper; the calling test goes on.
    ASSERT_TRUE(Call(2, n));
  }
  fs::path root_, file_;
  // These start values let a test tell a result left alone from one set to 0 or blank.
  int16_t mode_ = 0, rec_ = 0, reply_ = -1, offset_ = -1, length_ = -1, port_ = -1;
  std::string settings_ = "?", search_ = "?", format_ = "?";
};

TEST_F(SerialDeviceTest, MissingFileIsCreatedEmpty) {
  ASSERT_TRUE(Call(0, 77));
  EXPECT_EQ(rec_, 0);
  EXPECT_TRUE(fs::exists(file_));
  EXPECT_EQ(fs::file_size(file_), 0u);
  // Modes 0 and 2 leave the results alone.
  EXPECT_EQ(settings_, "?");
  EXPECT_EQ(port_, -1);
}

// A short trailing record is a torn write, not an entry.
TEST_F(SerialDeviceTest, CountTakesWholeRecordsOnly) {
  // A record is 82 bytes, so 123 bytes are one and a half records and count as 1, and 3444 are 42.
  struct Case {
    size_t bytes;
    int16_t count;
  } cases[] = {{0, 0}, {40, 0}, {41, 0}, {42, 0}, {81, 0}, {82, 1}, {83, 1}, {123, 1}, {205, 2}, {287, 3}, {3444, 42}};
  for (auto& c : cases) {
    Bytes(c.bytes);
    ASSERT_TRUE(Call(0, 0));
    EXPECT_EQ(rec_, c.count) << c.bytes;
  }
}

// Positions 1-23 of a record from its fields, each padded to its width.
std::string Fields(const char* baud, const char* par, const char* data, const char* stop, const char* reply,
                   const char* search, const char* off, const char* len, const char* dec, const char* port) {
  auto pad = [](const char* v, size_t w) {
    std::string s = v;
    s.resize(w, ' ');
    return s;
  };
  return pad(baud, 5) + pad(par, 1) + pad(data, 1) + pad(stop, 1) + pad(reply, 3) + pad(search, 3) +
         pad(off, 3) + pad(len, 3) + pad(dec, 1) + pad(port, 2);
}

TEST_F(SerialDeviceTest, DecodesTheReadingRule) {
  // In the search field 13 and 10 stand for CR and LF, while 130 stays text. Both 1.5 and 2.5
  // round to 2, a field that is no number gives 0, and without stop bits the settings end after
  // the data bits.
  struct Case {
    std::string text;
    const char* settings;
    int16_t reply;
    const char* search;
    int16_t offset, length;
    const char* format;
    int16_t port;
  } cases[] = {
      {Fields("9600", "E", "7", "1", "17", ",", "1", "9", "2", "3"), "9600,E,7,1", 17, ",", 1, 9, "#####0.0#", 3},
      {Fields("9600", "E", "7", "", "34", "+", "1", "7", "0", "1"), "9600,E,7", 34, "+", 1, 7, "######0", 1},
      {Fields("28800", "N", "8", "1", "20", "13", "2", "8", "1", "12"), "28800,N,8,1", 20, "\r", 2, 8,
       "######0.0", 12},
      {Fields("2400", "E", "7", "1", "8", " 10", "-5", "5", "7", "2"), "2400,E,7,1", 8, "\n", -5, 5,
       "###0.0###", 2},
      {Fields("1200", "E", "7", "1", "", " g", "-9", "9", "3", "20"), "1200,E,7,1", 0, "g", -9, 9, "####0.0##", 20},
      {Fields(" 9 6", "E", "7", "1", "1.5", "a b", "2.5", "x", "4", "1x"), "96,E,7,1", 2, "a b", 2, 0,
       "###0.0###", 1},
      {Fields("", "E", "7", "", "", "", "", "", "x", ""), ",E,7", 0, "", 0, 0, "######0", 0},
      {Fields("9600", "E", "7", "1", "", "130", "", "", "4", ""), "9600,E,7,1", 0, "130", 0, 0, "###0.0###", 0},
  };
  for (auto& c : cases) {
    std::string text = c.text;
    text.resize(80, ' ');
    Put(5, text);
    HADRA::Reset();  // the read below must come from the file
    ASSERT_TRUE(Call(1, 5));
    EXPECT_EQ(settings_, c.settings) << c.text;
    EXPECT_EQ(reply_, c.reply) << c.text;
    EXPECT_EQ(search_, c.search) << c.text;
    EXPECT_EQ(offset_, c.offset) << c.text;
    EXPECT_EQ(length_, c.length) << c.text;
    EXPECT_EQ(format_, c.format) << c.text;
    EXPECT_EQ(port_, c.port) << c.text;
  }
}

TEST_F(SerialDeviceTest, RecordIsByteExact) {
  SerialDeviceRecord& r = HADRA::G().CurrentSerialDevice;
  r.SetBaud(9600);
  r.SetParity(" E ");
  r.SetDataBits("7");
  r.SetStopBits("1");
  r.SetReplyLength(" 17");
  r.SetSearchText("13");
  r.SetValueOffset("-5");
  r.SetValueLength("9");
  r.SetDecimals("2");
  r.SetPort("3");
  r.SetName("天平 balance 1");
  r.SetFlag(0);
  ASSERT_TRUE(Call(2, 1));
  // The fields fill positions 1 to 23, trimmed and left-aligned, then come 7 blanks, 40 bytes of
  // name, 10 blanks and two flag bytes: 23 + 7 + 40 + 10 + 2 = 82.
  std::string want = "9600 E7117 13 -5 9  23 ";
  want += std::string(7, ' ');
  std::string name = "\xa4\xd1\xa5\xad balance 1";  // CP950
  want += name + std::string(40 - name.size(), ' ');
  want += std::string(10, ' ');
  want += std::string("\0\0", 2);
  EXPECT_EQ(Slurp(), want);

  // A name longer than its field is cut at 40 bytes without splitting a character.
  r.SetName(std::string(39, 'x') + "色");
  // The last character takes two bytes and would end at byte 41, so it is dropped whole and a
  // blank fills byte 40.
  EXPECT_EQ(r.Raw(SerialDeviceRecord::kName, 40), std::string(39, 'x') + " ");
  r.SetBaud(0);
  EXPECT_EQ(r.Baud(), "     ");
}

TEST_F(SerialDeviceTest, EndSignalInSlot100ExtendsWithZeroRecords) {
  for (int16_t n = 1; n <= 42; ++n) Put(n, "9600 E71");
  ASSERT_EQ(fs::file_size(file_), 42u * 82u);
  // Records 43 to 99 have not been written, so this one write must create those 57 as zero bytes.
  Put(100, "", 1);
  std::string all = Slurp();
  ASSERT_EQ(all.size(), 100u * 82u);
  EXPECT_EQ(all.substr(42 * 82, 57 * 82), std::string(57 * 82, '\0'));
  EXPECT_EQ(all.substr(99 * 82, 80), std::string(80, ' '));
  // The flag is stored low byte first.
  EXPECT_EQ(all.substr(99 * 82 + 80), std::string("\x01\0", 2));
  EXPECT_EQ(all.substr(0, 8), "9600 E71");  // earlier records untouched
  HADRA::Reset();
  ASSERT_TRUE(Call(1, 100));
  EXPECT_EQ(HADRA::G().CurrentSerialDevice.Flag(), 1);
  ASSERT_TRUE(Call(0, 0));
  EXPECT_EQ(rec_, 100);
}

TEST_F(SerialDeviceTest, RecordZeroDecodesTheBufferOnly) {
  Put(1, "9600 E71 17");
  std::string before = Slurp();
  // The buffer now differs from record 1, so the results below show which of the two was decoded.
  HADRA::G().CurrentSerialDevice.SetText80("19200E81 34");
  ASSERT_TRUE(Call(1, 0));
  EXPECT_EQ(settings_, "19200,E,8,1");
  EXPECT_EQ(reply_, 34);
  ASSERT_TRUE(Call(2, 0));  // writes nothing
  EXPECT_EQ(Slurp(), before);
}

TEST_F(SerialDeviceTest, ReadPastTheEndGivesABlankEntry) {
  Put(1, Fields("9600", "E", "7", "1", "17", ",", "1", "9", "2", "3"));
  ASSERT_TRUE(Call(1, 1));
  // Port 3 is checked first, so the later 0 is known to replace a real value.
  EXPECT_EQ(port_, 3);
  ASSERT_TRUE(Call(1, 9));
  EXPECT_EQ(port_, 0);
  EXPECT_EQ(settings_, ", , ");  // parity and data bits as they stand
  EXPECT_EQ(HADRA::G().CurrentSerialDevice.Text80(), std::string(80, ' '));
  EXPECT_EQ(fs::file_size(file_), 82u);  // reading never extends the file
}

TEST_F(SerialDeviceTest, HugeNumbersDoNotFail) {
  // 9e9 reads as nine thousand million and must be held at the int16_t maximum instead of
  // wrapping.
  Put(1, Fields("9600", "E", "7", "1", "9e9", "", "", "", "", ""));
  ASSERT_TRUE(Call(1, 1));
  EXPECT_EQ(reply_, 32767);
}

}  // namespace
