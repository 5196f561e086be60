// Date: a time value in milliseconds since 1970 UTC, read and written in local time or UTC
// with the ECMAScript day/month arithmetic. Local time follows the system time zone (TZ).
#include <cmath>
#include <cstdio>
#include <ctime>

#include "engine/avm2/builtins/Builtins.h"

namespace yx::avm2 {

namespace {

class DateObject final : public Object {
public:
    using Object::Object;
    double t = NAN;
    const char* nativeKind() const override { return "Date"; }
};

constexpr double kMsPerDay = 86400000.0;

double day(double t) { return std::floor(t / kMsPerDay); }
double timeWithinDay(double t) { double r = std::fmod(t, kMsPerDay); return r < 0 ? r + kMsPerDay : r; }
double daysInYear(double y) {
    if (std::fmod(y, 4) != 0) return 365;
    if (std::fmod(y, 100) != 0) return 366;
    if (std::fmod(y, 400) != 0) return 365;
    return 366;
}
double dayFromYear(double y) {
    return 365 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100) + std::floor((y - 1601) / 400);
}
double timeFromYear(double y) { return kMsPerDay * dayFromYear(y); }
double yearFromTime(double t) {
    double y = std::floor(t / (kMsPerDay * 365.2425)) + 1970;
    while (timeFromYear(y) > t) --y;
    while (timeFromYear(y + 1) <= t) ++y;
    return y;
}
bool leap(double t) { return daysInYear(yearFromTime(t)) == 366; }
double dayWithinYear(double t) { return day(t) - dayFromYear(yearFromTime(t)); }
const int kCum[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
double monthFromTime(double t) {
    double d = dayWithinYear(t);
    int l = leap(t) ? 1 : 0;
    for (int m = 0; m < 12; ++m)
        if (d < kCum[m + 1] + (m >= 1 ? l : 0)) return m;
    return 11;
}
double dateFromTime(double t) {
    double d = dayWithinYear(t);
    int m = int(monthFromTime(t));
    int l = leap(t) && m >= 2 ? 1 : 0;
    return d - kCum[m] - l + 1;
}
double weekDay(double t) { double r = std::fmod(day(t) + 4, 7); return r < 0 ? r + 7 : r; }
double hourFromTime(double t) { return std::floor(timeWithinDay(t) / 3600000.0); }
double minFromTime(double t) { return std::fmod(std::floor(timeWithinDay(t) / 60000.0), 60); }
double secFromTime(double t) { return std::fmod(std::floor(timeWithinDay(t) / 1000.0), 60); }
double msFromTime(double t) { return std::fmod(timeWithinDay(t), 1000); }

double toInteger(double d) { return std::isnan(d) ? 0 : std::trunc(d); }
double makeTime(double h, double m, double s, double ms) {
    if (!std::isfinite(h) || !std::isfinite(m) || !std::isfinite(s) || !std::isfinite(ms)) return NAN;
    return toInteger(h) * 3600000.0 + toInteger(m) * 60000.0 + toInteger(s) * 1000.0 + toInteger(ms);
}
double makeDay(double year, double month, double date) {
    if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(date)) return NAN;
    double y = toInteger(year), m = toInteger(month), dt = toInteger(date);
    double ym = y + std::floor(m / 12);
    double mn = std::fmod(m, 12);
    if (mn < 0) mn += 12;
    double d = dayFromYear(ym) + kCum[int(mn)] + (mn >= 2 && daysInYear(ym) == 366 ? 1 : 0);
    return d + dt - 1;
}
double makeDate(double d, double t) { return !std::isfinite(d) || !std::isfinite(t) ? NAN : d * kMsPerDay + t; }
double timeClip(double t) { return !std::isfinite(t) || std::fabs(t) > 8.64e15 ? NAN : toInteger(t) + 0.0; }

// Local offset (ms) at UTC time t, daylight saving included.
double localOffset(double t) {
    double secs = std::floor(t / 1000);
    // Outside time_t's comfortable range, use the offset of a year with the same calendar.
    if (secs < -2147483648.0 || secs > 4102444800.0) secs = 0;
    time_t tt = time_t(secs);
    struct tm tmv;
    if (!localtime_r(&tt, &tmv)) return 0;
    return double(tmv.tm_gmtoff) * 1000.0;
}
double localTime(double t) { return t + localOffset(t); }
double utcFromLocal(double t) { return t - localOffset(t - localOffset(t)); }

DateObject* asDate(Vm& vm, const Value& v) {
    auto* d = v.isObject() ? dynamic_cast<DateObject*>(v.asObject()) : nullptr;
    if (!d) vm.throwTypeError(1034, {vm.describeForError(v), "Date"});
    return d;
}

double nowMs() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return std::floor(double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec / 1000000));
}

