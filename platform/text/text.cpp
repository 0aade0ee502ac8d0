// Text layer implementation: CP950 conversion through iconv, record fields, Basic-style
// string and number functions, Format masks and the clock.
#include "platform/text/text.h"

#include <iconv.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>
#include <vector>

namespace text {

namespace {

// One iconv descriptor per direction, opened on first use.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  // Converts `in`; on an undecodable sequence emits '?' and skips `skip(in)` bytes.
  template <typename Skip>
  std::string Run(std::string_view in, Skip skip) {
    std::lock_guard<std::mutex> g(mu_);
    std::string out;
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char buf[1024];
    while (left > 0) {
      char* dst = buf;
      size_t room = sizeof buf;
      size_t r = iconv(cd_, &src, &left, &dst, &room);
      out.append(buf, static_cast<size_t>(dst - buf));
      if (r == static_cast<size_t>(-1)) {
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL (truncated sequence at the end).
        out.push_back('?');
        size_t n = skip(std::string_view(src, left));
        if (n > left) n = left;
        src += n;
        left -= n;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    return out;
  }

 private:
  iconv_t cd_;
  std::mutex mu_;
};

Converter& ToUtf8() {
  static Converter c("UTF-8", "CP950");
  return c;
}
Converter& FromUtf8() {
  static Converter c("CP950", "UTF-8");
  return c;
}

bool IsLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// Length of the UTF-8 sequence starting with b (1 for stray bytes).
size_t Utf8Len(unsigned char b) {
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) return 2;
  if ((b & 0xF0) == 0xE0) return 3;
  if ((b & 0xF8) == 0xF0) return 4;
  return 1;
}

// Byte offset of character index `chars` (0-based) in UTF-8 text, clamped to the size.
size_t CharOffset(std::string_view s, size_t chars) {
  size_t i = 0;
  while (chars > 0 && i < s.size()) {
    i += Utf8Len(static_cast<unsigned char>(s[i]));
    --chars;
  }
  return i < s.size() ? i : s.size();
}

}  // namespace

// --- code page 950 ---------------------------------------------------------

// Text of ASCII bytes only, the same in code page 950 and in UTF-8: most fields of the record
// files (numbers, codes, stamps) need no conversion.
namespace {
bool AsciiOnly(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}
}  // namespace

std::string FromCp950(std::string_view cp950) {
  if (AsciiOnly(cp950)) return std::string(cp950);
  return ToUtf8().Run(cp950, [](std::string_view rest) -> size_t {
    // A lead byte followed by an invalid trail: drop both when the trail is not ASCII.
    if (rest.size() >= 2 && IsLead(static_cast<unsigned char>(rest[0])) &&
        static_cast<unsigned char>(rest[1]) >= 0x40)
      return 2;
    return 1;
  });
}

std::string ToCp950(std::string_view utf8) {
  if (AsciiOnly(utf8)) return std::string(utf8);
  return FromUtf8().Run(utf8, [](std::string_view rest) -> size_t {
    return Utf8Len(static_cast<unsigned char>(rest[0]));
  });
}

std::string CutCp950(std::string_view cp950, size_t width) {
  size_t i = 0;
  while (i < cp950.size()) {
    size_t n = (IsLead(static_cast<unsigned char>(cp950[i])) && i + 1 < cp950.size()) ? 2 : 1;
    if (i + n > width) break;
    i += n;
  }
  return std::string(cp950.substr(0, i));
}

// --- fixed-width fields ----------------------------------------------------

std::string GetField(const uint8_t* rec, size_t pos, size_t width) {
  return FromCp950(std::string_view(reinterpret_cast<const char*>(rec) + pos - 1, width));
}

void PutField(uint8_t* rec, size_t pos, size_t width, std::string_view utf8) {
  std::string b = CutCp950(ToCp950(utf8), width);
  std::memcpy(rec + pos - 1, b.data(), b.size());
  std::memset(rec + pos - 1 + b.size(), ' ', width - b.size());
}

// --- string functions --------------------------------------------------------

size_t Len(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); i += Utf8Len(static_cast<unsigned char>(s[i]))) ++n;
  return n;
}

