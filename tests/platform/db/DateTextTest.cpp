#include "platform/db/DateText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

namespace orlekin::db {
namespace {

constexpr int64_t kDay = 86'400'000'000;
constexpr int64_t kHour = 3'600'000'000;

// Days since 1970-01-01 of a few days, worked out apart from the parser.
constexpr int64_t k20240229 = 19782;
constexpr int64_t k0044BC0315 = -735160;  // year -43
constexpr int64_t k10000_0304 = 2932960;

struct Case {
  const char* text;
  std::optional<int64_t> value;  // nullopt: refused
};

void ExpectParses(bool (*parse)(std::string_view, int64_t*), const char* what,
                  std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    int64_t v = 12345;
    const bool read = parse(c.text, &v);
    EXPECT_EQ(read, c.value.has_value()) << what << " '" << c.text << "'";
    if (read && c.value) {
      EXPECT_EQ(v, *c.value) << what << " '" << c.text << "'";
    }
  }
}

TEST(DateText, Dates) {
  ExpectParses(ParseDate, "date",
               {
                   {"2024-02-29", k20240229},
                   {"2024-02-29 23:59:59.5", k20240229},
                   {"2024-02-29T12:30", k20240229},
                   {"2024-02-29 12:30:00+01", k20240229},
                   {"1970-01-01", 0},
                   {"2000-02-29", 11016},
                   {"0044-03-15 BC", k0044BC0315},
                   {"-0043-03-15", k0044BC0315},
                   {"0001-01-01 BC", -719528},  // year 0
                   {"0000-01-01", -719528},
                   {"10000-03-04", k10000_0304},
                   {"5874897-12-31", 2145042905},  // PostgreSQL's last date
                   {"4713-01-01 BC", -2440550},
                   // Days the month does not have.
                   {"2024-02-30", std::nullopt},
                   {"2023-02-29", std::nullopt},
                   {"1900-02-29", std::nullopt},
                   {"2024-04-31", std::nullopt},
                   {"2024-00-10", std::nullopt},
                   {"2024-02-00", std::nullopt},
                   {"2024-13-01", std::nullopt},
                   {"0000-00-00", std::nullopt},
                   // Beyond 32-bit days, and forms that are no date.
                   {"5881611-01-01", std::nullopt},
                   {"99999999-01-01", std::nullopt},
                   {"0000-01-01 BC", std::nullopt},
                   {"-0044-03-15 BC", std::nullopt},
                   {"infinity", std::nullopt},
                   {"-infinity", std::nullopt},
                   {"224-02-29", std::nullopt},
                   {"2024-2-29", std::nullopt},
                   // A byte next to the digits in a digit's place.
                   {"2:24-01-01", std::nullopt},
                   {"2024-1/-01", std::nullopt},
                   {"2024-01-0:", std::nullopt},
                   {"2024/01/01", std::nullopt},
                   {"2024-02-29x", std::nullopt},
                   {"2024-02-29 ", std::nullopt},
                   {"2024-02-29 24:00:00", std::nullopt},
                   {"", std::nullopt},
               });
}

// The common form read inline agrees with ParseDate on every day it names and refuses every day a
// month does not have: over four centuries (1900 not a leap year, 2000 one) each day it reads is
// the day after the one before, and every year has its 365 or 366 days.
TEST(DateText, PlainDatesAreEveryDayInTurn) {
  int64_t last = -1;
  for (int year = 1800; year < 2200; ++year) {
    int days = 0;
    for (int month = 0; month <= 13; ++month)
      for (int day = 0; day <= 32; ++day) {
        char text[16];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
        int64_t plain = 0, general = 0;
        const bool read = ParsePlainDate(text, &plain);
        ASSERT_EQ(read, ParseDate(text, &general)) << text;
        if (!read) continue;
        ASSERT_EQ(plain, general) << text;
        if (last != -1) {
          ASSERT_EQ(plain, last + 1) << text;
        }
        last = plain;
        ++days;
      }
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    EXPECT_EQ(days, leap ? 366 : 365) << year;
  }
  // Only the ten bytes of the form, each in its place.
  for (const char* other : {"2024-02-29 ", "2024-02-29T00:00", "224-02-29", "2024-2-29", "2:24-01-01",
                            "2024-1/-01", "2024-01-0:", "2024/01/01", "-2024-01-01", "20240-01-01"}) {
    int64_t v;
    EXPECT_FALSE(ParsePlainDate(other, &v)) << other;
  }
}

TEST(DateText, DateTimes) {
  ExpectParses(ParseDateTime, "date-time",
               {
                   {"2024-02-29 23:59:59.5", k20240229 * kDay + 86'399'500'000},
                   {"2024-02-29T23:59:59.1234567", k20240229 * kDay + 86'399'123'456},
                   {"2024-02-29", k20240229 * kDay},
                   {"2024-02-29 22:59:59.5+01:00", k20240229 * kDay + 82'799'500'000},
                   {"0044-03-15 12:00:00 BC", k0044BC0315 * kDay + 12 * kHour},
                   {"0044-03-15 12:00:00+00:53:28 BC", k0044BC0315 * kDay + 12 * kHour},
                   {"1969-12-31 23:59:59.999999", -1},
                   {"294246-12-31 23:59:59", 9'223'371'244'799'000'000},
                   // Past what 64-bit microseconds hold, and no date-times.
                   {"294248-01-01 00:00:00", std::nullopt},
                   {"2024-02-30 00:00:00", std::nullopt},
                   {"2024-02-29 12:60:00", std::nullopt},
                   {"2024-02-29 12:30:61", std::nullopt},
                   {"2024-02-29 12:30:00.", std::nullopt},
                   {"2024-02-29 12:30:00 +01", std::nullopt},
               });
}

TEST(DateText, TimesOfDayAndSpans) {
  ExpectParses(ParseTime, "time",
               {
                   {"12:30:01.25", 45'001'250'000},
                   {"12:30", 45'000'000'000},
                   {"9:05:00", 32'700'000'000},
                   {"24:00:00", kDay},
                   {"838:59:59", 838 * kHour + 3'599'000'000},
                   {"-838:59:59.999999", -(838 * kHour + 3'599'999'999)},
                   {"-00:00:01.5", -1'500'000},
                   {"12:30:01+02", 45'001'000'000},
                   {"2024-02-29 12:30:01", 45'001'000'000},
                   {"1000:00:00", std::nullopt},
                   {"12:61:00", std::nullopt},
                   {"12:30:01 ", std::nullopt},
                   {"-", std::nullopt},
                   {"", std::nullopt},
               });
}

TEST(DateText, ZeroDatesAreOnlyTheAllZeroForms) {
  for (const char* zero : {"0000-00-00", "0000-00-00 00:00:00", "0000-00-00 00:00:00.000000"})
    EXPECT_TRUE(IsZeroDate(zero)) << zero;
  for (const char* other : {"0000-00-01", "2024-00-10", "0000-00-00 00:00:01",
                            "0000-00-00 00:00:00.", "0000-00-00 ", "0000-00-00T00:00:00", ""})
    EXPECT_FALSE(IsZeroDate(other)) << other;
}

}  // namespace
}  // namespace orlekin::db
