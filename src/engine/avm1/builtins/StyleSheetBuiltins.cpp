// TextField.StyleSheet: named styles kept as plain objects in `_css` (what getStyle hands
// back, copied) and their TextFormat form in `_styles` (what transform made of them). The
// CSS reader follows the player's own, quirks included: it is all or nothing, keeps
// whitespace at the end of names and values, and turns "a-b" names into "aB".
#include "engine/avm1/Builtins.h"
#include "engine/avm1/Vm.h"
#include "engine/avm1/builtins/TextBuiltins.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace yx::avm1 {

namespace {

constexpr uint32_t kMethod = Attr::DontEnum | Attr::DontDelete | Attr::ReadOnly;

using Declarations = std::vector<std::pair<std::string, std::string>>;
struct Rule {
    std::string selector;
    Declarations declarations;
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string trimmed(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b])) ++b;
    while (e > b && isSpace(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

// "font-size" is kept as "fontSize": a dash goes and the character after it is upper-cased.
std::string propertyName(std::string_view raw) {
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '-' && i + 1 < raw.size()) {
            out += char(std::toupper(static_cast<unsigned char>(raw[++i])));
            continue;
        }
        out += raw[i];
    }
    return out;
}

// The rules of a style sheet text, or nothing when the player would reject it whole.
std::optional<std::vector<Rule>> parseStyleSheet(std::string_view css) {
    std::vector<Rule> rules;
    size_t i = 0;
    const size_t n = css.size();
    auto skipSpace = [&] {
        while (i < n && isSpace(css[i])) ++i;
    };
    while (true) {
        skipSpace();
        if (i >= n) break;
        // Selectors: everything up to the block, split at commas; none may hold a space.
        const size_t open = css.find('{', i);
        if (open == std::string_view::npos) return std::nullopt;
        std::vector<std::string> selectors;
        std::string_view list = css.substr(i, open - i);
        for (size_t s = 0; s <= list.size();) {
            size_t comma = list.find(',', s);
            if (comma == std::string_view::npos) comma = list.size();
            std::string name = trimmed(list.substr(s, comma - s));
            for (char c : name)
                if (isSpace(c)) return std::nullopt;
            if (name.empty()) return std::nullopt;
            selectors.push_back(std::move(name));
            s = comma + 1;
        }
        i = open + 1;
        // Declarations: a name runs to its colon (a semicolon or brace there is part of it),
        // a value to the next semicolon or closing brace. The text may end between two
        // declarations, but not inside one.
        Declarations decls;
        while (true) {
            skipSpace();
            if (i >= n) break;
            if (css[i] == '}') {
                ++i;
                break;
            }
            const size_t colon = css.find(':', i);
            if (colon == std::string_view::npos) return std::nullopt;
            std::string_view name = css.substr(i, colon - i);
            bool spaced = false;
            for (char c : name) {
                if (isSpace(c))
                    spaced = true;
                else if (spaced)
                    return std::nullopt; // a space inside a name
            }
            i = colon + 1;
            skipSpace();
            size_t end = i;
            while (end < n && css[end] != ';' && css[end] != '}') ++end;
            if (end >= n) return std::nullopt;
            std::string value(css.substr(i, end - i));
            if (!name.empty()) decls.emplace_back(propertyName(name), std::move(value));
            i = css[end] == ';' ? end + 1 : end;
        }
        for (auto& s : selectors) rules.push_back({std::move(s), decls});
    }
    return rules;
}

Object* ensureTable(Vm& vm, Object* self, const char* name) {
    if (Object* t = vm.get(self, name).asObject()) return t;
    Object* t = vm.newObject();
    vm.put(self, name, t);
    return t;
}

// A shallow copy of a style object (its values are shared); anything else is null.
Value copyStyle(Vm& vm, const Value& v) {
    Object* src = v.asObject();
    if (!src) return Value::null();
    Object* copy = vm.newObject();
    for (const std::string& key : vm.enumerate(src)) vm.put(copy, key, vm.get(src, key));
    return copy;
}

// Stores `style` (already a copy or null) under `name` and its transformed form.
void storeStyle(Vm& vm, Object* self, const std::string& name, const Value& style) {
    Object* css = ensureTable(vm, self, "_css");
    Object* styles = ensureTable(vm, self, "_styles");
    vm.put(css, name, style);
    Value arg[1] = {style};
    vm.put(styles, name, vm.callMethod(Value(self), "transform", Args(arg, 1)));
}

