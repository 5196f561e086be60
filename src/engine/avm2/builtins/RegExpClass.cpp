// RegExp: ECMAScript 3 regular expressions with ActionScript 3's extra flags (s: dotall,
// x: extended) and named groups, matched by PCRE2 on the UTF-16 text itself.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <cmath>

#include "engine/avm2/builtins/Builtins.h"
#include "engine/avm2/builtins/RegExpObject.h"

namespace yx::avm2 {

RegExpObject::~RegExpObject() { pcre2_code_free_16(code); }

void RegExpObject::compile(const std::u16string& pattern, const std::u16string& flags) {
    source = pattern;
    for (char16_t f : flags) {
        if (f == u'g') global = true;
        else if (f == u'i') ignoreCase = true;
        else if (f == u'm') multiline = true;
        else if (f == u's') dotall = true;
        else if (f == u'x') extended = true;
    }
    std::u16string translated = translatePattern(pattern, dotall);
    uint32_t options = PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF | PCRE2_ALLOW_EMPTY_CLASS;
    options |= multiline ? PCRE2_MULTILINE : PCRE2_DOLLAR_ENDONLY;
    if (ignoreCase) options |= PCRE2_CASELESS;
    if (dotall) options |= PCRE2_DOTALL;
    if (extended) options |= PCRE2_EXTENDED;
    int err = 0;
    PCRE2_SIZE errOffset = 0;
    code = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(translated.data()), translated.size(), options, &err,
                            &errOffset, nullptr);
    groupNames.clear();
    if (!code) return; // Flash Player keeps a pattern it cannot read as one that never matches
    uint32_t count = 0, nameCount = 0, entrySize = 0;
    pcre2_pattern_info_16(code, PCRE2_INFO_CAPTURECOUNT, &count);
    groupNames.assign(count + 1, std::u16string());
    pcre2_pattern_info_16(code, PCRE2_INFO_NAMECOUNT, &nameCount);
    pcre2_pattern_info_16(code, PCRE2_INFO_NAMEENTRYSIZE, &entrySize);
    PCRE2_SPTR16 table = nullptr;
    pcre2_pattern_info_16(code, PCRE2_INFO_NAMETABLE, &table);
    for (uint32_t i = 0; i < nameCount && table; ++i) {
        PCRE2_SPTR16 e = table + size_t(i) * entrySize;
        uint32_t group = e[0];
        std::u16string name;
        for (PCRE2_SPTR16 p = e + 1; *p; ++p) name += char16_t(*p);
        if (group < groupNames.size()) groupNames[group] = name;
    }
    groupNames.erase(groupNames.begin()); // index k names group k+1
}

bool RegExpObject::matchAt(const std::u16string& s, size_t from, RegExpMatch& m) const {
    if (!code || from > s.size()) return false;
    pcre2_match_data_16* md = pcre2_match_data_create_from_pattern_16(code, nullptr);
    int rc = pcre2_match_16(code, reinterpret_cast<PCRE2_SPTR16>(s.data()), s.size(), from, 0, md, nullptr);
    bool ok = rc > 0;
    if (ok) {
        PCRE2_SIZE* ov = pcre2_get_ovector_pointer_16(md);
        m.groups.assign(groupNames.size() + 1, {-1, -1});
        for (size_t g = 0; g < m.groups.size() && g < size_t(rc); ++g)
            if (ov[2 * g] != PCRE2_UNSET) m.groups[g] = {long(ov[2 * g]), long(ov[2 * g + 1])};
    }
    pcre2_match_data_free_16(md);
    return ok;
}

std::u16string RegExpObject::flagText() const {
    std::u16string f;
    if (global) f += u'g';
    if (ignoreCase) f += u'i';
    if (multiline) f += u'm';
    if (dotall) f += u's';
    if (extended) f += u'x';
    return f;
}

RegExpObject* asRegExp(const Value& v) { return v.isObject() ? dynamic_cast<RegExpObject*>(v.asObject()) : nullptr; }

RegExpObject* newRegExp(Vm& vm, const std::u16string& pattern, const std::u16string& flags) {
    auto* re = static_cast<RegExpObject*>(vm.allocInstance(vm.classes.regexp));
    re->compile(pattern, flags);
    return re;
}

namespace {

Value groupValue(Vm& vm, const std::u16string& s, const std::pair<long, long>& g) {
    if (g.first < 0) return Value();
    return Value::string(vm.str(std::u16string_view(s).substr(size_t(g.first), size_t(g.second - g.first))));
}

} // namespace

