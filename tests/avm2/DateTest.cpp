// Date on assembled bytecode with a fixed calendar clock: calendar fields in local time
// and UTC, printed forms, field setters that overflow, and the loose text formats of parse.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VmTestUtil.h"

namespace yx::avm2::test {
namespace {

constexpr double kNow = 981152406000.0; // Fri Feb 2 22:20:06 2001 UTC

// Runs `trace(<expr>)` where expr is built by `emit`, with local time = UTC + offsetMinutes.
std::string traceWith(double offsetMinutes, const std::function<void(AbcBuilder&, CodeBuilder&)>& emit) {
    AbcBuilder b;
    CodeBuilder c;
    uint32_t trace = b.publicName("trace");
    c.op(ops::getlocal0).op(ops::pushscope).op(ops::findpropstrict, trace);
    emit(b, c);
    c.op(ops::callpropvoid, trace, 1).op(ops::returnvoid);
    Vm vm;
    vm.clockUtcMs = [] { return kNow; };
    vm.clockOffsetMinutes = [offsetMinutes](double) { return offsetMinutes; };
    auto r = runAbc(AbcBuilder::scriptOnly(b, c, 16), &vm);
    EXPECT_TRUE(r.loaded) << r.error;
    if (!r.trace.empty() && r.trace.back() == '\n') r.trace.pop_back();
    return r.trace;
}

// new Date(args...).method(margs...)
std::string callOnNew(double offset, std::vector<double> args, const std::string& method,
                      std::vector<double> margs = {}) {
    return traceWith(offset, [&](AbcBuilder& b, CodeBuilder& c) {
        uint32_t date = b.publicName("Date");
        c.op(ops::findpropstrict, date);
        for (double a : args) c.op(ops::pushdouble, b.doubleConst(a));
        c.op(ops::constructprop, date, uint32_t(args.size()));
        for (double a : margs) c.op(ops::pushdouble, b.doubleConst(a));
        c.op(ops::callproperty, b.publicName(method), uint32_t(margs.size()));
    });
}

struct PrintCase {
    const char* name;
    double offset;
    std::vector<double> args;
    const char* method;
    const char* expected;
};

class DatePrinting : public ::testing::TestWithParam<PrintCase> {};

TEST_P(DatePrinting, PrintsAsFlashPlayer) {
    const PrintCase& p = GetParam();
    EXPECT_EQ(callOnNew(p.offset, p.args, p.method), p.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DatePrinting,
    ::testing::Values(
        PrintCase{"EpochWestOfUtc", -480, {0}, "toString", "Wed Dec 31 16:00:00 GMT-0800 1969"},
        PrintCase{"EpochUtcForm", -480, {0}, "toUTCString", "Thu Jan 1 00:00:00 1970 UTC"},
        PrintCase{"HalfHourZone", 345, {0}, "toString", "Thu Jan 1 05:45:00 GMT+0545 1970"},
        PrintCase{"DateOnly", -420, {2006, 3, 12, 15, 30, 17}, "toDateString", "Wed Apr 12 2006"},
        PrintCase{"TimeOnly", -420, {2006, 3, 12, 15, 30, 17}, "toTimeString", "15:30:17 GMT-0700"},
        PrintCase{"LocaleAfternoon", -420, {2006, 3, 12, 15, 30, 17}, "toLocaleString", "Wed Apr 12 2006 03:30:17 PM"},
        PrintCase{"LocaleMidnight", 0, {2006, 3, 12, 0, 5}, "toLocaleTimeString", "12:05:00 AM"},
        PrintCase{"NoArgumentsIsNow", 0, {}, "toString", "Fri Feb 2 22:20:06 GMT+0000 2001"},
        PrintCase{"TwoDigitYearIs1900s", 0, {99, 11, 31}, "getFullYear", "1999"},
        PrintCase{"OutOfRangeIsInvalid", 0, {8.64e15 + 1}, "toString", "Invalid Date"},
        PrintCase{"NaNFieldIsInvalid", 0, {2000, NAN}, "getTime", "NaN"},
        PrintCase{"LocalFieldsToUtc", 60, {2000, 0, 1, 0, 30}, "getUTCHours", "23"},
        PrintCase{"UtcDateAcrossMidnight", 60, {2000, 0, 1, 0, 30}, "getUTCDate", "31"},
        PrintCase{"WeekDay", 0, {2000, 1, 29}, "getDay", "2"},
        PrintCase{"TimezoneOffsetSign", -420, {0}, "getTimezoneOffset", "420"},
        PrintCase{"InvalidDateHasNoOffset", -420, {2000, NAN}, "getTimezoneOffset", "NaN"}),
    [](const auto& info) { return std::string(info.param.name); });

struct SetCase {
    const char* name;
    std::vector<double> args;
    const char* setter;
    std::vector<double> setArgs;
    const char* expected; // the new time value
};

class DateSetters : public ::testing::TestWithParam<SetCase> {};

TEST_P(DateSetters, ReturnNewTimeValue) {
    const SetCase& p = GetParam();
    EXPECT_EQ(callOnNew(0, p.args, p.setter, p.setArgs), p.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, DateSetters,
    ::testing::Values(
        // 31 January + one month overflows into March.
        SetCase{"MonthOverflow", {2000, 0, 31}, "setMonth", {1}, "951955200000"},
        SetCase{"HoursWithMinutes", {0}, "setUTCHours", {1, 2, 3, 4}, "3723004"},
        SetCase{"NegativeDate", {2000, 2, 1}, "setDate", {0}, "951782400000"},
        SetCase{"NaNMakesInvalid", {0}, "setSeconds", {NAN}, "NaN"},
        SetCase{"YearRevivesInvalid", {NAN}, "setFullYear", {2001}, "978307200000"},
        SetCase{"OnlyYearRevives", {NAN}, "setMonth", {1}, "NaN"},
        SetCase{"TimeIsClipped", {0}, "setTime", {8.64e15 + 1}, "NaN"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ParseCase {
    const char* name;
    const char* text;
    const char* expected; // Date.parse result, local time at UTC-7 unless the text names a zone
};

class DateParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(DateParse, ReadsFlashPlayerFormats) {
    const ParseCase& p = GetParam();
    std::string out = traceWith(-420, [&](AbcBuilder& b, CodeBuilder& c) {
        c.op(ops::getlex, b.publicName("Date"));
        c.op(ops::pushstring, b.string(p.text));
        c.op(ops::callproperty, b.publicName("parse"), 1);
    });
    EXPECT_EQ(out, p.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DateParse,
    ::testing::Values(
        ParseCase{"ToStringForm", "Wed Apr 12 15:30:17 GMT-0700 2006", "1144881017000"},
        ParseCase{"ZoneAfterYear", "Wed Apr 12 15:30:17 2006 GMT+0700", "1144830617000"},
        ParseCase{"LocalWhenNoZone", "Apr 12 2006 15:30:17", "1144881017000"},
        ParseCase{"MonthSlashes", "Apr/03/1988 15:30:17", "576109817000"},
        ParseCase{"NumericSlashes", "04/03/1988 15:30:17", "576109817000"},
        ParseCase{"TimeFirst", "15:30:17    Apr/03/1988   ", "576109817000"},
        ParseCase{"YearFirst", "1999 Mon Sun Sat Apr 30", "925455600000"},
        ParseCase{"TwoDigitYear", "Sat Apr 30 77", "231231600000"},
        ParseCase{"LaterMonthWins", "Sat Jan Oct 30 77", "247042800000"},
        ParseCase{"PmHour", "Apr 12 2006 3:30:17 PM", "1144881017000"},
        ParseCase{"UtcForm", "Thu Jan 1 00:00:00 1970 UTC", "0"},
        ParseCase{"NoYear", "Wed Apr 12 15:30:17 GMT-0700", "NaN"},
        ParseCase{"NoMonth", "Wed 12 15:30:17 GMT-0700 2006", "NaN"},
        ParseCase{"DayTooLargeThenYearTwice", "Sat Jan 70 77", "NaN"},
        ParseCase{"UnknownWord", "Sat Jan 30 random 77", "NaN"},
        ParseCase{"DateTwice", "Sat Jan 30 77 Apr/03/1988", "NaN"},
        ParseCase{"ZoneTwice", "Sat Jan 30 77 GMT-0700 GMT-0800", "NaN"},
        ParseCase{"Empty", "", "NaN"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DateClass, ConstructedFromStringParsesIt) {
    std::string out = traceWith(0, [](AbcBuilder& b, CodeBuilder& c) {
        uint32_t date = b.publicName("Date");
        c.op(ops::findpropstrict, date).op(ops::pushstring, b.string("Thu Jan 1 00:00:01 GMT+0000 1970"));
        c.op(ops::constructprop, date, 1).op(ops::callproperty, b.publicName("getTime"), 0);
    });
    EXPECT_EQ(out, "1000");
}

TEST(DateClass, CalledAsFunctionPrintsNowIgnoringArguments) {
    std::string out = traceWith(0, [](AbcBuilder& b, CodeBuilder& c) {
        uint32_t date = b.publicName("Date");
        c.op(ops::findpropstrict, date).op(ops::pushdouble, b.doubleConst(0));
        c.op(ops::callproperty, date, 1);
    });
    EXPECT_EQ(out, "Fri Feb 2 22:20:06 GMT+0000 2001");
}

TEST(DateClass, UtcBuildsFromFieldsWithoutZone) {
    std::string out = traceWith(345, [](AbcBuilder& b, CodeBuilder& c) {
        c.op(ops::getlex, b.publicName("Date"));
        for (double a : {2000.0, 0.0, 1.0, 12.0}) c.op(ops::pushdouble, b.doubleConst(a));
        c.op(ops::callproperty, b.publicName("UTC"), 4);
    });
    EXPECT_EQ(out, "946728000000");
}

TEST(DateClass, MethodOnOtherObjectIsTypeError) {
    std::string out = traceWith(0, [](AbcBuilder& b, CodeBuilder& c) {
        // Date.prototype.getTime.call({}) -> uncaught TypeError is printed
        c.op(ops::getlex, b.publicName("Date")).op(ops::getproperty, b.publicName("prototype"));
        c.op(ops::getproperty, b.publicName("getTime"));
        c.op(ops::newobject, 0u).op(ops::callproperty, b.publicName("call"), 1);
    });
    EXPECT_NE(out.find("TypeError: Error #1034"), std::string::npos) << out;
}

} // namespace
} // namespace yx::avm2::test