Value ctor(NativeCall&) { return Value(); }

Value getStyle(NativeCall& c) {
    Object* self = c.thisObject();
    if (!self || c.args.size() < 1) return Value::null();
    Object* css = c.vm.get(self, "_css").asObject();
    if (!css) return Value::null();
    return copyStyle(c.vm, c.vm.get(css, c.vm.toString(c.args[0])));
}

Value setStyle(NativeCall& c) {
    Object* self = c.thisObject();
    if (!self || c.args.size() < 1) return Value();
    storeStyle(c.vm, self, c.vm.toString(c.args[0]), copyStyle(c.vm, c.args[1]));
    return Value();
}

Value getStyleNames(NativeCall& c) {
    Object* self = c.thisObject();
    std::vector<Value> names;
    if (Object* css = self ? c.vm.get(self, "_css").asObject() : nullptr)
        for (const std::string& key : c.vm.enumerate(css)) names.emplace_back(key);
    return c.vm.newArray(names);
}

Value clear(NativeCall& c) {
    if (Object* self = c.thisObject()) {
        c.vm.put(self, "_css", c.vm.newObject());
        c.vm.put(self, "_styles", c.vm.newObject());
    }
    return Value();
}

// parse and parseCSS: merge the rules into this sheet, or change nothing and answer false.
Value parseCss(NativeCall& c) {
    Object* self = c.thisObject();
    if (!self) return false;
    auto rules = parseStyleSheet(c.vm.toString(c.args[0]));
    if (!rules) return false;
    for (Rule& r : *rules) {
        Object* style = c.vm.newObject();
        for (auto& [k, v] : r.declarations) c.vm.put(style, k, Value(v));
        storeStyle(c.vm, self, r.selector, style);
    }
    return true;
}

Value load(NativeCall& c) {
    Object* self = c.thisObject();
    if (!self || c.args.size() < 1) return false;
    Vm* vm = &c.vm;
    vm->addRoot(self);
    const bool asked = vm->host().loadData(
        vm->toString(c.args[0]), nullptr, 0, {}, [vm, self](bool ok, const std::string& text) {
            vm->removeRoot(self);
            Value a[1] = {ok ? Value(text) : Value()};
            vm->callMethod(Value(self), "onData", Args(a, 1));
        });
    if (!asked) vm->removeRoot(self);
    return asked;
}

// The default onData: parse what came, then tell onLoad whether it was a style sheet.
Value onData(NativeCall& c) {
    Object* self = c.thisObject();
    if (!self) return Value();
    Value ok = false;
    if (!c.args[0].isUndefined()) {
        Value a[1] = {c.args[0]};
        ok = c.vm.toBool(c.vm.callMethod(Value(self), "parse", Args(a, 1)));
    }
    Value a[1] = {ok};
    c.vm.callMethod(Value(self), "onLoad", Args(a, 1));
    return Value();
}

// ---- transform: a style object as a TextFormat ----

std::string lower(std::string s) {
    for (char& ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// What parseInt makes of a value: numbers are cut to whole ones, text is read as far as it
// holds a whole number ("12px" is 12), anything else is NaN.
double wholeNumber(Vm& vm, const Value& v) {
    if (v.isNumber()) return std::trunc(vm.toNumber(v));
    const std::string s = vm.toString(v);
    size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return std::nan("");
    double n = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) n = n * 10 + (s[i++] - '0');
    return neg ? -n : n;
}

// Exactly "#" and six hex digits; nothing else is a colour here.
std::optional<uint32_t> cssColor(Vm& vm, const Value& v) {
    if (!v.isString()) return std::nullopt;
    const std::string s = vm.toString(v);
    if (s.size() != 7 || s[0] != '#') return std::nullopt;
    uint32_t rgb = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        const char ch = s[i];
        int d = std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0'
                : (ch >= 'a' && ch <= 'f')                  ? ch - 'a' + 10
                : (ch >= 'A' && ch <= 'F')                  ? ch - 'A' + 10
                                                            : -1;
        if (d < 0) return std::nullopt;
        rgb = rgb << 4 | uint32_t(d);
    }
    return rgb;
}