Value regExpExec(Vm& vm, RegExpObject* re, String* input) {
    const std::u16string& s = input->text;
    double from = re->global ? re->lastIndex : 0;
    RegExpMatch m;
    if (!(from >= 0 && from <= double(s.size())) || !re->matchAt(s, size_t(from), m)) {
        if (re->global) re->lastIndex = 0;
        return Value::null();
    }
    if (re->global) re->lastIndex = double(m.end());
    std::vector<Value> items;
    for (auto& g : m.groups) items.push_back(groupValue(vm, s, g));
    Value result = Value::object(vm.newArray(std::move(items)));
    vm.set(result, "index", Value::integer(int32_t(m.start())));
    vm.set(result, "input", Value::string(input));
    for (size_t k = 0; k < re->groupNames.size(); ++k)
        if (!re->groupNames[k].empty())
            vm.set(result, vm.toUtf8(re->groupNames[k]),
                   m.groups[k + 1].first < 0 ? Value::string(vm.emptyString()) : groupValue(vm, s, m.groups[k + 1]));
    return result;
}

namespace {

RegExpObject* self(Vm& vm, const Value& v) {
    RegExpObject* re = asRegExp(v);
    if (!re) vm.throwTypeError(1034, {vm.describeForError(v), "RegExp"});
    return re;
}

Object* allocRegExp(Vm& vm, ClassObject* cls) {
    auto* re = vm.heap.make<RegExpObject>(cls->instanceTraits, cls->prototype);
    re->cls = cls;
    return re;
}

Value regexpCtor(Vm& vm, Value s, std::span<const Value> args) {
    RegExpObject* re = asRegExp(s);
    if (!re) return Value();
    Value pattern = arg(args, 0), flags = arg(args, 1);
    if (RegExpObject* other = asRegExp(pattern)) {
        if (!flags.isUndefined()) vm.throwTypeError(1100);
        re->compile(other->source, other->flagText());
        return Value();
    }
    re->compile(pattern.isUndefined() ? u"" : vm.toU16(pattern), flags.isUndefined() ? u"" : vm.toU16(flags));
    return Value();
}

Value regexpCall(Vm& vm, Value cls, std::span<const Value> args) {
    if (asRegExp(arg(args, 0)) && arg(args, 1).isUndefined()) return args[0];
    return vm.construct(cls, args);
}

Value exec(Vm& vm, Value s, std::span<const Value> args) {
    return regExpExec(vm, self(vm, s), vm.toString(arg(args, 0)));
}

Value test(Vm& vm, Value s, std::span<const Value> args) {
    return Value::boolean(!regExpExec(vm, self(vm, s), vm.toString(arg(args, 0))).isNull());
}

Value toStringM(Vm& vm, Value s, std::span<const Value>) {
    RegExpObject* re = asRegExp(s);
    if (!re) return vm.strValue("/(?:)/");
    return Value::string(vm.str(u"/" + re->source + u"/" + re->flagText()));
}

Value getSource(Vm& vm, Value s, std::span<const Value>) { return Value::string(vm.str(self(vm, s)->source)); }
template <bool RegExpObject::*F> Value getFlag(Vm& vm, Value s, std::span<const Value>) {
    return Value::boolean(self(vm, s)->*F);
}
Value getLastIndex(Vm& vm, Value s, std::span<const Value>) { return Value::numberOrInt(self(vm, s)->lastIndex); }
Value setLastIndex(Vm& vm, Value s, std::span<const Value> args) {
    self(vm, s)->lastIndex = double(vm.toInt32(arg(args, 0)));
    return Value();
}

} // namespace

void installRegExpClass(Vm& vm) {
    ClassObject* c = vm.defineClass("", "RegExp", nullptr, &regexpCtor, &allocRegExp);
    vm.classes.regexp = c;
    c->call = &regexpCall;
    vm.staticConst(c, "length", Value::integer(1));
    vm.instanceAccessor(c, "source", &getSource, nullptr);
    vm.instanceAccessor(c, "global", &getFlag<&RegExpObject::global>, nullptr);
    vm.instanceAccessor(c, "ignoreCase", &getFlag<&RegExpObject::ignoreCase>, nullptr);
    vm.instanceAccessor(c, "multiline", &getFlag<&RegExpObject::multiline>, nullptr);
    vm.instanceAccessor(c, "dotall", &getFlag<&RegExpObject::dotall>, nullptr);
    vm.instanceAccessor(c, "extended", &getFlag<&RegExpObject::extended>, nullptr);
    vm.instanceAccessor(c, "lastIndex", &getLastIndex, &setLastIndex);
    vm.prototypeMethod(c, "exec", &exec, 1);
    vm.prototypeMethod(c, "test", &test, 1);
    vm.prototypeMethod(c, "toString", &toStringM, 0);
}

} // namespace yx::avm2
