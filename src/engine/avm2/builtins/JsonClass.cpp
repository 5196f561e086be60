// JSON: parse with an optional reviver and stringify with a replacer (function or key list)
// and indentation, as ECMAScript 5 defines them with Flash Player's differences: class
// instances give their public variables and getters as well as their dynamic properties,
// a replacer that is neither null, a Function nor an Array is a TypeError, and a space
// that is neither a String nor a Number is ignored.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/avm2/builtins/Builtins.h"

namespace yx::avm2 {

namespace {

// Nesting deeper than this is refused instead of exhausting the native stack.
constexpr int kMaxDepth = 4000;

FunctionObject* asFunction(const Value& v) {
    return v.isObject() ? dynamic_cast<FunctionObject*>(v.asObject()) : nullptr;
}

// ---- parse -----------------------------------------------------------------------------

class Parser {
public:
    Parser(Vm& vm, const std::u16string& s) : vm_(vm), s_(s) {}

    Value document() {
        Value v = value(0);
        space();
        if (i_ != s_.size()) fail();
        return v;
    }

private:
    [[noreturn]] void fail() { vm_.throwError(vm_.classes.syntaxError, 1132); }

    void space() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
    }
    bool take(char16_t c) {
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    bool word(std::u16string_view w) {
        if (s_.compare(i_, w.size(), w) != 0) return false;
        i_ += w.size();
        return true;
    }

    Value value(int depth) {
        if (depth > kMaxDepth) vm_.throwError(vm_.classes.error, 1023);
        space();
        if (i_ >= s_.size()) fail();
        char16_t c = s_[i_];
        if (c == '{') return object(depth);
        if (c == '[') return array(depth);
        if (c == '"') return Value::string(vm_.str(string()));
        if (c == '-' || (c >= '0' && c <= '9')) return number();
        if (word(u"true")) return Value::boolean(true);
        if (word(u"false")) return Value::boolean(false);
        if (word(u"null")) return Value::null();
        fail();
    }

    Value object(int depth) {
        ++i_;
        Object* o = vm_.newObject();
        space();
        if (take('}')) return Value::object(o);
        for (;;) {
            space();
            if (i_ >= s_.size() || s_[i_] != '"') fail();
            String* key = vm_.str(string());
            space();
            if (!take(':')) fail();
            Value v = value(depth + 1);
            vm_.setProperty(Value::object(o), Name::qname(vm_.publicNs, key), v);
            space();
            if (take('}')) return Value::object(o);
            if (!take(',')) fail();
        }
    }

    Value array(int depth) {
        ++i_;
        std::vector<Value> items;
        space();
        if (take(']')) return Value::object(vm_.newArray());
        for (;;) {
            items.push_back(value(depth + 1));
            space();
            if (take(']')) return Value::object(vm_.newArray(std::move(items)));
            if (!take(',')) fail();
        }
    }

    static int hex(char16_t c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    std::u16string string() {
        ++i_; // opening quote
        std::u16string out;
        for (;;) {
            if (i_ >= s_.size()) fail();
            char16_t c = s_[i_++];
            if (c == '"') return out;
            if (c < 0x20) fail();
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ >= s_.size()) fail();
            char16_t e = s_[i_++];
            switch (e) {
            case '"': out += u'"'; break;
            case '\\': out += u'\\'; break;
            case '/': out += u'/'; break;
            case 'b': out += u'\b'; break;
            case 'f': out += u'\f'; break;
            case 'n': out += u'\n'; break;
            case 'r': out += u'\r'; break;
            case 't': out += u'\t'; break;
            case 'u': {
                if (i_ + 4 > s_.size()) fail();
                int v = 0;
                for (int k = 0; k < 4; ++k) {
                    int h = hex(s_[i_++]);
                    if (h < 0) fail();
                    v = v * 16 + h;
                }
                out += char16_t(v);
                break;
            }
            default: fail();
            }
        }
    }

    Value number() {
        size_t start = i_;
        take('-');
        if (take('0')) {
        } else if (i_ < s_.size() && s_[i_] >= '1' && s_[i_] <= '9') {
            while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
        } else {
            fail();
        }
        auto digits = [&] {
            size_t d = i_;
            while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
            if (i_ == d) fail();
        };
        if (take('.')) digits();
        if (take('e') || take('E')) {
            if (!take('+')) take('-');
            digits();
        }
        std::string text(s_.begin() + long(start), s_.begin() + long(i_));
        return Value::numberOrInt(std::strtod(text.c_str(), nullptr));
    }

    Vm& vm_;
    const std::u16string& s_;
    size_t i_ = 0;
};

// The keys a value's own properties are visited by: array indices, or an object's public
// fixed properties (variables in declaration order, then getters) and its dynamic ones.
std::vector<String*> ownKeys(Vm& vm, Object* o) {
    std::vector<String*> keys;
    if (ArrayObject* a = asArray(Value::object(o))) {
        for (size_t i = 0; i < arrayItems(a).size(); ++i) keys.push_back(vm.str(std::to_string(i)));
    } else if (o->cls && o->traits && o->cls != vm.classes.object) {
        std::vector<std::pair<uint32_t, String*>> slots;
        std::vector<String*> getters;
        for (const auto& [local, bindings] : o->traits->names)
            for (const Binding& b : bindings) {
                if (!b.ns || !b.ns->isPublic()) continue;
                if (b.kind == BindingKind::Slot || b.kind == BindingKind::Const) slots.push_back({b.slot, vm.str(local)});
                else if (b.kind == BindingKind::Accessor && b.method != UINT32_MAX) getters.push_back(vm.str(local));
            }
        std::sort(slots.begin(), slots.end(), [](auto& x, auto& y) { return x.first < y.first; });
        std::sort(getters.begin(), getters.end(), [](String* x, String* y) { return x->text < y->text; });
        for (auto& s : slots) keys.push_back(s.second);
        keys.insert(keys.end(), getters.begin(), getters.end());
    }
    for (const auto& e : o->dyn.entries())
        if (!e.deleted && !e.dontEnum && e.key.isString()) keys.push_back(e.key.asString());
    return keys;
}

Value walk(Vm& vm, const Value& reviver, const Value& holder, String* key, int depth) {
    if (depth > kMaxDepth) vm.throwError(vm.classes.error, 1023);
    Name name = Name::qname(vm.publicNs, key);
    Value val = vm.getProperty(holder, name);
    if (val.isObject() && !asFunction(val)) {
        for (String* k : ownKeys(vm, val.asObject())) {
            Value nv = walk(vm, reviver, val, k, depth + 1);
            Name kn = Name::qname(vm.publicNs, k);
            if (nv.isUndefined()) vm.deleteProperty(val, kn);
            else vm.setProperty(val, kn, nv);
        }
    }
    Value args[] = {Value::string(key), val};
    return vm.call(reviver, holder, args);
}

Value parse(Vm& vm, Value, std::span<const Value> a) {
    Value text = arg(a, 0);
    if (text.isNullish()) vm.throwError(vm.classes.syntaxError, 1132);
    Value reviver = arg(a, 1);
    if (!reviver.isNullish() && !asFunction(reviver))
        vm.throwTypeError(1034, {vm.describeForError(reviver), "Function"});
    std::u16string s = vm.toU16(text);
    Value result = Parser(vm, s).document();
    if (reviver.isNullish()) return result;
    Object* root = vm.newObject();
    String* empty = vm.emptyString();
    root->dyn.set(empty, result);
    return walk(vm, reviver, Value::object(root), empty, 0);
}

// ---- stringify -------------------------------------------------------------------------

class Writer {
public:
    Writer(Vm& vm, Value replacerFn, std::vector<String*> keys, bool hasKeys, std::u16string gap)
        : vm_(vm), fn_(replacerFn), keys_(std::move(keys)), hasKeys_(hasKeys), gap_(std::move(gap)) {}