const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string formatDate(double t, bool utc, int part) { // part: 0 all, 1 date, 2 time
    if (std::isnan(t)) return "Invalid Date";
    double lt = utc ? t : localTime(t);
    char buf[128];
    int off = int(std::round((lt - t) / 60000.0));
    char zone[32];
    std::snprintf(zone, sizeof zone, "GMT%c%02d%02d", off < 0 ? '-' : '+', std::abs(off) / 60, std::abs(off) % 60);
    double y = yearFromTime(lt);
    if (part == 1) {
        std::snprintf(buf, sizeof buf, "%s %s %d %.0f", kDays[int(weekDay(lt))], kMonths[int(monthFromTime(lt))],
                      int(dateFromTime(lt)), y);
    } else if (part == 2) {
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d %s", int(hourFromTime(lt)), int(minFromTime(lt)),
                      int(secFromTime(lt)), zone);
    } else if (utc) {
        std::snprintf(buf, sizeof buf, "%s %s %d %02d:%02d:%02d %.0f UTC", kDays[int(weekDay(lt))],
                      kMonths[int(monthFromTime(lt))], int(dateFromTime(lt)), int(hourFromTime(lt)),
                      int(minFromTime(lt)), int(secFromTime(lt)), y);
    } else {
        std::snprintf(buf, sizeof buf, "%s %s %d %02d:%02d:%02d %s %.0f", kDays[int(weekDay(lt))],
                      kMonths[int(monthFromTime(lt))], int(dateFromTime(lt)), int(hourFromTime(lt)),
                      int(minFromTime(lt)), int(secFromTime(lt)), zone, y);
    }
    return buf;
}

