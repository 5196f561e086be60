#include "support/Toml.h"

#include <cstdlib>

namespace yxswf {

TomlValue::TomlValue() = default;
TomlValue::TomlValue(const TomlValue&) = default;
TomlValue::TomlValue(TomlValue&&) noexcept = default;
TomlValue& TomlValue::operator=(const TomlValue&) = default;
TomlValue& TomlValue::operator=(TomlValue&&) noexcept = default;
TomlValue::~TomlValue() = default;

const TomlValue* TomlValue::get(std::string_view key) const {
    for (const auto& [k, v] : table)
        if (k == key) return &v;
    return nullptr;
}

TomlValue* TomlValue::getMutable(std::string_view key) {
    for (auto& [k, v] : table)
        if (k == key) return &v;
    return nullptr;
}

std::string TomlValue::str(std::string_view key, std::string fallback) const {
    const TomlValue* v = get(key);
    return v && v->isString() ? v->string : fallback;
}

double TomlValue::num(std::string_view key, double fallback) const {
    const TomlValue* v = get(key);
    return v && v->isNumber() ? v->number : fallback;
}

bool TomlValue::flag(std::string_view key, bool fallback) const {
    const TomlValue* v = get(key);
    return v && v->type == Type::Bool ? v->boolean : fallback;
}

namespace {

class Parser {
public:
    explicit Parser(std::string_view t) : t_(t) {}

    TomlResult run() {
        TomlResult r;
        r.root.type = TomlValue::Type::Table;
        TomlValue* current = &r.root;
        while (true) {
            skipSpaceAndComments(true);
            if (pos_ >= t_.size()) break;
            if (t_[pos_] == '[') {
                bool arrayOfTables = pos_ + 1 < t_.size() && t_[pos_ + 1] == '[';
                pos_ += arrayOfTables ? 2 : 1;
                skipSpace();
                std::string name = key();
                skipSpace();
                if (!expect(']') || (arrayOfTables && !expect(']'))) return fail(r, "bad table header");
                TomlValue* slot = r.root.getMutable(name);
                if (arrayOfTables) {
                    if (!slot) {
                        r.root.table.emplace_back(name, TomlValue{});
                        slot = &r.root.table.back().second;
                        slot->type = TomlValue::Type::Array;
                    }
                    if (slot->type != TomlValue::Type::Array) return fail(r, "'" + name + "' is not an array");
                    slot->array.emplace_back();
                    slot->array.back().type = TomlValue::Type::Table;
                    current = &slot->array.back();
                } else {
                    if (!slot) {
                        r.root.table.emplace_back(name, TomlValue{});
                        slot = &r.root.table.back().second;
                        slot->type = TomlValue::Type::Table;
                    }
                    if (slot->type != TomlValue::Type::Table) return fail(r, "'" + name + "' is not a table");
                    current = slot;
                }
                if (!endOfLine()) return fail(r, "text after table header");
                continue;
            }
            std::string k = key();
            if (k.empty()) return fail(r, "expected a key");
            skipSpace();
            if (!expect('=')) return fail(r, "expected '=' after '" + k + "'");
            skipSpace();
            TomlValue v;
            if (!value(v)) return fail(r, error_.empty() ? "bad value for '" + k + "'" : error_);
            if (current->get(k)) return fail(r, "duplicate key '" + k + "'");
            current->table.emplace_back(std::move(k), std::move(v));
            if (!endOfLine()) return fail(r, "text after value");
        }
        return r;
    }

private:
    TomlResult& fail(TomlResult& r, std::string what) {
        int line = 1;
        for (size_t i = 0; i < pos_ && i < t_.size(); ++i)
            if (t_[i] == '\n') ++line;
        r.error = "line " + std::to_string(line) + ": " + what;
        return r;
    }

