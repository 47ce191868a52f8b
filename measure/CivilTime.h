// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dates and times of the proleptic Gregorian calendar, turned into seconds since the Unix epoch
// and back by arithmetic alone (after H. Hinnant's days_from_civil), with no time zone and no
// call to the system: the same on every platform. Used inside this folder.

#include <cstdint>

namespace kx470::measure {

struct CivilTime {
    int year = 1970;
    int month = 1;  // 1 to 12
    int day = 1;    // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

constexpr bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
constexpr int DaysInMonth(int year, int month) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::int64_t DaysOfCivil(int year, int month, int day);
std::int64_t SecondsOfCivil(const CivilTime& time);
CivilTime CivilOfSeconds(std::int64_t unixSeconds);

}  // namespace kx470::measure
