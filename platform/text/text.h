// Text layer: code page 950 <-> UTF-8, fixed-width record fields, the Basic-style
// string and number functions the programs use, and the clock with its date stamps.
// Strings inside the programs are UTF-8; record bytes are CP950.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace text {

// --- code page 950 ---------------------------------------------------------
std::string FromCp950(std::string_view cp950);   // bytes -> UTF-8; undecodable bytes become '?'
std::string ToCp950(std::string_view utf8);      // UTF-8 -> bytes; unmappable characters become '?'
// Cuts CP950 bytes at most `width` bytes long without splitting a double-byte character.
std::string CutCp950(std::string_view cp950, size_t width);

// --- fixed-width fields (pos is 1-based, as in the format tables) ----------
// Field bytes -> UTF-8, trailing blanks kept as the field has them.
std::string GetField(const uint8_t* rec, size_t pos, size_t width);
// UTF-8 -> CP950, cut at width without splitting a double-byte character, padded with blanks.
void PutField(uint8_t* rec, size_t pos, size_t width, std::string_view utf8);
// Little-endian binary fields at 1-based byte `pos` (in the header: record loops read them by
// the thousand).
namespace detail {
template <typename T>
T GetLE(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);  // the hosts we build for are little-endian
  return v;
}
template <typename T>
void PutLE(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}
}  // namespace detail
inline int16_t GetI16(const uint8_t* rec, size_t pos) { return detail::GetLE<int16_t>(rec + pos - 1); }
inline void PutI16(uint8_t* rec, size_t pos, int16_t v) { detail::PutLE(rec + pos - 1, v); }
inline int32_t GetI32(const uint8_t* rec, size_t pos) { return detail::GetLE<int32_t>(rec + pos - 1); }
inline void PutI32(uint8_t* rec, size_t pos, int32_t v) { detail::PutLE(rec + pos - 1, v); }
inline float GetF32(const uint8_t* rec, size_t pos) { return detail::GetLE<float>(rec + pos - 1); }
inline void PutF32(uint8_t* rec, size_t pos, float v) { detail::PutLE(rec + pos - 1, v); }
inline double GetF64(const uint8_t* rec, size_t pos) { return detail::GetLE<double>(rec + pos - 1); }
inline void PutF64(uint8_t* rec, size_t pos, double v) { detail::PutLE(rec + pos - 1, v); }

// --- Basic-style string functions (character-based on UTF-8 text) ----------
size_t Len(std::string_view s);                               // characters
size_t LenB(std::string_view utf8);                           // CP950 bytes
std::string Mid(std::string_view s, size_t start, size_t len = std::string::npos);  // start 1-based
std::string Left(std::string_view s, size_t n);
std::string Right(std::string_view s, size_t n);
std::string Trim(std::string_view s);                          // blanks only
std::string LTrim(std::string_view s);
std::string RTrim(std::string_view s);
std::string UCase(std::string_view s);                         // a-z only
std::string Space(size_t n);
std::string PadRight(std::string_view s, size_t chars);        // Left$(s + Space(n), n)
// Asc of the first character: ASCII code, or lead*256 + trail - 65536 for a double-byte character.
int Asc(std::string_view utf8);
std::string Chr(int code);                                     // inverse of Asc

// True when every byte is below 0x80: such bytes are the same text in the files' code page and
// here, so a field of them can be looked at without converting it.
// Inline, eight bytes at a time: record scans ask it of every short field they look at.
inline bool SingleBytes(const void* bytes, size_t n) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  uint64_t high = 0;
  size_t i = 0;
  for (uint64_t w; i + 8 <= n; i += 8) {
    std::memcpy(&w, p + i, 8);
    high |= w;
  }
  for (; i < n; ++i) high |= p[i];
  return (high & 0x8080808080808080ull) == 0;
}

// --- numbers ---------------------------------------------------------------
double Val(std::string_view s);            // leading decimal number; 0 when there is none
// The sign of Val(s) (-1, 0 or 1), or with `single` of Val(s) held as a Single, read from the
// characters without converting the number (a field with an exponent is converted).
int ValSign(std::string_view s, bool single = false);
int16_t CInt(double v);                    // halves to even; saturates at the type limits
int32_t CLng(double v);                    // halves to even
double Round(double v, int digits = 0);    // halves to even
// Format with a mask such as "0000.00000", "##0.0###", "#0.0#", "###0", "000.00", "##", "0.0":
// 0 is a digit always shown, # a digit shown only when significant; rounded half away from zero.
std::string Format(double v, std::string_view mask);
std::string Str(double v);                 // Basic Str$: leading blank for non-negative numbers
std::string StrSingle(float v);            // Str$ of a Single: 7 significant digits

// --- clock -----------------------------------------------------------------
struct DateTime {
  int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
};
// The clock source; the headless event loop replaces it with its virtual clock.
void SetClock(std::function<DateTime()> source);
void ResetClock();                          // back to the system clock
DateTime Now();
double Timer();                             // seconds since midnight, with milliseconds
// Seconds from `start` to `now`, both read from Timer(); a stretch that crosses midnight
// still counts forwards (a wait is taken to last less than a day).
double ElapsedSince(double start, double now);
inline double ElapsedSince(double start) { return ElapsedSince(start, Timer()); }
std::string StampCompact(const DateTime& t);  // "YYYYMMDDhhmm"
std::string StampSlashed(const DateTime& t);  // "YYYY/MM/DD/HH/MM"
std::string Yymm(const DateTime& t);          // "yymm"
std::string Yyyymm(const DateTime& t);        // "yyyymm"
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// Whole days since 1 Jan 1900 of a calendar date (real calendar), for elapsed-time arithmetic.
long DayNumber(int year, int month, int day);
// Minutes between two stamps on the real calendar (b - a).
long long MinutesBetween(const DateTime& a, const DateTime& b);

}  // namespace text