// Date.parse: the forms Flash Player writes and common "month day year time zone" text.
double parseDate(const std::u16string& text) {
    std::string s = toUtf8(text);
    double year = NAN, month = NAN, date = NAN, h = 0, mi = 0, sec = 0;
    bool pm = false, am = false, haveZone = false;
    double zone = 0;
    size_t i = 0;
    auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    while (i < s.size()) {
        char c = s[i];
        if (isAlpha(c)) {
            size_t b = i;
            while (i < s.size() && isAlpha(s[i])) ++i;
            std::string w = s.substr(b, i - b);
            for (auto& ch : w) ch = char(std::tolower(ch));
            if (w == "am") am = true;
            else if (w == "pm") pm = true;
            else if (w == "gmt" || w == "utc" || w == "z") {
                haveZone = true;
                if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
                    int sign = s[i] == '-' ? -1 : 1;
                    ++i;
                    size_t nb = i;
                    while (i < s.size() && std::isdigit(uint8_t(s[i]))) ++i;
                    int v = std::atoi(s.substr(nb, i - nb).c_str());
                    if (i - nb <= 2) v *= 100;
                    zone = sign * ((v / 100) * 60 + v % 100);
                }
            } else {
                bool found = false;
                for (int m = 0; m < 12; ++m) {
                    std::string mn = kMonths[m];
                    for (auto& ch : mn) ch = char(std::tolower(ch));
                    if (w.size() >= 3 && w.compare(0, 3, mn) == 0) {
                        month = m;
                        found = true;
                    }
                }
                bool dayName = false;
                for (const char* d : kDays) {
                    std::string dn = d;
                    for (auto& ch : dn) ch = char(std::tolower(ch));
                    if (w.size() >= 3 && w.compare(0, 3, dn) == 0) dayName = true;
                }
                if (!found && !dayName) return NAN;
            }
        } else if (std::isdigit(uint8_t(c))) {
            size_t b = i;
            while (i < s.size() && std::isdigit(uint8_t(s[i]))) ++i;
            double v = std::atof(s.substr(b, i - b).c_str());
            if (i < s.size() && s[i] == ':') {
                h = v;
                ++i;
                size_t nb = i;
                while (i < s.size() && std::isdigit(uint8_t(s[i]))) ++i;
                mi = std::atof(s.substr(nb, i - nb).c_str());
                if (i < s.size() && s[i] == ':') {
                    ++i;
                    nb = i;
                    while (i < s.size() && std::isdigit(uint8_t(s[i]))) ++i;
                    sec = std::atof(s.substr(nb, i - nb).c_str());
                }
            } else if (i < s.size() && s[i] == '/') {
                month = v - 1;
                ++i;
                size_t nb = i;
                while (i < s.size() && std::isdigit(uint8_t(s[i]))) ++i;
                date = std::atof(s.substr(nb, i - nb).c_str());
                if (i < s.size() && s[i] == '/') {
                    ++i;
                    nb = i;
                    while (i < s.size() && std::isdigit(uint8_t(s[i]))) ++i;
                    year = std::atof(s.substr(nb, i - nb).c_str());
                }
            } else if (std::isnan(date) && v <= 31 && !std::isnan(month)) {
                date = v;
            } else if (std::isnan(date) && v <= 31 && std::isnan(year)) {
                date = v;
            } else {
                year = v;
            }
        } else if (c == '-' || c == '+') {
            if (haveZone) return NAN;
            ++i;
        } else {
            ++i;
        }
    }
    if (std::isnan(year) || std::isnan(month)) return NAN;
    if (std::isnan(date)) date = 1;
    if (year < 100 && year >= 0) year += 1900;
    if (pm && h < 12) h += 12;
    if (am && h == 12) h = 0;
    double t = makeDate(makeDay(year, month, date), makeTime(h, mi, sec, 0));
    if (haveZone) return t - zone * 60000.0;
    return utcFromLocal(t);
}

Object* allocDate(Vm& vm, ClassObject* cls) { return vm.heap.make<DateObject>(cls->instanceTraits, cls->prototype); }

double fromParts(Vm& vm, std::span<const Value> a) {
    double p[7] = {NAN, 0, 1, 0, 0, 0, 0};
    for (size_t i = 0; i < 7 && i < a.size(); ++i) p[i] = vm.toNumber(a[i]);
    double y = p[0];
    if (!std::isnan(y) && toInteger(y) >= 0 && toInteger(y) <= 99) y = 1900 + toInteger(y);
    return makeDate(makeDay(y, p[1], p[2]), makeTime(p[3], p[4], p[5], p[6]));
}

Value dateCtor(Vm& vm, Value self, std::span<const Value> a) {
    auto* d = dynamic_cast<DateObject*>(self.asObject());
    if (!d) return Value();
    if (a.empty()) d->t = nowMs();
    else if (a.size() == 1) {
        Value v = a[0];
        if (auto* o = v.isObject() ? dynamic_cast<DateObject*>(v.asObject()) : nullptr) d->t = o->t;
        else {
            Value p = vm.toPrimitive(v, false);
            d->t = timeClip(p.isString() ? parseDate(p.asString()->text) : vm.toNumber(p));
        }
    } else {
        d->t = timeClip(utcFromLocal(fromParts(vm, a)));
    }
    return Value();
}