size_t LenB(std::string_view utf8) { return ToCp950(utf8).size(); }

std::string Mid(std::string_view s, size_t start, size_t len) {
  if (start < 1) start = 1;
  size_t a = CharOffset(s, start - 1);
  size_t b = (len == std::string::npos) ? s.size() : a + CharOffset(s.substr(a), len);
  return std::string(s.substr(a, b - a));
}

std::string Left(std::string_view s, size_t n) { return std::string(s.substr(0, CharOffset(s, n))); }

std::string Right(std::string_view s, size_t n) {
  size_t len = Len(s);
  return n >= len ? std::string(s) : std::string(s.substr(CharOffset(s, len - n)));
}

std::string LTrim(std::string_view s) {
  size_t a = s.find_first_not_of(' ');
  return a == std::string_view::npos ? std::string() : std::string(s.substr(a));
}

std::string RTrim(std::string_view s) {
  size_t b = s.find_last_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(s.substr(0, b + 1));
}

std::string Trim(std::string_view s) { return LTrim(RTrim(s)); }

std::string UCase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

std::string Space(size_t n) { return std::string(n, ' '); }

std::string PadRight(std::string_view s, size_t chars) {
  std::string r(s);
  r += Space(chars);
  return Left(r, chars);
}

int Asc(std::string_view utf8) {
  if (utf8.empty()) return 0;
  std::string b = ToCp950(utf8.substr(0, Utf8Len(static_cast<unsigned char>(utf8[0]))));
  if (b.empty()) return 0;
  auto lead = static_cast<unsigned char>(b[0]);
  if (b.size() >= 2 && IsLead(lead))
    return lead * 256 + static_cast<unsigned char>(b[1]) - 65536;
  return lead;
}

std::string Chr(int code) {
  if (code < 0) code += 65536;
  if (code < 0x80) return std::string(1, static_cast<char>(code));
  if (code < 0x100) return FromCp950(std::string(1, static_cast<char>(code)));
  char b[2] = {static_cast<char>((code >> 8) & 0xFF), static_cast<char>(code & 0xFF)};
  return FromCp950(std::string_view(b, 2));
}

// --- numbers -------------------------------------------------------------------