    void skipSpace() {
        while (pos_ < t_.size() && (t_[pos_] == ' ' || t_[pos_] == '\t')) ++pos_;
    }
    void skipSpaceAndComments(bool newlines) {
        while (pos_ < t_.size()) {
            char c = t_[pos_];
            if (c == ' ' || c == '\t' || (newlines && (c == '\n' || c == '\r'))) {
                ++pos_;
            } else if (c == '#') {
                while (pos_ < t_.size() && t_[pos_] != '\n') ++pos_;
            } else {
                break;
            }
        }
    }
    bool endOfLine() {
        skipSpaceAndComments(false);
        if (pos_ >= t_.size()) return true;
        if (t_[pos_] == '\r') ++pos_;
        if (pos_ < t_.size() && t_[pos_] == '\n') {
            ++pos_;
            return true;
        }
        return false;
    }
    bool expect(char c) {
        if (pos_ < t_.size() && t_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    std::string key() {
        if (pos_ < t_.size() && (t_[pos_] == '"' || t_[pos_] == '\'')) {
            TomlValue v;
            return stringValue(v) ? v.string : std::string{};
        }
        size_t start = pos_;
        while (pos_ < t_.size()) {
            char c = t_[pos_];
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '_' || c == '-')
                ++pos_;
            else
                break;
        }
        return std::string(t_.substr(start, pos_ - start));
    }

    static void appendUtf8(std::string& out, unsigned long cp) {
        if (cp < 0x80) out += char(cp);
        else if (cp < 0x800) { out += char(0xC0 | cp >> 6); out += char(0x80 | (cp & 0x3F)); }
        else if (cp < 0x10000) { out += char(0xE0 | cp >> 12); out += char(0x80 | (cp >> 6 & 0x3F)); out += char(0x80 | (cp & 0x3F)); }
        else { out += char(0xF0 | cp >> 18); out += char(0x80 | (cp >> 12 & 0x3F)); out += char(0x80 | (cp >> 6 & 0x3F)); out += char(0x80 | (cp & 0x3F)); }
    }

    bool stringValue(TomlValue& v) {
        v.type = TomlValue::Type::String;
        char quote = t_[pos_++];
        while (pos_ < t_.size() && t_[pos_] != '\n') {
            char c = t_[pos_++];
            if (c == quote) return true;
            if (c == '\\' && quote == '"') {
                if (pos_ >= t_.size()) break;
                char e = t_[pos_++];
                switch (e) {
                case 'n': v.string += '\n'; break;
                case 't': v.string += '\t'; break;
                case 'r': v.string += '\r'; break;
                case '"': v.string += '"'; break;
                case '\\': v.string += '\\'; break;
                case 'b': v.string += '\b'; break;
                case 'f': v.string += '\f'; break;
                case 'u':
                case 'U': {
                    size_t n = e == 'u' ? 4 : 8;
                    if (pos_ + n > t_.size()) return false;
                    std::string hex(t_.substr(pos_, n));
                    pos_ += n;
                    appendUtf8(v.string, std::strtoul(hex.c_str(), nullptr, 16));
                    break;
                }
                default: error_ = "unknown escape"; return false;
                }
                continue;
            }
            v.string += c;
        }
        error_ = "unterminated string";
        return false;
    }

    bool value(TomlValue& v) {
        if (pos_ >= t_.size()) return false;
        char c = t_[pos_];
        if (c == '"' || c == '\'') return stringValue(v);
        if (c == '[') {
            ++pos_;
            v.type = TomlValue::Type::Array;
            while (true) {
                skipSpaceAndComments(true);
                if (expect(']')) return true;
                TomlValue item;
                if (!value(item)) return false;
                v.array.push_back(std::move(item));
                skipSpaceAndComments(true);
                if (expect(',')) continue;
                if (expect(']')) return true;
                return false;
            }
        }
        if (c == '{') {
            ++pos_;
            v.type = TomlValue::Type::Table;
            skipSpace();
            if (expect('}')) return true;
            while (true) {
                skipSpace();
                std::string k = key();
                if (k.empty()) return false;
                skipSpace();
                if (!expect('=')) return false;
                skipSpace();
                TomlValue item;
                if (!value(item)) return false;
                v.table.emplace_back(std::move(k), std::move(item));
                skipSpace();
                if (expect(',')) continue;
                if (expect('}')) return true;
                return false;
            }
        }
        if (t_.substr(pos_, 4) == "true") {
            pos_ += 4;
            v.type = TomlValue::Type::Bool;
            v.boolean = true;
            return true;
        }
        if (t_.substr(pos_, 5) == "false") {
            pos_ += 5;
            v.type = TomlValue::Type::Bool;
            return true;
        }
        size_t start = pos_;
        while (pos_ < t_.size() && std::string_view("+-0123456789.eE_xabcdfinABCDFINo").find(t_[pos_]) != std::string_view::npos)
            ++pos_;
        std::string num;
        for (char d : t_.substr(start, pos_ - start))
            if (d != '_') num += d;
        if (num.empty()) return false;
        char* end = nullptr;
        v.type = TomlValue::Type::Number;
        if (num == "inf" || num == "+inf") v.number = 1e308 * 10;
        else if (num == "-inf") v.number = -1e308 * 10;
        else if (num == "nan" || num == "+nan" || num == "-nan") v.number = std::strtod("nan", nullptr);
        else {
            v.number = std::strtod(num.c_str(), &end);
            if (!end || *end) return false;
        }
        return true;
    }

    std::string_view t_;
    size_t pos_ = 0;
    std::string error_;
};

} // namespace

TomlResult parseToml(std::string_view text) { return Parser(text).run(); }

} // namespace yxswf