Value dateCall(Vm& vm, Value, std::span<const Value>) { return vm.strValue(formatDate(nowMs(), false, 0)); }

Value dateUTC(Vm& vm, Value, std::span<const Value> a) { return Value::numberOrInt(timeClip(fromParts(vm, a))); }
Value dateParse(Vm& vm, Value, std::span<const Value> a) { return Value::numberOrInt(parseDate(vm.toU16(arg(a, 0)))); }

enum Field { FYear, FMonth, FDate, FDay, FHours, FMinutes, FSeconds, FMs };

template <Field F, bool Utc> Value getField(Vm& vm, Value self, std::span<const Value>) {
    double t = asDate(vm, self)->t;
    if (std::isnan(t)) return Value::number(NAN);
    double lt = Utc ? t : localTime(t);
    double r = 0;
    switch (F) {
    case FYear: r = yearFromTime(lt); break;
    case FMonth: r = monthFromTime(lt); break;
    case FDate: r = dateFromTime(lt); break;
    case FDay: r = weekDay(lt); break;
    case FHours: r = hourFromTime(lt); break;
    case FMinutes: r = minFromTime(lt); break;
    case FSeconds: r = secFromTime(lt); break;
    case FMs: r = msFromTime(lt); break;
    }
    return Value::numberOrInt(r);
}

// Setters take the field and the finer fields after it, as ECMAScript's setHours(h, m, s, ms).
template <Field F, bool Utc> Value setField(Vm& vm, Value self, std::span<const Value> a) {
    DateObject* d = asDate(vm, self);
    double t = d->t;
    if (std::isnan(t) && F != FYear) return Value::number(NAN);
    double lt = std::isnan(t) ? 0 : (Utc ? t : localTime(t));
    double y = yearFromTime(lt), mo = monthFromTime(lt), dt = dateFromTime(lt);
    double h = hourFromTime(lt), mi = minFromTime(lt), s = secFromTime(lt), ms = msFromTime(lt);
    auto n = [&](size_t i, double def) { return i < a.size() ? vm.toNumber(a[i]) : def; };
    switch (F) {
    case FYear: y = n(0, NAN); mo = n(1, mo); dt = n(2, dt); break;
    case FMonth: mo = n(0, NAN); dt = n(1, dt); break;
    case FDate: dt = n(0, NAN); break;
    case FHours: h = n(0, NAN); mi = n(1, mi); s = n(2, s); ms = n(3, ms); break;
    case FMinutes: mi = n(0, NAN); s = n(1, s); ms = n(2, ms); break;
    case FSeconds: s = n(0, NAN); ms = n(1, ms); break;
    case FMs: ms = n(0, NAN); break;
    default: break;
    }
    double nt = makeDate(makeDay(y, mo, dt), makeTime(h, mi, s, ms));
    d->t = timeClip(Utc ? nt : utcFromLocal(nt));
    return Value::numberOrInt(d->t);
}

Value getTime(Vm& vm, Value self, std::span<const Value>) { return Value::numberOrInt(asDate(vm, self)->t); }
Value setTime(Vm& vm, Value self, std::span<const Value> a) {
    DateObject* d = asDate(vm, self);
    d->t = timeClip(vm.toNumber(arg(a, 0)));
    return Value::numberOrInt(d->t);
}
Value timezoneOffset(Vm& vm, Value self, std::span<const Value>) {
    double t = asDate(vm, self)->t;
    if (std::isnan(t)) return Value::number(NAN);
    return Value::numberOrInt((t - localTime(t)) / 60000.0);
}
template <bool Utc, int Part> Value toStr(Vm& vm, Value self, std::span<const Value>) {
    if (self.isObject() && self.asObject() == vm.classes.date->prototype) return vm.strValue("Invalid Date");
    return vm.strValue(formatDate(asDate(vm, self)->t, Utc, Part));
}

} // namespace