    // Appends the text of holder[key] (given as `v`); false when it has none (undefined).
    bool write(const Value& holder, String* key, Value v, std::u16string& out) {
        if (v.isObject()) {
            Name toJson = Name::qname(vm_.publicNs, vm_.str("toJSON"));
            if (vm_.hasProperty(v, toJson)) {
                Value f = vm_.getProperty(v, toJson);
                if (asFunction(f)) {
                    Value args[] = {Value::string(key)};
                    v = vm_.call(f, v, args);
                }
            }
        }
        if (!fn_.isNullish()) {
            Value args[] = {Value::string(key), v};
            v = vm_.call(fn_, holder, args);
        }
        if (v.isUndefined()) return false;
        if (v.isNull()) {
            out += u"null";
        } else if (v.isBoolean()) {
            out += v.asBool() ? u"true" : u"false";
        } else if (v.isString()) {
            quote(v.asString()->text, out);
        } else if (v.isNumeric()) {
            if (std::isfinite(v.numeric())) out += vm_.toU16(v);
            else out += u"null";
        } else if (asFunction(v)) {
            return false;
        } else {
            Object* o = v.asObject();
            if (std::find(stack_.begin(), stack_.end(), o) != stack_.end()) vm_.throwTypeError(1129);
            if (stack_.size() > size_t(kMaxDepth)) vm_.throwError(vm_.classes.error, 1023);
            stack_.push_back(o);
            if (ArrayObject* a = asArray(v)) writeArray(o, a, out);
            else writeObject(o, out);
            stack_.pop_back();
        }
        return true;
    }

private:
    void quote(const std::u16string& s, std::u16string& out) {
        static const char16_t* kHex = u"0123456789abcdef";
        out += u'"';
        for (char16_t c : s) {
            switch (c) {
            case '"': out += u"\\\""; break;
            case '\\': out += u"\\\\"; break;
            case '\b': out += u"\\b"; break;
            case '\f': out += u"\\f"; break;
            case '\n': out += u"\\n"; break;
            case '\r': out += u"\\r"; break;
            case '\t': out += u"\\t"; break;
            default:
                if (c < 0x20) {
                    out += u"\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += c;
                }
            }
        }
        out += u'"';
    }

