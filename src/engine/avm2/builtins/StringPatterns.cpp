// String's match, replace, search and split when the pattern is a RegExp.
#include "engine/avm2/builtins/Builtins.h"
#include "engine/avm2/builtins/RegExpObject.h"

namespace yx::avm2 {

namespace {

std::u16string_view part(const std::u16string& s, long b, long e) {
    return std::u16string_view(s).substr(size_t(b), size_t(e - b));
}

// Every match of a global pattern from the start (an empty match moves on one unit), or the
// first match of another.
// String.match does not look for an empty match at the very end once something matched
// (Flash Player's rule; replace does).
std::vector<RegExpMatch> allMatches(RegExpObject* re, const std::u16string& s, bool emptyAtEnd = true) {
    std::vector<RegExpMatch> out;
    size_t pos = 0;
    RegExpMatch m;
    while ((pos < s.size() || (pos == s.size() && (emptyAtEnd || out.empty()))) && re->matchAt(s, pos, m)) {
        out.push_back(m);
        if (!re->global) break;
        pos = m.end() == m.start() ? size_t(m.end()) + 1 : size_t(m.end());
    }
    return out;
}

} // namespace

std::u16string expandReplacement(const std::u16string& r, const std::u16string& s,
                                 const std::vector<std::pair<long, long>>& groups) {
    std::u16string out;
    const size_t count = groups.size() - 1;
    auto group = [&](size_t n) {
        if (groups[n].first >= 0) out += part(s, groups[n].first, groups[n].second);
    };
    for (size_t i = 0; i < r.size(); ++i) {
        if (r[i] != u'$' || i + 1 >= r.size()) {
            out += r[i];
            continue;
        }
        char16_t n = r[i + 1];
        if (n == u'$') {
            out += u'$';
            ++i;
        } else if (n == u'&') {
            group(0);
            ++i;
        } else if (n == u'`') {
            out += part(s, 0, groups[0].first);
            ++i;
        } else if (n == u'\'') {
            out += part(s, groups[0].second, long(s.size()));
            ++i;
        } else if (n >= u'0' && n <= u'9') {
            size_t one = n - u'0';
            if (i + 2 < r.size() && r[i + 2] >= u'0' && r[i + 2] <= u'9') {
                size_t two = one * 10 + (r[i + 2] - u'0');
                if (two >= 1 && two <= count) {
                    group(two);
                    // "$0n" names group n but, as in Flash Player, only "$0" is consumed.
                    i += one == 0 ? 1 : 2;
                    continue;
                }
            }
            if (one >= 1 && one <= count) {
                group(one);
                ++i;
            } else {
                out += r[i];
            }
        } else {
            out += r[i];
        }
    }
    return out;
}

Value stringMatch(Vm& vm, String* s, RegExpObject* re) {
    if (!re->global) return regExpExec(vm, re, s);
    std::vector<Value> items;
    std::vector<RegExpMatch> matches = allMatches(re, s->text, false);
    for (const RegExpMatch& m : matches) items.push_back(Value::string(vm.str(part(s->text, m.start(), m.end()))));
    // Flash Player leaves lastIndex at the end of the last match.
    re->lastIndex = matches.empty() ? 0 : double(matches.back().end());
    return Value::object(vm.newArray(std::move(items)));
}

Value stringReplace(Vm& vm, String* s, RegExpObject* re, const Value& replacement) {
    const std::u16string& text = s->text;
    std::vector<RegExpMatch> matches = allMatches(re, text);
    bool isFunction = replacement.isObject() && dynamic_cast<FunctionObject*>(replacement.asObject());
    std::u16string with = isFunction ? u"" : vm.toU16(replacement);
    std::u16string out;
    long last = 0;
    for (const RegExpMatch& m : matches) {
        out += part(text, last, m.start());
        if (isFunction) {
            std::vector<Value> args;
            for (auto& g : m.groups)
                args.push_back(g.first < 0 ? Value::string(vm.emptyString())
                                           : Value::string(vm.str(part(text, g.first, g.second))));
            args.push_back(Value::integer(int32_t(m.start())));
            args.push_back(Value::string(s));
            out += vm.toU16(vm.call(replacement, Value::null(), args));
        } else {
            out += expandReplacement(with, text, m.groups);
        }
        last = m.end();
    }
    if (matches.empty()) return Value::string(s);
    out += part(text, last, long(text.size()));
    return Value::string(vm.str(out));
}

int32_t stringSearch(Vm&, String* s, RegExpObject* re) {
    RegExpMatch m;
    return re->matchAt(s->text, 0, m) ? int32_t(m.start()) : -1;
}

Value stringSplit(Vm& vm, String* str, RegExpObject* re, uint32_t limit) {
    const std::u16string& s = str->text;
    std::vector<Value> out;
    auto full = [&] { return out.size() >= limit; };
    if (limit == 0) return Value::object(vm.newArray());
    RegExpMatch m;
    if (s.empty()) {
        if (!(re->matchAt(s, 0, m) && m.end() == 0)) out.push_back(Value::string(str));
        return Value::object(vm.newArray(std::move(out)));
    }
    size_t p = 0, q = 0;
    while (q < s.size()) {
        if (!re->matchAt(s, q, m) || size_t(m.start()) >= s.size()) break;
        size_t e = size_t(m.end());
        if (e == p || (m.end() == m.start() && size_t(m.start()) == p)) {
            q = size_t(m.start()) + 1;
            continue;
        }
        out.push_back(Value::string(vm.str(part(s, long(p), m.start()))));
        if (full()) return Value::object(vm.newArray(std::move(out)));
        for (size_t g = 1; g < m.groups.size(); ++g) {
            auto& gr = m.groups[g];
            out.push_back(gr.first < 0 ? Value() : Value::string(vm.str(part(s, gr.first, gr.second))));
            if (full()) return Value::object(vm.newArray(std::move(out)));
        }
        p = e;
        q = p;
    }
    out.push_back(Value::string(vm.str(part(s, long(p), long(s.size())))));
    return Value::object(vm.newArray(std::move(out)));
}

} // namespace yx::avm2
