// Date: time values in ms since 1970 UTC, local time through the host's zone offset,
// calendar arithmetic as ECMAScript defines it.
#include "engine/avm1/Builtins.h"
#include "engine/avm1/Convert.h"

#include <cmath>
#include <cstdio>

namespace yx::avm1 {

namespace {

constexpr double kMsPerDay = 86400000.0;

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
bool inLeapYear(double t) { return daysInYear(yearFromTime(t)) == 366; }
double dayWithinYear(double t) { return day(t) - dayFromYear(yearFromTime(t)); }
const int kCumDays[2][13] = {{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
                             {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};
double monthFromTime(double t) {
    int leap = inLeapYear(t) ? 1 : 0;
    double d = dayWithinYear(t);
    for (int m = 0; m < 12; ++m)
        if (d < kCumDays[leap][m + 1]) return m;
    return 11;
}
double dateFromTime(double t) {
    int leap = inLeapYear(t) ? 1 : 0;
    int m = static_cast<int>(monthFromTime(t));
    return dayWithinYear(t) - kCumDays[leap][m] + 1;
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
    if (!std::isfinite(h) || !std::isfinite(m) || !std::isfinite(s) || !std::isfinite(ms))
        return NAN;
    return std::trunc(h) * 3600000.0 + std::trunc(m) * 60000.0 + std::trunc(s) * 1000.0 +
           std::trunc(ms);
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
    double t = timeFromYear(ym);
    int leap = daysInYear(ym) == 366 ? 1 : 0;
    return day(t) + kCumDays[leap][static_cast<int>(mn)] + date - 1;
}
double makeDate(double dayv, double time) {
    if (!std::isfinite(dayv) || !std::isfinite(time)) return NAN;
    return dayv * kMsPerDay + time;
}
double timeClip(double t) {
    if (!std::isfinite(t) || std::fabs(t) > 8.64e15) return NAN;
    return std::trunc(t) + 0.0;
}

double offsetMs(Vm& vm, double utc) { return vm.host().localOffsetMinutes(utc) * 60000.0; }
double localTime(Vm& vm, double utc) { return utc + offsetMs(vm, utc); }
double utcFromLocal(Vm& vm, double local) {
    if (!std::isfinite(local)) return NAN;
    double guess = local - offsetMs(vm, local);
    return local - offsetMs(vm, guess);
}

double thisTime(NativeCall& c) {
    Object* o = c.thisObject();
    if (!o || o->kind() != ObjectKind::Date) return NAN;
    return o->primitive.asNumber();
}

void setThisTime(NativeCall& c, double t) {
    if (Object* o = c.thisObject(); o && o->kind() == ObjectKind::Date) o->primitive = timeClip(t);
}

std::string formatDate(Vm& vm, double t) {
    if (std::isnan(t)) return "Invalid Date";
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    double off = vm.host().localOffsetMinutes(t);
    double lt = t + off * 60000.0;
    int offAbs = static_cast<int>(std::fabs(off));
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s %s %d %02d:%02d:%02d GMT%c%02d%02d %.0f",
                  days[static_cast<int>(weekDay(lt))], months[static_cast<int>(monthFromTime(lt))],
                  static_cast<int>(dateFromTime(lt)), static_cast<int>(hourFromTime(lt)),
                  static_cast<int>(minFromTime(lt)), static_cast<int>(secFromTime(lt)),
                  off < 0 ? '-' : '+', offAbs / 60, offAbs % 60, yearFromTime(lt));
    return buf;
}

double argOr(NativeCall& c, size_t i, double dflt) {
    return i < c.args.size() ? c.vm.toNumber(c.args[i]) : dflt;
}

Value dateConstruct(NativeCall& c) {
    Vm& vm = c.vm;
    double t;
    if (c.args.empty() || !c.construct) {
        t = std::floor(vm.host().nowUtcMs());
    } else if (c.args.size() == 1) {
        Value p = vm.toPrimitive(c.args[0]);
        // A time given as one number is kept as it is: no range limit, and its fraction
        // of a millisecond stays.
        const double n = vm.toNumber(c.args[0]);
        t = std::isfinite(n) ? n : NAN;
        (void)p;
    } else {
        double y = argOr(c, 0, NAN);
        if (std::isfinite(y) && std::trunc(y) >= 0 && std::trunc(y) <= 99) y = 1900 + std::trunc(y);
        double d = makeDay(y, argOr(c, 1, 0), argOr(c, 2, 1));
        double tm = makeTime(argOr(c, 3, 0), argOr(c, 4, 0), argOr(c, 5, 0), argOr(c, 6, 0));
        t = timeClip(utcFromLocal(vm, makeDate(d, tm)));
    }
    if (!c.construct) return formatDate(vm, t);
    if (Object* o = c.thisObject()) {
        o->setKind(ObjectKind::Date);
        o->primitive = t;
    }
    return Value();
}

enum Field { Year, FullYear, Month, Date, Day, Hours, Minutes, Seconds, Ms, TzOffset, Time };

Value getter(NativeCall& c) {
    int magic = static_cast<Function*>(c.callee)->magic;
    bool utc = magic & 0x100;
    int f = magic & 0xFF;
    double t = thisTime(c);
    if (std::isnan(t)) return NAN;
    if (f == Time) return t;
    if (f == TzOffset) return -c.vm.host().localOffsetMinutes(t);
    double lt = utc ? t : localTime(c.vm, t);
    switch (f) {
    case Year:
        return yearFromTime(lt) - 1900;
    case FullYear:
        return yearFromTime(lt);
    case Month:
        return monthFromTime(lt);
    case Date:
        return dateFromTime(lt);
    case Day:
        return weekDay(lt);
    case Hours:
        return hourFromTime(lt);
    case Minutes:
        return minFromTime(lt);
    case Seconds:
        return secFromTime(lt);
    case Ms:
        return std::floor(msFromTime(lt)); // a fraction of a millisecond stays in the time only
    }
    return NAN;
}

Value setter(NativeCall& c) {
    int magic = static_cast<Function*>(c.callee)->magic;
    bool utc = magic & 0x100;
    int f = magic & 0xFF;
    Object* o = c.thisObject();
    if (!o || o->kind() != ObjectKind::Date) return Value();
    Vm& vm = c.vm;
    if (f == Time) {
        setThisTime(c, argOr(c, 0, NAN));
        return o->primitive;
    }
    double t = o->primitive.asNumber();
    double lt = utc ? t : localTime(vm, t);
    if (std::isnan(lt)) {
        if (f != FullYear && f != Year) return NAN;
        lt = 0;
    }
    double y = yearFromTime(lt), mo = monthFromTime(lt), d = dateFromTime(lt);
    double h = hourFromTime(lt), mi = minFromTime(lt), s = secFromTime(lt), ms = msFromTime(lt);
    switch (f) {
    case Year: {
        y = argOr(c, 0, NAN);
        if (std::isfinite(y) && std::trunc(y) >= 0 && std::trunc(y) <= 99) y += 1900;
        mo = argOr(c, 1, mo);
        d = argOr(c, 2, d);
        break;
    }
    case FullYear:
        y = argOr(c, 0, NAN);
        mo = argOr(c, 1, mo);
        d = argOr(c, 2, d);
        break;
    case Month:
        mo = argOr(c, 0, NAN);
        d = argOr(c, 1, d);
        break;
    case Date:
        d = argOr(c, 0, NAN);
        break;
    case Hours:
        h = argOr(c, 0, NAN);
        mi = argOr(c, 1, mi);
        s = argOr(c, 2, s);
        ms = argOr(c, 3, ms);
        break;
    case Minutes:
        mi = argOr(c, 0, NAN);
        s = argOr(c, 1, s);
        ms = argOr(c, 2, ms);
        break;
    case Seconds:
        s = argOr(c, 0, NAN);
        ms = argOr(c, 1, ms);
        break;
    case Ms:
        ms = argOr(c, 0, NAN);
        break;
    }
    double nt = makeDate(makeDay(y, mo, d), makeTime(h, mi, s, ms));
    setThisTime(c, utc ? nt : utcFromLocal(vm, nt));
    return o->primitive;
}

Value dateToString(NativeCall& c) {
    Object* o = c.thisObject();
    if (!o || o->kind() != ObjectKind::Date) return "Invalid Date";
    return formatDate(c.vm, o->primitive.asNumber());
}

Value dateValueOf(NativeCall& c) { return thisTime(c); }

Value dateUtc(NativeCall& c) {
    if (c.args.empty()) return NAN;
    double y = argOr(c, 0, NAN);
    if (std::isfinite(y) && std::trunc(y) >= 0 && std::trunc(y) <= 99) y = 1900 + std::trunc(y);
    double d = makeDay(y, argOr(c, 1, 0), argOr(c, 2, 1));
    double tm = makeTime(argOr(c, 3, 0), argOr(c, 4, 0), argOr(c, 5, 0), argOr(c, 6, 0));
    return timeClip(makeDate(d, tm));
}

} // namespace

void installDate(Vm& vm) {
    vm.dateProto = vm.make<Object>(vm.objectProto);
    Function* ctor = vm.defineClass(vm.global, "Date", dateConstruct, vm.dateProto, Attr::DontEnum);
    Object* p = vm.dateProto;
    const uint32_t h = Attr::DontEnum;
    struct {
        const char* name;
        int field;
    } fields[] = {{"Year", Year},       {"FullYear", FullYear}, {"Month", Month},
                  {"Date", Date},       {"Day", Day},           {"Hours", Hours},
                  {"Minutes", Minutes}, {"Seconds", Seconds},   {"Milliseconds", Ms}};
    for (auto& f : fields) {
        vm.defineMethod(p, std::string("get") + f.name, getter, f.field, h);
        // getUTCYear exists; setUTCYear does not.
        vm.defineMethod(p, std::string("getUTC") + f.name, getter, f.field | 0x100, h);
        if (f.field == Day) continue;
        vm.defineMethod(p, std::string("set") + f.name, setter, f.field, h);
        if (f.field != Year) vm.defineMethod(p, std::string("setUTC") + f.name, setter, f.field | 0x100, h);
    }
    vm.defineMethod(p, "getTime", getter, Time, h);
    vm.defineMethod(p, "setTime", setter, Time, h);
    vm.defineMethod(p, "getTimezoneOffset", getter, TzOffset, h);
    vm.defineMethod(p, "toString", dateToString, 0, h);
    vm.defineMethod(p, "valueOf", dateValueOf, 0, h);
    vm.defineMethod(ctor, "UTC", dateUtc, 0, h);
}

} // namespace yx::avm1