void installDateClass(Vm& vm) {
    ClassObject* c = vm.defineClass("", "Date", nullptr, &dateCtor, &allocDate);
    vm.classes.date = c;
    c->call = &dateCall;
    c->isFinal = true;
    vm.staticMethod(c, "UTC", &dateUTC, 7);
    vm.staticMethod(c, "parse", &dateParse, 1);
    vm.staticConst(c, "length", Value::integer(7));
    struct Acc { const char* get; const char* set; const char* prop; const char* utcProp; NativeFn g, gu, s, su; };
    const Acc fields[] = {
        {"getFullYear", "setFullYear", "fullYear", "fullYearUTC", &getField<FYear, false>, &getField<FYear, true>, &setField<FYear, false>, &setField<FYear, true>},
        {"getMonth", "setMonth", "month", "monthUTC", &getField<FMonth, false>, &getField<FMonth, true>, &setField<FMonth, false>, &setField<FMonth, true>},
        {"getDate", "setDate", "date", "dateUTC", &getField<FDate, false>, &getField<FDate, true>, &setField<FDate, false>, &setField<FDate, true>},
        {"getHours", "setHours", "hours", "hoursUTC", &getField<FHours, false>, &getField<FHours, true>, &setField<FHours, false>, &setField<FHours, true>},
        {"getMinutes", "setMinutes", "minutes", "minutesUTC", &getField<FMinutes, false>, &getField<FMinutes, true>, &setField<FMinutes, false>, &setField<FMinutes, true>},
        {"getSeconds", "setSeconds", "seconds", "secondsUTC", &getField<FSeconds, false>, &getField<FSeconds, true>, &setField<FSeconds, false>, &setField<FSeconds, true>},
        {"getMilliseconds", "setMilliseconds", "milliseconds", "millisecondsUTC", &getField<FMs, false>, &getField<FMs, true>, &setField<FMs, false>, &setField<FMs, true>},
    };
    for (const Acc& f : fields) {
        std::string get = f.get, set = f.set;
        vm.prototypeMethod(c, get, f.g, 0);
        vm.prototypeMethod(c, "getUTC" + get.substr(3), f.gu, 0);
        vm.prototypeMethod(c, set, f.s, 1);
        vm.prototypeMethod(c, "setUTC" + set.substr(3), f.su, 1);
        vm.instanceAccessor(c, f.prop, f.g, f.s);
        vm.instanceAccessor(c, f.utcProp, f.gu, f.su);
    }
    vm.prototypeMethod(c, "getDay", &getField<FDay, false>, 0);
    vm.prototypeMethod(c, "getUTCDay", &getField<FDay, true>, 0);
    vm.instanceAccessor(c, "day", &getField<FDay, false>, nullptr);
    vm.instanceAccessor(c, "dayUTC", &getField<FDay, true>, nullptr);
    vm.prototypeMethod(c, "getTime", &getTime, 0);
    vm.prototypeMethod(c, "valueOf", &getTime, 0);
    vm.prototypeMethod(c, "setTime", &setTime, 1);
    vm.instanceAccessor(c, "time", &getTime, &setTime);
    vm.prototypeMethod(c, "getTimezoneOffset", &timezoneOffset, 0);
    vm.instanceAccessor(c, "timezoneOffset", &timezoneOffset, nullptr);
    vm.prototypeMethod(c, "toString", &toStr<false, 0>, 0);
    vm.prototypeMethod(c, "toLocaleString", &toStr<false, 0>, 0);
    vm.prototypeMethod(c, "toUTCString", &toStr<true, 0>, 0);
    vm.prototypeMethod(c, "toDateString", &toStr<false, 1>, 0);
    vm.prototypeMethod(c, "toLocaleDateString", &toStr<false, 1>, 0);
    vm.prototypeMethod(c, "toTimeString", &toStr<false, 2>, 0);
    vm.prototypeMethod(c, "toLocaleTimeString", &toStr<false, 2>, 0);
}

} // namespace yx::avm2
