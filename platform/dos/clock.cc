// Date and time: 2Ah-2Dh over a clock source (the Linux clock unless a hook
// gives another) plus the offset a program set, kept for the whole run;
// DOS date and time words of files. The offset is civil-time arithmetic,
// so no time zone or summer time shifts it.
#include <ctime>

#include "platform/dos/dos.h"

namespace vxr::dos {

namespace {

bool leap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned days_in_month(unsigned y, unsigned m) {
  static constexpr uint8_t DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : DAYS[m - 1];
}

// Hundredths of a second since 1970, with the fields read as if they were UTC; the weekday is
// ignored. Midnight on 1 January 1980 gives 31,553,280,000.
int64_t civil_cs(const DosDateTime& t) {
  std::tm tm{};
  tm.tm_year = t.date.year - 1900;
  tm.tm_mon = t.date.month - 1;
  tm.tm_mday = t.date.day;
  tm.tm_hour = t.time.hour;
  tm.tm_min = t.time.minute;
  tm.tm_sec = t.time.second;
  return int64_t(timegm(&tm)) * 100 + t.time.hundredths;
}

// The inverse of civil_cs, with the weekday worked out afresh. It needs a count of zero or more,
// as a negative remainder would not fit the hundredths.
DosDateTime from_civil_cs(int64_t cs) {
  std::time_t s = std::time_t(cs / 100);
  std::tm tm{};
  gmtime_r(&s, &tm);
  DosDateTime t;
  t.date.year = uint16_t(tm.tm_year + 1900);
  t.date.month = uint8_t(tm.tm_mon + 1);
  t.date.day = uint8_t(tm.tm_mday);
  t.date.weekday = uint8_t(tm.tm_wday);
  t.time.hour = uint8_t(tm.tm_hour);
  t.time.minute = uint8_t(tm.tm_min);
  t.time.second = uint8_t(tm.tm_sec);
  t.time.hundredths = uint8_t(cs % 100);
  return t;
}

DosDateTime linux_local_now() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  DosDateTime t;
  t.date = {uint16_t(tm.tm_year + 1900), uint8_t(tm.tm_mon + 1), uint8_t(tm.tm_mday), uint8_t(tm.tm_wday)};
  t.time = {uint8_t(tm.tm_hour), uint8_t(tm.tm_min), uint8_t(tm.tm_sec), uint8_t(ts.tv_nsec / 10'000'000)};
  return t;
}

}  // namespace

DosDateTime date_time_after(const DosDate& base, uint64_t days, uint32_t ticks_of_day) {
  DosDateTime t;
  t.date = base;
  int64_t cs = civil_cs(t) + int64_t(days) * 8'640'000;
  // DOS counts time from the tick count: 1193182 / 65536 ticks a second.
  cs += int64_t(uint64_t(ticks_of_day) * 65536 * 100 / 1193182);
  return from_civil_cs(cs);
}

// Adding the offset to the whole count lets a change of time carry over into the date.
DosDateTime Dos::now_local() {
  DosDateTime base = hooks_.clock ? hooks_.clock() : linux_local_now();
  return from_civil_cs(civil_cs(base) + table_.header().clock_offset_cs);
}

DosDate Dos::get_date() { return now_local().date; }
DosTime Dos::get_time() { return now_local().time; }

bool Dos::set_date(const DosDate& d) {
  // The month is tested before days_in_month uses it as an index.
  if (d.year < 1980 || d.year > 2099 || d.month < 1 || d.month > 12 || d.day < 1 ||
      d.day > days_in_month(d.year, d.month))
    return false;
  DosDateTime now = now_local();
  DosDateTime want = now;
  want.date = d;
  // Added to the old offset, not stored over it, because now already includes that. One day
  // forward adds 8,640,000.
  table_.header().clock_offset_cs += civil_cs(want) - civil_cs(now);
  return true;
}

// The date stays as it is: setting 23:00 at 01:00 moves the clock 22 hours forward, never 2 back.
bool Dos::set_time(const DosTime& t) {
  if (t.hour > 23 || t.minute > 59 || t.second > 59 || t.hundredths > 99) return false;
  DosDateTime now = now_local();
  DosDateTime want = now;
  want.time = t;
  table_.header().clock_offset_cs += civil_cs(want) - civil_cs(now);
  return true;
}

// The year has seven bits counted from 1980, so times outside 1980 to 2107 are held at the first
// or last value that fits. Seconds are stored halved: 45 becomes 22 and reads back as 44.
FileTime file_time_from_unix(int64_t seconds) {
  std::time_t s = std::time_t(seconds);
  std::tm tm{};
  localtime_r(&s, &tm);
  int year = tm.tm_year + 1900;
  if (year < 1980) return {0, uint16_t(1 << 5 | 1)};
  if (year > 2107) return {uint16_t(23 << 11 | 59 << 5 | 29), uint16_t(127 << 9 | 12 << 5 | 31)};
  FileTime t;
  t.time = uint16_t(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
  t.date = uint16_t((year - 1980) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
  return t;
}

int64_t unix_from_file_time(FileTime t) {
  std::tm tm{};
  tm.tm_year = (t.date >> 9) + 80;
  tm.tm_mon = ((t.date >> 5) & 15) - 1;
  tm.tm_mday = t.date & 31;
  tm.tm_hour = t.time >> 11;
  tm.tm_min = (t.time >> 5) & 63;
  tm.tm_sec = (t.time & 31) * 2;
  // Lets mktime decide whether summer time applied on that date.
  tm.tm_isdst = -1;
  return int64_t(std::mktime(&tm));
}

}  // namespace vxr::dos