double Val(std::string_view s) {
  // Blanks, tabs and line feeds are skipped anywhere in the number, as Basic's Val does.
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  size_t i = 0;
  auto skip = [&] {
    while (i < s.size() && blank(s[i])) ++i;
  };
  skip();
  const size_t start = i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  // The digits as one integer and the count of those after the point: a number of at most 15
  // significant digits is that integer over a power of ten, both exact in a double, so one
  // division rounds it exactly as strtod would. Other numbers go to strtod.
  bool digits = false, point = false;
  uint64_t mantissa = 0;
  int significant = 0, decimals = 0;
  for (;; ++i) {
    skip();
    if (i >= s.size()) break;
    char c = s[i];
    if (c >= '0' && c <= '9') {
      digits = true;
      if (mantissa != 0 || c != '0') ++significant;
      mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
      if (point) ++decimals;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return 0;
  // Exponent only when digits follow it.
  std::string ex;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    size_t j = i + 1;
    ex = "e";
    while (j < s.size() && blank(s[j])) ++j;
    if (j < s.size() && (s[j] == '-' || s[j] == '+')) ex.push_back(s[j++]);
    bool exDigits = false;
    for (; j < s.size(); ++j) {
      if (blank(s[j])) continue;
      if (s[j] < '0' || s[j] > '9') break;
      ex.push_back(s[j]);
      exDigits = true;
    }
    if (!exDigits) ex.clear();
  }
  static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (ex.empty() && significant <= 15 && decimals <= 22) {
    const double v = static_cast<double>(mantissa) / kTens[decimals];
    return negative ? -v : v;
  }
  // The text for strtod: the sign, digits and point read, without their blanks.
  std::string num;
  for (size_t k = start; k < i; ++k)
    if (!blank(s[k])) num.push_back(s[k]);
  num += ex;
  return std::strtod(num.c_str(), nullptr);
}

// Val reads blanks anywhere, a sign, digits and one point: its value is 0 unless a digit
// other than 0 comes before the number ends (a Single holds every such field short of an
// exponent too). An exponent is left to Val itself (the value may be too small for its type).
int ValSign(std::string_view s, bool single) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  size_t i = 0;
  const size_t n = s.size();
  // Record fields are mostly spaces: eight at a time first.
  constexpr uint64_t kSpaces = 0x2020202020202020ull;
  for (uint64_t w; i + 8 <= n && (std::memcpy(&w, s.data() + i, 8), w == kSpaces);) i += 8;
  while (i < n && blank(s[i])) ++i;
  bool negative = false;
  if (i < n && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  bool nonzero = false, point = false;
  for (; i < n; ++i) {
    const char c = s[i];
    if (blank(c)) continue;
    if (c >= '0' && c <= '9') nonzero = nonzero || c != '0';
    else if (c == '.' && !point) point = true;
    else break;
  }
  if (i < n && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    const double v = single ? static_cast<double>(static_cast<float>(Val(s))) : Val(s);
    return v > 0 ? 1 : v < 0 ? -1 : 0;
  }
  return !nonzero ? 0 : negative ? -1 : 1;
}

int16_t CInt(double v) {
  if (std::isnan(v)) return 0;
  double r = std::nearbyint(v);
  if (r >= 32767) return 32767;
  if (r <= -32768) return -32768;
  return static_cast<int16_t>(r);
}

int32_t CLng(double v) {
  if (std::isnan(v)) return 0;
  double r = std::nearbyint(v);
  if (r >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (r <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

double Round(double v, int digits) {
  if (digits <= 0) return std::nearbyint(v);
  double scale = std::pow(10.0, digits);
  double x = v * scale;
  if (!std::isfinite(x)) return v;
  return std::nearbyint(x) / scale;
}

namespace {

// Exact decimal digits of |v| rounded half away from zero to `decimals` places:
// returns the integer digits (no leading zeros, "" for zero) and the fraction digits.
void RoundedDigits(double v, int decimals, std::string& intPart, std::string& fracPart) {
  v = std::fabs(v);
  if (!std::isfinite(v)) {  // callers keep those out
    intPart.clear();
    fracPart.assign(static_cast<size_t>(decimals), '0');
    return;
  }
  // Whole numbers, and any number to no places (most counts and codes): the digits of an
  // integer. Below 2^52 the fraction v - trunc(v) is exact, so comparing it with one half
  // rounds the exact binary value half away from zero.
  if (v < 4503599627370496.0) {
    double whole = std::trunc(v);
    if (whole == v || decimals == 0) {
      if (v - whole >= 0.5) whole += 1;
      intPart = whole == 0 ? std::string() : std::to_string(static_cast<long long>(whole));
      fracPart.assign(static_cast<size_t>(decimals), '0');
      return;
    }
  }
  // to_chars rounds the exact binary value to the nearest, which is half away from zero too
  // unless the value lies exactly halfway. With v = m * 2^e, m odd, v * 10^decimals =
  // m * 5^decimals * 2^(e + decimals) has a fraction of exactly one half only when
  // e == -(decimals + 1): such a value has exactly decimals + 1 places, printed whole and
  // rounded up here.
  int ex = 0;
  long long m = static_cast<long long>(std::ldexp(std::frexp(v, &ex), 53));
  int e = ex - 53;
  bool tie = false;
  if (m != 0) {
    while ((m & 1) == 0) {
      m >>= 1;
      ++e;
    }
    tie = e == -(decimals + 1);
  }
  const int places = tie ? decimals + 1 : decimals;
  // Room for the largest double's 309 integer digits, the point and the places.
  char small[400];
  std::string large;
  char* buf = small;
  size_t room = sizeof small;
  if (static_cast<size_t>(places) + 320 > room) {
    large.resize(static_cast<size_t>(places) + 320);
    buf = large.data();
    room = large.size();
  }
  const auto [end, ec] = std::to_chars(buf, buf + room, v, std::chars_format::fixed, places);
  const std::string_view s = ec == std::errc() ? std::string_view(buf, static_cast<size_t>(end - buf)) : "0";
  const size_t dot = s.find('.');
  std::string digits(s.substr(0, dot));
  if (dot != std::string_view::npos) digits += s.substr(dot + 1, static_cast<size_t>(decimals));
  if (tie) {
    int k = static_cast<int>(digits.size()) - 1;
    while (k >= 0 && digits[static_cast<size_t>(k)] == '9') digits[static_cast<size_t>(k--)] = '0';
    if (k < 0)
      digits.insert(digits.begin(), '1');
    else
      ++digits[static_cast<size_t>(k)];
  }
  size_t intLen = digits.size() - static_cast<size_t>(decimals);
  intPart = digits.substr(0, intLen);
  fracPart = digits.substr(intLen);
  size_t nz = intPart.find_first_not_of('0');
  intPart = nz == std::string::npos ? std::string() : intPart.substr(nz);
}

// One section of a mask, split into its pieces.
struct Mask {
  std::string intPart;   // mask characters before the decimal point
  std::string fracPart;  // after it
  bool hasPoint = false;
  bool percent = false;
  bool thousands = false;
};

// Reads the mask; quoted text and backslash escapes become literal markers (\x).
Mask ParseMask(std::string_view m) {
  Mask r;
  std::string* cur = &r.intPart;
  for (size_t i = 0; i < m.size(); ++i) {
    char c = m[i];
    if (c == '"') {
      size_t j = m.find('"', i + 1);
      if (j == std::string_view::npos) j = m.size();
      for (size_t k = i + 1; k < j; ++k) {
        cur->push_back('\\');
        cur->push_back(m[k]);
      }
      i = j;
    } else if (c == '\\' && i + 1 < m.size()) {
      cur->push_back('\\');
      cur->push_back(m[++i]);
    } else if (c == '.' && !r.hasPoint) {
      r.hasPoint = true;
      cur = &r.fracPart;
    } else if (c == ',' && cur == &r.intPart) {
      r.thousands = true;
    } else {
      if (c == '%') r.percent = true;
      cur->push_back(c);
    }
  }
  return r;
}

bool IsDigitHolder(char c) { return c == '0' || c == '#'; }

std::string General(double v, int digits);

std::string FormatSection(double v, const Mask& m, bool withSign) {
  if (m.percent) v *= 100;
  // A value that the per-cent scaling took past the range of a Double.
  if (!std::isfinite(v)) return General(v, 15);
  int decimals = 0;
  for (size_t i = 0; i < m.fracPart.size(); ++i) {
    if (m.fracPart[i] == '\\') {
      ++i;
      continue;
    }
    if (IsDigitHolder(m.fracPart[i])) ++decimals;
  }
  std::string ip, fp;
  RoundedDigits(v, decimals, ip, fp);
  bool zero = ip.empty() && fp.find_first_not_of('0') == std::string::npos;

  // Integer placeholders: the count from the leftmost '0' on is always shown.
  std::vector<char> holders;  // kinds, left to right
  for (size_t i = 0; i < m.intPart.size(); ++i) {
    if (m.intPart[i] == '\\') {
      ++i;
      continue;
    }
    if (IsDigitHolder(m.intPart[i])) holders.push_back(m.intPart[i]);
  }
  size_t minDigits = 0;
  for (size_t i = 0; i < holders.size(); ++i)
    if (holders[i] == '0') {
      minDigits = holders.size() - i;
      break;
    }
  std::string digits = ip;
  if (digits.size() < minDigits) digits.insert(0, minDigits - digits.size(), '0');
  // Each placeholder takes one digit from the right; the first takes all that remain.
  size_t nHolders = holders.size();
  std::vector<std::string> slot(nHolders);
  if (m.thousands) {
    std::string g;
    for (size_t i = 0; i < digits.size(); ++i) {
      if (i > 0 && (digits.size() - i) % 3 == 0) g.push_back(',');
      g.push_back(digits[i]);
    }
    if (nHolders > 0) slot[0] = g;
  } else {
    size_t pos = digits.size();
    for (size_t h = nHolders; h-- > 0 && pos > 0;) {
      size_t take = h == 0 ? pos : 1;
      slot[h] = digits.substr(pos - take, take);
      pos -= take;
    }
  }
  std::string out;
  if (nHolders == 0) out += digits;  // a mask without integer placeholders
  size_t h = 0;
  for (size_t i = 0; i < m.intPart.size(); ++i) {
    char c = m.intPart[i];
    if (c == '\\') {
      out.push_back(m.intPart[++i]);
    } else if (IsDigitHolder(c)) {
      out += slot[h++];
    } else {
      out.push_back(c);
    }
  }
  if (m.hasPoint) {
    // Fraction: '#' places drop trailing zeros.
    std::vector<char> kinds;
    for (size_t i = 0; i < m.fracPart.size(); ++i) {
      if (m.fracPart[i] == '\\') {
        ++i;
        continue;
      }
      if (IsDigitHolder(m.fracPart[i])) kinds.push_back(m.fracPart[i]);
    }
    size_t keep = fp.size();
    while (keep > 0 && kinds[keep - 1] == '#' && fp[keep - 1] == '0') --keep;
    out.push_back('.');
    size_t d = 0;
    for (size_t i = 0; i < m.fracPart.size(); ++i) {
      char c = m.fracPart[i];
      if (c == '\\') {
        out.push_back(m.fracPart[++i]);
      } else if (IsDigitHolder(c)) {
        if (d < keep) out.push_back(fp[d]);
        ++d;
      } else {
        out.push_back(c);
      }
    }
  }
  if (withSign && v < 0 && !zero) out.insert(out.begin(), '-');
  return out;
}

// General number: up to `digits` significant digits, as Basic prints a number.
std::string General(double v, int digits) {
  if (v == 0) return "0";
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-Inf" : "Inf";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*E", digits - 1, v);
  // Decide between fixed and exponent form from the decimal exponent.
  int ex = std::atoi(std::strchr(buf, 'E') + 1);
  std::string r;
  if (ex >= digits || ex < -5) {
    std::string mant(buf, std::strchr(buf, 'E'));
    if (mant.find('.') != std::string::npos) {
      while (mant.back() == '0') mant.pop_back();
      if (mant.back() == '.') mant.pop_back();
    }
    char e[16];
    std::snprintf(e, sizeof e, "E%c%02d", ex < 0 ? '-' : '+', ex < 0 ? -ex : ex);
    r = mant + e;
  } else {
    int dec = digits - 1 - ex;
    if (dec < 0) dec = 0;
    std::snprintf(buf, sizeof buf, "%.*f", dec, v);
    r = buf;
    if (r.find('.') != std::string::npos) {
      while (r.back() == '0') r.pop_back();
      if (r.back() == '.') r.pop_back();
    }
    // Basic writes no zero before the decimal point.
    if (r.rfind("0.", 0) == 0)
      r.erase(0, 1);
    else if (r.rfind("-0.", 0) == 0)
      r.erase(1, 1);
  }
  return r;
}

// A mask of digit placeholders only, with at most one decimal point ("0", "###0", "#0.00000"):
// its digits straight from the rounded value, as FormatSection would place them.
bool PlainMask(std::string_view mask) {
  bool point = false;
  for (char c : mask) {
    if (c == '.') {
      if (point) return false;
      point = true;
    } else if (!IsDigitHolder(c)) {
      return false;
    }
  }
  return true;
}

std::string FormatPlain(double v, std::string_view mask) {
  const size_t dot = mask.find('.');
  const std::string_view ints = mask.substr(0, dot);
  const std::string_view fracs = dot == std::string_view::npos ? std::string_view() : mask.substr(dot + 1);
  std::string ip, fp;
  RoundedDigits(v, static_cast<int>(fracs.size()), ip, fp);
  const bool zero = ip.empty() && fp.find_first_not_of('0') == std::string::npos;
  // The integer digits, padded to the placeholders from the leftmost '0' on.
  const size_t firstZero = ints.find('0');
  const size_t minDigits = firstZero == std::string_view::npos ? 0 : ints.size() - firstZero;
  std::string out;
  out.reserve(1 + std::max(ip.size(), minDigits) + 1 + fp.size());
  if (v < 0 && !zero) out.push_back('-');
  if (ip.size() < minDigits) out.append(minDigits - ip.size(), '0');
  out += ip;
  if (dot != std::string_view::npos) {
    // Fraction: '#' places drop trailing zeros.
    size_t keep = fp.size();
    while (keep > 0 && fracs[keep - 1] == '#' && fp[keep - 1] == '0') --keep;
    out.push_back('.');
    out.append(fp, 0, keep);
  }
  return out;
}

}  // namespace

std::string Format(double v, std::string_view mask) {
  // A Double never holds these in the programs; show them rather than a made-up number.
  if (!std::isfinite(v)) return General(v, 15);
  if (!mask.empty() && PlainMask(mask)) return FormatPlain(v, mask);
  if (mask.empty()) {
    const std::string g = General(v, 15);
    if (g.rfind(".", 0) == 0) return "0" + g;
    if (g.rfind("-.", 0) == 0) return "-0" + g.substr(1);
    return g;
  }
  // Sections: positive;negative;zero.
  std::vector<std::string_view> sec;
  size_t a = 0;
  bool quoted = false;
  for (size_t i = 0; i < mask.size(); ++i) {
    if (mask[i] == '"') quoted = !quoted;
    if (mask[i] == ';' && !quoted) {
      sec.push_back(mask.substr(a, i - a));
      a = i + 1;
    }
  }
  sec.push_back(mask.substr(a));
  if (sec.size() >= 3 && v == 0 && !sec[2].empty()) return FormatSection(0, ParseMask(sec[2]), false);
  if (sec.size() >= 2 && v < 0 && !sec[1].empty()) return FormatSection(-v, ParseMask(sec[1]), false);
  return FormatSection(v, ParseMask(sec[0]), true);
}

std::string Str(double v) {
  std::string g = General(v, 15);
  return v < 0 ? g : " " + g;
}

std::string StrSingle(float v) {
  std::string g = General(static_cast<double>(v), 7);
  return v < 0 ? g : " " + g;
}

// --- clock -------------------------------------------------------------------

namespace {
std::function<DateTime()>& Clock() {
  static std::function<DateTime()> c;
  return c;
}
}  // namespace

void SetClock(std::function<DateTime()> source) { Clock() = std::move(source); }
void ResetClock() { Clock() = nullptr; }

DateTime Now() {
  if (Clock()) return Clock()();
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  DateTime d;
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  d.hour = tm.tm_hour;
  d.minute = tm.tm_min;
  d.second = tm.tm_sec;
  d.millisecond = static_cast<int>(ms);
  return d;
}

double ElapsedSince(double start, double now) {
  double d = now - start;
  if (d < 0) d += 86400.0;
  return d;
}

double Timer() {
  DateTime d = Now();
  return d.hour * 3600.0 + d.minute * 60.0 + d.second + d.millisecond / 1000.0;
}

std::string StampCompact(const DateTime& t) {
  char b[32];
  std::snprintf(b, sizeof b, "%04d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute);
  return b;
}

std::string StampSlashed(const DateTime& t) {
  char b[32];
  std::snprintf(b, sizeof b, "%04d/%02d/%02d/%02d/%02d", t.year, t.month, t.day, t.hour, t.minute);
  return b;
}

std::string Yymm(const DateTime& t) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d%02d", ((t.year % 100) + 100) % 100, t.month);
  return b;
}

std::string Yyyymm(const DateTime& t) {
  char b[16];
  std::snprintf(b, sizeof b, "%04d%02d", t.year, t.month);
  return b;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

long DayNumber(int year, int month, int day) {
  // Days from the civil calendar (proleptic Gregorian), shifted so that 1 Jan 1900 is 0.
  auto civil = [](long y, long m, long d) {
    y -= m <= 2;
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
  };
  return civil(year, month, day) - civil(1900, 1, 1);
}

long long MinutesBetween(const DateTime& a, const DateTime& b) {
  long long days = DayNumber(b.year, b.month, b.day) - DayNumber(a.year, a.month, a.day);
  return days * 1440 + (b.hour * 60 + b.minute) - (a.hour * 60 + a.minute);
}

}  // namespace text