// A font list loses the spaces before each name and its empty entries.
std::string fontList(const std::string& s) {
    std::string out;
    for (size_t b = 0; b <= s.size();) {
        size_t e = s.find(',', b);
        if (e == std::string::npos) e = s.size();
        size_t f = b;
        while (f < e && isSpace(s[f])) ++f;
        if (f < e) {
            if (!out.empty()) out += ',';
            out.append(s, f, e - f);
        }
        b = e + 1;
    }
    return out;
}

// The style's properties as a TextFormat. Keywords are matched exactly (only textAlign
// ignores case); numbers go through parseInt; false, 0, "" and missing properties are
// skipped.
Value transform(NativeCall& c) {
    // Only null and undefined give no format; other values without properties give the
    // defaults.
    if (c.args[0].isUndefined() || c.args[0].isNull()) return Value::null();
    Vm& vm = c.vm;
    Object* style = c.args[0].asObject();
    if (!style) style = vm.newObject();
    format::TextFormat f;
    f.kerning = false;
    Value v;
    auto has = [&](const char* name) {
        v = vm.get(style, name);
        return vm.toBool(v);
    };
    auto keyword = [&] { return v.isString() ? vm.toString(v) : std::string(); };
    if (has("color"))
        if (auto rgb = cssColor(vm, v)) f.color = *rgb;
    if (has("fontFamily")) f.font = fontList(vm.toString(v));
    if (has("fontSize"))
        if (double n = wholeNumber(vm, v); n > 0) f.size = n;
    auto flag = [&](const char* name, const char* on, const char* off, std::optional<bool>& out) {
        if (!has(name)) return;
        if (keyword() == on) out = true;
        else if (keyword() == off) out = false;
    };
    flag("fontStyle", "italic", "normal", f.italic);
    flag("fontWeight", "bold", "normal", f.bold);
    flag("textDecoration", "underline", "none", f.underline);
    if (has("kerning")) {
        const double n = wholeNumber(vm, v);
        f.kerning = keyword() == "true" || (!std::isnan(n) && n != 0);
    }
    if (has("textAlign")) {
        const std::string s = lower(keyword());
        if (s == "left") f.align = format::TextAlign::Left;
        else if (s == "right") f.align = format::TextAlign::Right;
        else if (s == "center") f.align = format::TextAlign::Center;
        else if (s == "justify") f.align = format::TextAlign::Justify;
    }
    auto orZero = [](double n) { return std::isnan(n) ? 0.0 : n; };
    if (has("letterSpacing")) f.letterSpacing = wholeNumber(vm, v);
    if (has("leading")) f.leading = orZero(wholeNumber(vm, v));
    if (has("marginLeft")) f.leftMargin = std::max(0.0, orZero(wholeNumber(vm, v)));
    if (has("marginRight")) f.rightMargin = std::max(0.0, orZero(wholeNumber(vm, v)));
    if (has("textIndent")) f.indent = orZero(wholeNumber(vm, v));
    Object* tf = newTextFormatObject(vm, f);
    std::string display = "block";
    if (has("display") && (keyword() == "inline" || keyword() == "none")) display = keyword();
    vm.put(tf, "display", Value(display));
    return tf;
}

} // namespace

void installStyleSheet(Vm& vm) {
    Object* textField = vm.get(vm.global, "TextField").asObject();
    if (!textField) return;
    textField->removeOwn("StyleSheet", true); // the placeholder class
    Object* proto = vm.newObject();
    vm.defineClass(textField, "StyleSheet", ctor, proto, Attr::DontEnum | Attr::OnlySwf7);
    vm.defineMethod(proto, "getStyle", getStyle, 0, kMethod);
    vm.defineMethod(proto, "setStyle", setStyle, 0, kMethod);
    vm.defineMethod(proto, "getStyleNames", getStyleNames, 0, kMethod);
    vm.defineMethod(proto, "clear", clear, 0, kMethod);
    vm.defineMethod(proto, "parseCSS", parseCss, 0, kMethod);
    vm.defineMethod(proto, "parse", parseCss, 0, kMethod);
    vm.defineMethod(proto, "load", load, 0, kMethod);
    vm.defineMethod(proto, "onData", onData, 0, kMethod);
    vm.defineMethod(proto, "transform", transform, 0, kMethod);
}

} // namespace yx::avm1
