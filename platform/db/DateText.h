// Dates and times as text, for drivers that hand them over as text.
#pragma once

#include <cstdint>
#include <string_view>

namespace orlekin::db {

// The common forms ("2024-02-29", "2024-02-29 12:30:00.5", "2024-02-29T12:30", "12:30:01") as
// a Date (days since 1970-01-01), a Time (microseconds since midnight) or a DateTime
// (microseconds since 1970-01-01); false when the text is none of them. A trailing 'Z' is allowed.
bool ParseDate(std::string_view text, int64_t* days);
bool ParseTime(std::string_view text, int64_t* micros);
bool ParseDateTime(std::string_view text, int64_t* micros);
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day);

}  // namespace orlekin::db