    void open(std::u16string& out, const std::vector<std::u16string>& parts, char16_t l, char16_t r) {
        out += l;
        if (parts.empty()) {
            out += r;
            return;
        }
        std::u16string stepback = indent_;
        indent_ += gap_;
        for (size_t i = 0; i < parts.size(); ++i) {
            if (i) out += u',';
            if (!gap_.empty()) {
                out += u'\n';
                out += indent_;
            }
            out += parts[i];
        }
        indent_ = stepback;
        if (!gap_.empty()) {
            out += u'\n';
            out += indent_;
        }
        out += r;
    }

    void writeArray(Object* o, ArrayObject* a, std::u16string& out) {
        std::vector<std::u16string> parts;
        std::u16string saved = indent_;
        indent_ += gap_;
        Value holder = Value::object(o);
        for (size_t i = 0; i < arrayItems(a).size(); ++i) {
            std::u16string part;
            Value item = arrayItems(a)[i];
            if (!write(holder, vm_.str(std::to_string(i)), item, part)) part = u"null";
            parts.push_back(std::move(part));
        }
        indent_ = saved;
        open(out, parts, '[', ']');
    }

    void writeObject(Object* o, std::u16string& out) {
        std::vector<std::u16string> parts;
        std::u16string saved = indent_;
        indent_ += gap_;
        Value holder = Value::object(o);
        std::vector<String*> keys = hasKeys_ ? keys_ : ownKeys(vm_, o);
        for (String* k : keys) {
            Name n = Name::qname(vm_.publicNs, k);
            if (hasKeys_ && !vm_.hasProperty(holder, n)) continue;
            std::u16string part;
            quote(k->text, part);
            part += u':';
            if (!gap_.empty()) part += u' ';
            if (write(holder, k, vm_.getProperty(holder, n), part)) parts.push_back(std::move(part));
        }
        indent_ = saved;
        open(out, parts, '{', '}');
    }

    Vm& vm_;
    Value fn_;
    std::vector<String*> keys_;
    bool hasKeys_;
    std::u16string gap_, indent_;
    std::vector<Object*> stack_;
};

Value stringify(Vm& vm, Value, std::span<const Value> a) {
    Value value = arg(a, 0);
    Value replacer = a.size() > 1 ? a[1] : Value::null();
    Value space = a.size() > 2 ? a[2] : Value::null();
    ArrayObject* list = asArray(replacer);
    if (!replacer.isNull() && !asFunction(replacer) && !list) vm.throwTypeError(1131);
    std::vector<String*> keys;
    if (list) {
        for (const Value& k : arrayItems(list)) {
            if (!k.isString() && !k.isNumeric()) continue;
            String* s = vm.toString(k);
            if (std::none_of(keys.begin(), keys.end(), [&](String* x) { return x->text == s->text; })) keys.push_back(s);
        }
    }
    std::u16string gap;
    if (space.isString()) {
        gap = space.asString()->text.substr(0, 10);
    } else if (space.isNumeric()) {
        double n = std::min(10.0, std::floor(space.numeric()));
        if (n >= 1) gap.assign(size_t(n), u' ');
    }
    Writer w(vm, list ? Value::null() : replacer, std::move(keys), list != nullptr, std::move(gap));
    Object* root = vm.newObject();
    String* empty = vm.emptyString();
    root->dyn.set(empty, value);
    std::u16string out;
    // Nothing to write (undefined, a function): the String result is null.
    if (!w.write(Value::object(root), empty, value, out)) return Value::null();
    return Value::string(vm.str(out));
}

} // namespace

void installJsonClass(Vm& vm) {
    ClassObject* c = vm.defineClass("", "JSON", nullptr, nullptr);
    c->isFinal = c->isSealed = true;
    vm.staticMethod(c, "parse", &parse, 2);
    vm.staticMethod(c, "stringify", &stringify, 3);
    // JSON came with Flash Player 11 (SWF 13); older movies may define their own.
    vm.gateDefinition("JSON", 13);
}

} // namespace yx::avm2
