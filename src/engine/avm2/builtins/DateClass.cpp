// Date: a time value in ms since 1970 UTC; local time through the Vm's calendar clock;
// calendar arithmetic as ECMAScript defines it; Flash Player's printed forms and the
// loose text formats its Date.parse accepts.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

#include "engine/avm2/builtins/Builtins.h"

namespace yx::avm2 {

namespace {

constexpr double kMsPerDay = 86400000.0;

class DateObject final : public Object {
public:
    using Object::Object;
    double time = NAN;
    const char* nativeKind() const override { return "Date"; }
};

// ---- calendar arithmetic ---------------------------------------------------------------

double day(double t) { return std::floor(t / kMsPerDay); }
double timeWithinDay(double t) {
    double r = std::fmod(t, kMsPerDay);
    return r < 0 ? r + kMsPerDay : r;
}
double daysInYear(double y) {
    if (std::fmod(y, 4) != 0) return 365;
    if (std::fmod(y, 100) != 0) return 366;
    if (std::fmod(y, 400) != 0) return 365;
    return 366;
}
double dayFromYear(double y) {
    return 365 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100) +
           std::floor((y - 1601) / 400);
}
double timeFromYear(double y) { return kMsPerDay * dayFromYear(y); }
double yearFromTime(double t) {
    double y = std::floor(t / (kMsPerDay * 365.2425)) + 1970;
    while (timeFromYear(y) > t) --y;
    while (timeFromYear(y + 1) <= t) ++y;
    return y;
}
const int kCumDays[2][13] = {{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
                             {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};
int leapOf(double t) { return daysInYear(yearFromTime(t)) == 366 ? 1 : 0; }
double dayWithinYear(double t) { return day(t) - dayFromYear(yearFromTime(t)); }
double monthFromTime(double t) {
    int leap = leapOf(t);
    double d = dayWithinYear(t);
    for (int m = 0; m < 12; ++m)
        if (d < kCumDays[leap][m + 1]) return m;
    return 11;
}
double dateFromTime(double t) {
    return dayWithinYear(t) - kCumDays[leapOf(t)][int(monthFromTime(t))] + 1;
}
double weekDay(double t) {
    double r = std::fmod(day(t) + 4, 7);
    return r < 0 ? r + 7 : r;
}
double hourFromTime(double t) { return std::floor(timeWithinDay(t) / 3600000.0); }
double minFromTime(double t) { return std::fmod(std::floor(timeWithinDay(t) / 60000.0), 60); }
double secFromTime(double t) { return std::fmod(std::floor(timeWithinDay(t) / 1000.0), 60); }
double msFromTime(double t) { return std::fmod(timeWithinDay(t), 1000); }

double makeTime(double h, double m, double s, double ms) {
    if (!std::isfinite(h) || !std::isfinite(m) || !std::isfinite(s) || !std::isfinite(ms)) return NAN;
    return std::trunc(h) * 3600000.0 + std::trunc(m) * 60000.0 + std::trunc(s) * 1000.0 + std::trunc(ms);
}
double makeDay(double year, double month, double date) {
    if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(date)) return NAN;
    year = std::trunc(year);
    month = std::trunc(month);
    date = std::trunc(date);
    double ym = year + std::floor(month / 12);
    double mn = std::fmod(month, 12);
    if (mn < 0) mn += 12;
    if (std::fabs(ym) > 400000) return NAN;
    return day(timeFromYear(ym)) + kCumDays[daysInYear(ym) == 366 ? 1 : 0][int(mn)] + date - 1;
}
double makeDate(double dayv, double time) {
    if (!std::isfinite(dayv) || !std::isfinite(time)) return NAN;
    return dayv * kMsPerDay + time;
}
double timeClip(double t) {
    if (!std::isfinite(t) || std::fabs(t) > 8.64e15) return NAN;
    return std::trunc(t) + 0.0;
}

// ---- the clock -------------------------------------------------------------------------

double nowMs(Vm& vm) {
    double t = vm.clockUtcMs ? vm.clockUtcMs() : NAN;
    if (std::isnan(t)) {
        using namespace std::chrono;
        t = double(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
    }
    return t;
}

double offsetMinutes(Vm& vm, double utc) {
    double off = vm.clockOffsetMinutes ? vm.clockOffsetMinutes(utc) : NAN;
    if (!std::isnan(off)) return off;
    if (!std::isfinite(utc)) return 0;
    std::time_t tt = std::time_t(std::floor(utc / 1000.0));
    std::tm tm{};
    if (!localtime_r(&tt, &tm)) return 0;
    return double(tm.tm_gmtoff) / 60.0;
}
double localTime(Vm& vm, double utc) { return utc + offsetMinutes(vm, utc) * 60000.0; }
double utcFromLocal(Vm& vm, double local) {
    if (!std::isfinite(local)) return NAN;
    double guess = local - offsetMinutes(vm, local) * 60000.0;
    return local - offsetMinutes(vm, guess) * 60000.0;
}

// ---- printed forms ---------------------------------------------------------------------

const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

enum class Form { Full, DateOnly, TimeOnly, Locale, LocaleDate, LocaleTime, Utc };

std::string format(Vm& vm, double t, Form form) {
    if (std::isnan(t)) return "Invalid Date";
    double off = form == Form::Utc ? 0 : offsetMinutes(vm, t);
    double lt = t + off * 60000.0;
    int offAbs = int(std::fabs(off));
    char zone[16];
    std::snprintf(zone, sizeof zone, "GMT%c%02d%02d", off < 0 ? '-' : '+', offAbs / 60, offAbs % 60);
    const char* wd = kDays[int(weekDay(lt))];
    const char* mo = kMonths[int(monthFromTime(lt))];
    int d = int(dateFromTime(lt)), h = int(hourFromTime(lt)), mi = int(minFromTime(lt)),
        s = int(secFromTime(lt));
    double y = yearFromTime(lt);
    int h12 = h % 12 == 0 ? 12 : h % 12;
    const char* ampm = h < 12 ? "AM" : "PM";
    char buf[160];
    switch (form) {
    case Form::Full:
        std::snprintf(buf, sizeof buf, "%s %s %d %02d:%02d:%02d %s %.0f", wd, mo, d, h, mi, s, zone, y);
        break;
    case Form::DateOnly:
    case Form::LocaleDate:
        std::snprintf(buf, sizeof buf, "%s %s %d %.0f", wd, mo, d, y);
        break;
    case Form::TimeOnly:
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d %s", h, mi, s, zone);
        break;
    case Form::Locale:
        std::snprintf(buf, sizeof buf, "%s %s %d %.0f %02d:%02d:%02d %s", wd, mo, d, y, h12, mi, s, ampm);
        break;
    case Form::LocaleTime:
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d %s", h12, mi, s, ampm);
        break;
    case Form::Utc:
        std::snprintf(buf, sizeof buf, "%s %s %d %02d:%02d:%02d %.0f UTC", wd, mo, d, h, mi, s, y);
        break;
    }
    return buf;
}

// ---- parsing ---------------------------------------------------------------------------

bool isAlpha(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char16_t c) { return c >= '0' && c <= '9'; }

// The loose formats Flash Player reads: words for months and week days (week days are
// skipped), h:m[:s] times, m/d/y or Mon/d/y dates, "GMT"/"UTC" with a +hhmm offset, AM/PM,
// and bare numbers taken as the day (up to 31) or the year. A field given twice, a
// missing year, month or day, or any other word makes the text unreadable (NaN).
double parseDate(Vm& vm, const std::u16string& s) {
    double year = NAN, month = NAN, dayv = NAN, hour = NAN, minute = 0, second = 0;
    double zone = NAN;
    int ampm = 0; // 1 AM, 2 PM
    size_t i = 0, n = s.size();
    auto number = [&](double& out) {
        size_t start = i;
        double v = 0;
        while (i < n && isDigit(s[i])) v = v * 10 + (s[i++] - '0');
        out = v;
        return i - start;
    };
    // "/d/y" after a month: the day and the year.
    auto slashDayYear = [&]() {
        if (!std::isnan(dayv) || !std::isnan(year)) return false;
        ++i;
        if (i >= n || !isDigit(s[i]) || !number(dayv)) return false;
        if (i >= n || s[i] != '/') return false;
        ++i;
        if (i >= n || !isDigit(s[i])) return false;
        number(year);
        return true;
    };
    while (i < n) {
        char16_t c = s[i];
        if (c == ' ' || c == '\t' || c == ',' || c == '\n' || c == '\r') {
            ++i;
        } else if (isAlpha(c)) {
            std::string w;
            while (i < n && isAlpha(s[i])) w += char(std::tolower(char(s[i++])));
            if (w == "am" || w == "pm") {
                if (ampm || std::isnan(hour) || hour > 12) return NAN;
                ampm = w == "am" ? 1 : 2;
            } else if (w == "gmt" || w == "utc" || w == "ut" || w == "z") {
                if (!std::isnan(zone)) return NAN;
                zone = 0;
                if (i < n && (s[i] == '+' || s[i] == '-')) {
                    int sign = s[i] == '-' ? -1 : 1;
                    ++i;
                    double v;
                    size_t digits = number(v);
                    if (!digits) return NAN;
                    if (i < n && s[i] == ':') { // +hh:mm
                        ++i;
                        double m;
                        if (!number(m)) return NAN;
                        v = v * 100 + m;
                    } else if (digits <= 2) {
                        v *= 100;
                    }
                    zone = sign * (std::floor(v / 100) * 60 + std::fmod(v, 100));
                }
            } else {
                bool known = false;
                if (w.size() >= 3) {
                    for (int m = 0; m < 12 && !known; ++m) {
                        std::string name = kMonths[m];
                        name[0] = char(std::tolower(name[0]));
                        if (w.compare(0, 3, name) == 0) {
                            month = m;
                            known = true;
                        }
                    }
                    for (int d = 0; d < 7 && !known; ++d) {
                        std::string name = kDays[d];
                        name[0] = char(std::tolower(name[0]));
                        if (w.compare(0, 3, name) == 0) known = true;
                    }
                }
                if (!known) return NAN;
                if (i < n && s[i] == '/' && !std::isnan(month) && !slashDayYear()) return NAN;
            }
        } else if (isDigit(c)) {
            double v;
            size_t digits = number(v);
            if (i < n && s[i] == ':') {
                if (!std::isnan(hour)) return NAN;
                hour = v;
                ++i;
                if (i >= n || !isDigit(s[i])) return NAN;
                number(minute);
                if (i < n && s[i] == ':') {
                    ++i;
                    if (i >= n || !isDigit(s[i])) return NAN;
                    number(second);
                }
            } else if (i < n && s[i] == '/') {
                if (!std::isnan(month)) return NAN;
                month = v - 1;
                if (!slashDayYear()) return NAN;
            } else if (digits <= 2 && v <= 31 && std::isnan(dayv)) {
                dayv = v;
            } else if (std::isnan(year)) {
                year = v;
            } else {
                return NAN;
            }
        } else if ((c == '+' || c == '-') && !std::isnan(hour) && std::isnan(zone)) {
            // An offset written without "GMT" after the time.
            int sign = c == '-' ? -1 : 1;
            ++i;
            double v;
            if (!number(v)) return NAN;
            zone = sign * (std::floor(v / 100) * 60 + std::fmod(v, 100));
        } else {
            return NAN;
        }
    }
    if (std::isnan(year) || std::isnan(month) || std::isnan(dayv)) return NAN;
    if (year < 100) year += 1900;
    if (std::isnan(hour)) hour = 0;
    if (ampm == 2 && hour < 12) hour += 12;
    if (ampm == 1 && hour == 12) hour = 0;
    double local = makeDate(makeDay(year, month, dayv), makeTime(hour, minute, second, 0));
    if (!std::isnan(zone)) return timeClip(local - zone * 60000.0);
    return timeClip(utcFromLocal(vm, local));
}

// ---- the class -------------------------------------------------------------------------

DateObject* self(Vm& vm, const Value& v) {
    auto* d = v.isObject() ? dynamic_cast<DateObject*>(v.asObject()) : nullptr;
    if (!d) vm.throwTypeError(1034, {vm.describeForError(v), "Date"});
    return d;
}

double num(Vm& vm, std::span<const Value> a, size_t i, double dflt) {
    return i < a.size() ? vm.toNumber(a[i]) : dflt;
}

// Years 0 to 99 given as calendar fields mean 1900 to 1999.
double fullYear(double y) {
    if (std::isfinite(y) && std::trunc(y) >= 0 && std::trunc(y) <= 99) return 1900 + std::trunc(y);
    return y;
}

double fromFields(std::span<const Value> a, Vm& vm) {
    double d = makeDay(fullYear(num(vm, a, 0, NAN)), num(vm, a, 1, 0), num(vm, a, 2, 1));
    return makeDate(d, makeTime(num(vm, a, 3, 0), num(vm, a, 4, 0), num(vm, a, 5, 0), num(vm, a, 6, 0)));
}

Object* allocDate(Vm& vm, ClassObject* cls) { return vm.heap.make<DateObject>(cls->instanceTraits, cls->prototype); }

Value dateCtor(Vm& vm, Value selfV, std::span<const Value> a) {
    DateObject* d = self(vm, selfV);
    if (a.empty()) {
        d->time = timeClip(nowMs(vm));
    } else if (a.size() == 1) {
        Value p = vm.toPrimitive(a[0], false);
        d->time = p.isString() ? parseDate(vm, p.asString()->text) : timeClip(vm.toNumber(p));
    } else {
        d->time = timeClip(utcFromLocal(vm, fromFields(a, vm)));
    }
    return Value();
}

// Date(...) called as a function ignores its arguments and prints the current time.
Value dateCall(Vm& vm, Value, std::span<const Value>) {
    return vm.strValue(format(vm, timeClip(nowMs(vm)), Form::Full));
}

enum Field { FullYear, Month, DateF, Day, Hours, Minutes, Seconds, Ms };

template <int F, bool Utc> Value getField(Vm& vm, Value s, std::span<const Value>) {
    double t = self(vm, s)->time;
    if (std::isnan(t)) return Value::number(NAN);
    double lt = Utc ? t : localTime(vm, t);
    double r = 0;
    switch (F) {
    case FullYear: r = yearFromTime(lt); break;
    case Month: r = monthFromTime(lt); break;
    case DateF: r = dateFromTime(lt); break;
    case Day: r = weekDay(lt); break;
    case Hours: r = hourFromTime(lt); break;
    case Minutes: r = minFromTime(lt); break;
    case Seconds: r = secFromTime(lt); break;
    case Ms: r = std::floor(msFromTime(lt)); break;
    }
    return Value::numberOrInt(r);
}

// setX(a, b ...): the first argument replaces field F, later ones the fields after it.
template <int F, bool Utc> Value setField(Vm& vm, Value s, std::span<const Value> a) {
    DateObject* d = self(vm, s);
    double t = d->time;
    double lt = Utc ? t : localTime(vm, t);
    if (std::isnan(lt)) {
        // Only a new year gives an invalid date a value again (from its 1 January, 00:00).
        if (F != FullYear) return Value::number(NAN);
        lt = 0;
    }
    double f[7] = {yearFromTime(lt), monthFromTime(lt), dateFromTime(lt), hourFromTime(lt),
                   minFromTime(lt), secFromTime(lt), msFromTime(lt)};
    // Field index in f[] of F; Day has no setter.
    constexpr int first = F == FullYear ? 0 : F == Month ? 1 : F == DateF ? 2 : F - 1;
    constexpr int count = first <= 2 ? 3 - first : 7 - first;
    f[first] = num(vm, a, 0, NAN);
    for (int k = 1; k < count; ++k) f[first + k] = num(vm, a, size_t(k), f[first + k]);
    double nt = makeDate(makeDay(f[0], f[1], f[2]), makeTime(f[3], f[4], f[5], f[6]));
    d->time = timeClip(Utc ? nt : utcFromLocal(vm, nt));
    return Value::numberOrInt(d->time);
}

Value getTime(Vm& vm, Value s, std::span<const Value>) { return Value::numberOrInt(self(vm, s)->time); }
Value setTime(Vm& vm, Value s, std::span<const Value> a) {
    DateObject* d = self(vm, s);
    d->time = timeClip(num(vm, a, 0, NAN));
    return Value::numberOrInt(d->time);
}
Value getTimezoneOffset(Vm& vm, Value s, std::span<const Value>) {
    double t = self(vm, s)->time;
    if (std::isnan(t)) return Value::number(NAN);
    return Value::numberOrInt(-offsetMinutes(vm, t));
}

template <Form F> Value toText(Vm& vm, Value s, std::span<const Value>) {
    return vm.strValue(format(vm, self(vm, s)->time, F));
}

Value parseS(Vm& vm, Value, std::span<const Value> a) {
    return Value::numberOrInt(parseDate(vm, vm.toU16(arg(a, 0))));
}
Value utcS(Vm& vm, Value, std::span<const Value> a) { return Value::numberOrInt(timeClip(fromFields(a, vm))); }

} // namespace

void installDateClass(Vm& vm) {
    ClassObject* c = vm.defineClass("", "Date", nullptr, &dateCtor, &allocDate);
    c->isFinal = true;
    c->call = &dateCall;
    vm.classes.date = c;
    vm.staticConst(c, "length", Value::integer(7));
    vm.staticMethod(c, "parse", &parseS, 1);
    vm.staticMethod(c, "UTC", &utcS, 7);
    struct FieldDef {
        const char* name;
        NativeFn get, getUtc, set, setUtc;
        int length;
    };
    const FieldDef fields[] = {
        {"FullYear", &getField<FullYear, false>, &getField<FullYear, true>, &setField<FullYear, false>, &setField<FullYear, true>, 3},
        {"Month", &getField<Month, false>, &getField<Month, true>, &setField<Month, false>, &setField<Month, true>, 2},
        {"Date", &getField<DateF, false>, &getField<DateF, true>, &setField<DateF, false>, &setField<DateF, true>, 1},
        {"Day", &getField<Day, false>, &getField<Day, true>, nullptr, nullptr, 0},
        {"Hours", &getField<Hours, false>, &getField<Hours, true>, &setField<Hours, false>, &setField<Hours, true>, 4},
        {"Minutes", &getField<Minutes, false>, &getField<Minutes, true>, &setField<Minutes, false>, &setField<Minutes, true>, 3},
        {"Seconds", &getField<Seconds, false>, &getField<Seconds, true>, &setField<Seconds, false>, &setField<Seconds, true>, 2},
        {"Milliseconds", &getField<Ms, false>, &getField<Ms, true>, &setField<Ms, false>, &setField<Ms, true>, 1},
    };
    for (const FieldDef& f : fields) {
        std::string name = f.name;
        vm.prototypeMethod(c, "get" + name, f.get, 0);
        vm.prototypeMethod(c, "getUTC" + name, f.getUtc, 0);
        if (f.set) {
            vm.prototypeMethod(c, "set" + name, f.set, f.length);
            vm.prototypeMethod(c, "setUTC" + name, f.setUtc, f.length);
        }
        // The property forms: fullYear, fullYearUTC, month ...
        std::string prop = name;
        prop[0] = char(std::tolower(prop[0]));
        vm.instanceAccessor(c, prop, f.get, f.set);
        vm.instanceAccessor(c, prop + "UTC", f.getUtc, f.setUtc);
    }
    vm.prototypeMethod(c, "getTime", &getTime, 0);
    vm.prototypeMethod(c, "setTime", &setTime, 1);
    vm.prototypeMethod(c, "getTimezoneOffset", &getTimezoneOffset, 0);
    vm.instanceAccessor(c, "time", &getTime, &setTime);
    vm.instanceAccessor(c, "timezoneOffset", &getTimezoneOffset, nullptr);
    vm.prototypeMethod(c, "valueOf", &getTime, 0);
    vm.prototypeMethod(c, "toString", &toText<Form::Full>, 0);
    vm.prototypeMethod(c, "toDateString", &toText<Form::DateOnly>, 0);
    vm.prototypeMethod(c, "toTimeString", &toText<Form::TimeOnly>, 0);
    vm.prototypeMethod(c, "toLocaleString", &toText<Form::Locale>, 0);
    vm.prototypeMethod(c, "toLocaleDateString", &toText<Form::LocaleDate>, 0);
    vm.prototypeMethod(c, "toLocaleTimeString", &toText<Form::LocaleTime>, 0);
    vm.prototypeMethod(c, "toUTCString", &toText<Form::Utc>, 0);
}

} // namespace yx::avm2
