// The forms of the model's tide answers: the predict answer (highs and lows, crossings of a
// level and the stretches between them, heights at steps, the sky's events) as text, CSV, JSON
// and iCalendar, and the at answer as text, CSV and JSON, written from the records of
// forecast/model_tides.h.
#pragma once

#include <cstddef>
#include <string>

#include "forecast/formats/output.h"
#include "forecast/model_tides.h"

namespace zorval::tides {

constexpr std::size_t kHundredthsLength = 32;  // room for any value's hundredths

// A value to 0.01, "-0.07", "12.09" (never "-0.00"), written at `at` (room for
// kHundredthsLength characters); returns its end. A value of 9e16 and more, or not a number
// (a --level no water reaches), in exponent form: "1.00e+20".
char* writeHundredths(char* at, double value);
std::string hundredths(double value);

// A value rounded to 0.01 (halves away from 0), never -0: the number JSON shows, and the
// height the filters compare.
double rounded(double value);

// The predict answer's record in a format (text, csv, json, ics; a calendar of heights at
// steps is refused). stampUtcSeconds: when the calendar is made. Throws Failure.
std::string tideAnswerText(const ModelStation& station, const ModelPredictQuery& query, const TideAnswer& answer,
                           Format format, long long stampUtcSeconds);
// The predict answer made (tideAnswer) and written in a format. Throws Failure.
std::string modelPrediction(const ModelStation& station, const ModelPredictQuery& query, Format format,
                            long long stampUtcSeconds);

// The at answer's record in a format (text, csv or json), its times in timeMode as the record's
// offsets are. Throws Failure.
std::string tideNowText(const ModelStation& station, const TideNowAnswer& answer, ModelTime timeMode, Format format);
// The at answer: the height at an instant, rising or falling and by how much an hour, the
// previous and next high and low with the minutes to them (text, csv or json). Throws Failure.
std::string modelAt(const ModelStation& station, double time, const std::string& datum, model::Units units,
                    ModelTime timeMode, Format format);

}  // namespace zorval::tides
