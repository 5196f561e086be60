// flash.utils.ByteArray: a growable byte buffer read and written at a position in either
// byte order, with text in UTF-8 and other character sets, zlib/deflate compression and AMF.
#include <iconv.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "engine/avm2/builtins/Builtins.h"
#include "engine/avm2/builtins/ByteArrayObject.h"

namespace yx::avm2 {

namespace {

[[noreturn]] void throwNamed(Vm& vm, std::u16string_view cls, int id) {
    ClassObject* c = vm.findClass(cls);
    vm.throwError(c ? c : vm.classes.error, id);
}

bool byteIndex(const Value& key, size_t& i) {
    if (key.isInt()) {
        if (key.asInt() < 0) return false;
        i = size_t(key.asInt());
        return true;
    }
    if (key.isUInt()) {
        i = key.asUInt();
        return true;
    }
    if (key.isDouble()) {
        double d = key.asDouble();
        if (!(d >= 0 && d < 4294967295.0 && d == std::trunc(d))) return false;
        i = size_t(d);
        return true;
    }
    uint32_t u;
    if (key.isString() && Vm::isArrayIndex(key.asString()->text, u)) {
        i = u;
        return true;
    }
    return false;
}

constexpr size_t kMaxLength = size_t(1) << 30; // more than Flash Player would allocate

} // namespace

const uint8_t* ByteArrayObject::take(Vm& vm, size_t n) {
    if (position > bytes.size() || bytes.size() - position < n) throwNamed(vm, u"flash.errors.EOFError", 2030);
    const uint8_t* p = bytes.data() + position;
    position += n;
    return p;
}

void ByteArrayObject::put(const void* data, size_t n) {
    if (position + n > bytes.size()) bytes.resize(position + n);
    if (n) std::memcpy(bytes.data() + position, data, n);
    position += n;
}

uint64_t ByteArrayObject::readUnsigned(Vm& vm, size_t n) {
    const uint8_t* p = take(vm, n);
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= uint64_t(p[littleEndian ? i : n - 1 - i]) << (8 * i);
    return v;
}

void ByteArrayObject::writeUnsigned(uint64_t v, size_t n) {
    uint8_t b[8];
    for (size_t i = 0; i < n; ++i) b[littleEndian ? i : n - 1 - i] = uint8_t(v >> (8 * i));
    put(b, n);
}

bool ByteArrayObject::getSpecial(Vm&, const Value& key, Value& out) {
    size_t i;
    if (!byteIndex(key, i)) return false;
    out = i < bytes.size() ? Value::integer(bytes[i]) : Value();
    return true;
}

bool ByteArrayObject::setSpecial(Vm& vm, const Value& key, const Value& v) {
    size_t i;
    if (!byteIndex(key, i)) return false;
    if (i >= kMaxLength) vm.throwError(vm.classes.error, 1000);
    uint8_t b = uint8_t(vm.toInt32(v)); // may run script that resizes the array
    if (i >= bytes.size()) bytes.resize(i + 1);
    bytes[i] = b;
    return true;
}

bool ByteArrayObject::hasSpecial(Vm&, const Value& key) {
    size_t i;
    return byteIndex(key, i) && i < bytes.size();
}

bool ByteArrayObject::deleteSpecial(Vm&, const Value& key, bool& result) {
    size_t i;
    if (!byteIndex(key, i)) return false;
    result = false;
    return true;
}

ByteArrayObject* asByteArray(const Value& v) {
    return v.isObject() ? dynamic_cast<ByteArrayObject*>(v.asObject()) : nullptr;
}

namespace {

// Each machine keeps its own ByteArray state (the alias registry, the default encoding) in
// slots of its ByteArray class, under a namespace no movie can name.
const Ns* registryNs(Vm& vm) { return vm.ns(NsKind::PackageInternal, u"yx.amf.registry"); }

ClassObject* byteArrayClass(Vm& vm) { return vm.findClass(u"flash.utils.ByteArray"); }

Value* hiddenSlot(Vm& vm, std::u16string_view name) {
    ClassObject* c = byteArrayClass(vm);
    const Binding* b = c ? c->traits->find(std::u16string(name), registryNs(vm)) : nullptr;
    return b ? &c->slots[b->slot] : nullptr;
}

void addHiddenSlot(Vm& vm, ClassObject* c, std::u16string_view name, Value v) {
    Traits* t = c->traits;
    SlotInfo si;
    si.initial = v;
    si.typeResolved = true;
    t->slots.push_back(si);
    c->slots.resize(t->slots.size());
    c->slots.back() = v;
    t->add(std::u16string(name), Binding{registryNs(vm), BindingKind::Slot, uint32_t(t->slots.size() - 1)});
}

uint32_t defaultEncoding(Vm& vm) {
    Value* v = hiddenSlot(vm, u"defaultEncoding");
    return v ? vm.toUint32(*v) : 3;
}

Object* allocByteArray(Vm& vm, ClassObject* cls) {
    auto* b = vm.heap.make<ByteArrayObject>(cls->instanceTraits, cls->prototype);
    b->cls = cls;
    b->objectEncoding = defaultEncoding(vm);
    return b;
}

ByteArrayObject* self(Vm& vm, const Value& v) {
    ByteArrayObject* b = asByteArray(v);
    if (!b) vm.throwTypeError(1034, {vm.describeForError(v), "flash.utils.ByteArray"});
    return b;
}

Value uintValue(uint64_t n) { return n <= 0x7FFFFFFF ? Value::integer(int32_t(n)) : Value::uinteger(uint32_t(n)); }

// --- text -------------------------------------------------------------------------------------

// UTF-8 bytes up to the first NUL, a leading byte-order mark skipped.
std::u16string utf8Text(const uint8_t* p, size_t n) {
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
        p += 3;
        n -= 3;
    }
    size_t len = 0;
    while (len < n && p[len]) ++len;
    return fromUtf8(std::string_view(reinterpret_cast<const char*>(p), len));
}

std::u16string utf16Text(const uint8_t* p, size_t n, bool little, bool keepNul = false) {
    std::u16string out;
    for (size_t i = 0; i + 1 < n; i += 2) {
        char16_t c = little ? char16_t(p[i] | p[i + 1] << 8) : char16_t(p[i] << 8 | p[i + 1]);
        if (!c && !keepNul) break;
        out += c;
    }
    return out;
}

std::string lower(std::u16string_view s) {
    std::string o;
    for (char16_t c : s) o += c < 0x80 ? char(std::tolower(int(c))) : '?';
    return o;
}

// The iconv name of a Flash Player character set name; empty: UTF-8.
std::string charsetName(std::u16string_view cs) {
    std::string n = lower(cs);
    if (n == "utf-8" || n == "utf8" || n.empty()) return {};
    if (n == "unicode" || n == "utf-16" || n == "utf-16le") return "UTF-16LE";
    if (n == "utf-16be" || n == "unicodefffe") return "UTF-16BE";
    return n;
}

std::string convert(const std::string& from, const std::string& to, const std::string& in, bool& ok) {
    ok = false;
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == iconv_t(-1)) return {};
    std::string out(in.size() * 4 + 8, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1)) break;
        if (errno != EILSEQ && errno != EINVAL) break;
        ++src; // an undecodable byte is skipped
        --srcLeft;
    }
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    ok = true;
    return out;
}

std::u16string decodeCharset(const uint8_t* p, size_t n, std::u16string_view cs) {
    std::string name = charsetName(cs);
    if (name.empty()) return utf8Text(p, n);
    if (name == "UTF-16LE" || name == "UTF-16BE") return utf16Text(p, n, name == "UTF-16LE");
    bool ok;
    std::string utf8 = convert(name, "UTF-8", std::string(reinterpret_cast<const char*>(p), n), ok);
    if (!ok) return utf8Text(p, n);
    return utf8Text(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size());
}

std::string encodeCharset(const std::u16string& s, std::u16string_view cs) {
    std::string name = charsetName(cs);
    std::string utf8 = toUtf8(s);
    if (name.empty()) return utf8;
    if (name == "UTF-16LE" || name == "UTF-16BE") {
        std::string out;
        for (char16_t c : s) {
            char hi = char(c >> 8), lo = char(c & 0xFF);
            out += name == "UTF-16LE" ? lo : hi;
            out += name == "UTF-16LE" ? hi : lo;
        }
        return out;
    }
    bool ok;
    std::string out = convert("UTF-8", name, utf8, ok);
    return ok ? out : utf8;
}

// --- properties -------------------------------------------------------------------------------

Value getLength(Vm& vm, Value s, std::span<const Value>) { return uintValue(self(vm, s)->bytes.size()); }
Value setLength(Vm& vm, Value s, std::span<const Value> a) {
    ByteArrayObject* b = self(vm, s);
    uint32_t n = vm.toUint32(arg(a, 0));
    if (n >= kMaxLength) vm.throwError(vm.classes.error, 1000);
    b->bytes.resize(n);
    if (b->position > n) b->position = n;
    return Value();
}
Value getPosition(Vm& vm, Value s, std::span<const Value>) { return uintValue(self(vm, s)->position); }
Value setPosition(Vm& vm, Value s, std::span<const Value> a) {
    self(vm, s)->position = vm.toUint32(arg(a, 0));
    return Value();
}
Value getAvailable(Vm& vm, Value s, std::span<const Value>) {
    ByteArrayObject* b = self(vm, s);
    return uintValue(b->position < b->bytes.size() ? b->bytes.size() - b->position : 0);
}
Value getEndian(Vm& vm, Value s, std::span<const Value>) {
    return vm.strValue(self(vm, s)->littleEndian ? "littleEndian" : "bigEndian");
}
Value setEndian(Vm& vm, Value s, std::span<const Value> a) {
    ByteArrayObject* b = self(vm, s);
    std::u16string e = arg(a, 0).isNullish() ? u"" : vm.toU16(arg(a, 0));
    if (e == u"bigEndian") b->littleEndian = false;
    else if (e == u"littleEndian") b->littleEndian = true;
    else vm.throwArgumentError(2008, {"type"});
    return Value();
}
Value getEncoding(Vm& vm, Value s, std::span<const Value>) { return uintValue(self(vm, s)->objectEncoding); }
Value setEncoding(Vm& vm, Value s, std::span<const Value> a) {
    uint32_t e = vm.toUint32(arg(a, 0));
    if (e != 0 && e != 3) vm.throwArgumentError(2008, {"objectEncoding"});
    self(vm, s)->objectEncoding = e;
    return Value();
}
Value getDefaultEncoding(Vm& vm, Value, std::span<const Value>) { return uintValue(defaultEncoding(vm)); }
Value setDefaultEncoding(Vm& vm, Value, std::span<const Value> a) {
    uint32_t e = vm.toUint32(arg(a, 0));
    if (e != 0 && e != 3) vm.throwArgumentError(2008, {"objectEncoding"});
    if (Value* slot = hiddenSlot(vm, u"defaultEncoding")) *slot = Value::integer(int32_t(e));
    return Value();
}

// --- reading and writing ------------------------------------------------------------------------

Value readBoolean(Vm& vm, Value s, std::span<const Value>) { return Value::boolean(*self(vm, s)->take(vm, 1) != 0); }
Value readByte(Vm& vm, Value s, std::span<const Value>) { return Value::integer(int8_t(*self(vm, s)->take(vm, 1))); }
Value readUnsignedByte(Vm& vm, Value s, std::span<const Value>) { return Value::integer(*self(vm, s)->take(vm, 1)); }
Value readShort(Vm& vm, Value s, std::span<const Value>) { return Value::integer(int16_t(self(vm, s)->readUnsigned(vm, 2))); }
Value readUnsignedShort(Vm& vm, Value s, std::span<const Value>) {
    return Value::integer(int32_t(self(vm, s)->readUnsigned(vm, 2)));
}
Value readInt(Vm& vm, Value s, std::span<const Value>) { return Value::integer(int32_t(self(vm, s)->readUnsigned(vm, 4))); }
Value readUnsignedInt(Vm& vm, Value s, std::span<const Value>) { return uintValue(self(vm, s)->readUnsigned(vm, 4)); }
Value readFloat(Vm& vm, Value s, std::span<const Value>) {
    uint32_t u = uint32_t(self(vm, s)->readUnsigned(vm, 4));
    float f;
    std::memcpy(&f, &u, 4);
    return Value::number(f);
}
Value readDouble(Vm& vm, Value s, std::span<const Value>) {
    uint64_t u = self(vm, s)->readUnsigned(vm, 8);
    double d;
    std::memcpy(&d, &u, 8);
    return Value::number(d);
}

Value writeBoolean(Vm& vm, Value s, std::span<const Value> a) {
    self(vm, s)->writeUnsigned(vm.toBoolean(arg(a, 0)) ? 1 : 0, 1);
    return Value();
}
template <size_t N> Value writeInteger(Vm& vm, Value s, std::span<const Value> a) {
    ByteArrayObject* b = self(vm, s);
    b->writeUnsigned(uint32_t(vm.toInt32(arg(a, 0))), N);
    return Value();
}
Value writeUnsignedInt(Vm& vm, Value s, std::span<const Value> a) {
    ByteArrayObject* b = self(vm, s);
    b->writeUnsigned(vm.toUint32(arg(a, 0)), 4);
    return Value();
}
Value writeFloat(Vm& vm, Value s, std::span<const Value> a) {
    ByteArrayObject* b = self(vm, s);
    float f = float(vm.toNumber(arg(a, 0)));
    uint32_t u;
    std::memcpy(&u, &f, 4);
    b->writeUnsigned(u, 4);
    return Value();
}
Value writeDouble(Vm& vm, Value s, std::span<const Value> a) {
    ByteArrayObject* b = self(vm, s);
    double d = vm.toNumber(arg(a, 0));
    uint64_t u;
    std::memcpy(&u, &d, 8);
    b->writeUnsigned(u, 8);
    return Value();
}

Value readUTFBytes(Vm& vm, Value s, std::span<const Value> a) {
    ByteArrayObject* b = self(vm, s);
    uint32_t n = vm.toUint32(arg(a, 0));
    const uint8_t* p = b->take(vm, n);
    return Value::string(vm.str(utf8Text(p, n)));
}
Value readUTF(Vm& vm, Value s, std::span<const Value>) {
    ByteArrayObject* b = self(vm, s);
    size_t n = size_t(b->readUnsigned(vm, 2));
    const uint8_t* p = b->take(vm, n);
    return Value::string(vm.str(utf8Text(p, n)));
}
Value writeUTFBytes(Vm& vm, Value s, std::span<const Value> a) {
    ByteArrayObject* b = self(vm, s);
    std::string t = vm.toUtf8(arg(a, 0));
    b->put(t.data(), t.size());
    return Value();
}
Value writeUTF(Vm& vm, Value s, std::span<const Value> a) {
    ByteArrayObject* b = self(vm, s);
    std::string t = vm.toUtf8(arg(a, 0));
    if (t.size() > 65535) vm.throwRangeError(2006);
    b->writeUnsigned(t.size(), 2);
    b->put(t.data(), t.size());
    return Value();
}
Value readMultiByte(Vm& vm, Value s, std::span<const Value> a) {
    ByteArrayObject* b = self(vm, s);
    uint32_t n = vm.toUint32(arg(a, 0));
    const uint8_t* p = b->take(vm, n);
    return Value::string(vm.str(decodeCharset(p, n, vm.toU16(arg(a, 1)))));
}
Value writeMultiByte(Vm& vm, Value s, std::span<const Value> a) {
    ByteArrayObject* b = self(vm, s);
    std::string t = encodeCharset(vm.toU16(arg(a, 0)), vm.toU16(arg(a, 1)));
    b->put(t.data(), t.size());
    return Value();
}

// readBytes(into, offset, length): length 0 means all that is left.
Value readBytes(Vm& vm, Value s, std::span<const Value> a) {
    ByteArrayObject* b = self(vm, s);
    ByteArrayObject* into = asByteArray(arg(a, 0));
    if (!into) vm.throwTypeError(2007, {"bytes"});
    uint32_t offset = vm.toUint32(arg(a, 1)), length = vm.toUint32(arg(a, 2));
    size_t avail = b->position < b->bytes.size() ? b->bytes.size() - b->position : 0;
    if (length == 0) length = uint32_t(avail);
    if (length > avail) throwNamed(vm, u"flash.errors.EOFError", 2030);
    if (size_t(offset) + length >= kMaxLength) vm.throwRangeError(2006);
    std::vector<uint8_t> chunk(b->bytes.begin() + long(b->position), b->bytes.begin() + long(b->position + length));
    b->position += length;
    if (into->bytes.size() < size_t(offset) + length) into->bytes.resize(size_t(offset) + length);
    std::copy(chunk.begin(), chunk.end(), into->bytes.begin() + long(offset));
    return Value();
}

Value writeBytes(Vm& vm, Value s, std::span<const Value> a) {
    ByteArrayObject* b = self(vm, s);
    ByteArrayObject* from = asByteArray(arg(a, 0));
    if (!from) vm.throwTypeError(2007, {"bytes"});
    uint32_t offset = vm.toUint32(arg(a, 1)), length = vm.toUint32(arg(a, 2));
    if (offset > from->bytes.size()) vm.throwRangeError(2006);
    size_t avail = from->bytes.size() - offset;
    if (length == 0) length = uint32_t(avail);
    if (length > avail) vm.throwRangeError(2006);
    std::vector<uint8_t> chunk(from->bytes.begin() + long(offset), from->bytes.begin() + long(offset + length));
    b->put(chunk.data(), chunk.size());
    return Value();
}

Value readObject(Vm& vm, Value s, std::span<const Value>) { return readAmf(vm, self(vm, s)); }
Value writeObject(Vm& vm, Value s, std::span<const Value> a) {
    writeAmf(vm, self(vm, s), arg(a, 0));
    return Value();
}

// --- whole-array operations ------------------------------------------------------------------------

Value clear(Vm& vm, Value s, std::span<const Value>) {
    ByteArrayObject* b = self(vm, s);
    b->bytes.clear();
    b->bytes.shrink_to_fit();
    b->position = 0;
    return Value();
}

Value toStringM(Vm& vm, Value s, std::span<const Value>) {
    ByteArrayObject* b = asByteArray(s);
    if (!b) return vm.strValue("[object ByteArray]");
    const uint8_t* p = b->bytes.data();
    size_t n = b->bytes.size();
    // The whole array, NULs included, read by its byte-order mark.
    if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) return Value::string(vm.str(utf16Text(p + 2, n - 2, false, true)));
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) return Value::string(vm.str(utf16Text(p + 2, n - 2, true, true)));
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
        p += 3;
        n -= 3;
    }
    return Value::string(vm.str(fromUtf8(std::string_view(reinterpret_cast<const char*>(p), n))));
}

enum class Format { Zlib, Deflate };

Format formatArg(Vm& vm, const Value& v, Format def) {
    if (v.isUndefined()) return def;
    std::u16string n = v.isNull() ? u"" : vm.toU16(v);
    if (n == u"zlib") return Format::Zlib;
    if (n == u"deflate") return Format::Deflate;
    vm.throwArgumentError(2008, {"algorithm"});
}

void compressWith(Vm& vm, ByteArrayObject* b, Format f) {
    if (b->bytes.empty()) return;
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, f == Format::Zlib ? 15 : -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        vm.throwError(vm.classes.error, 1000);
    std::vector<uint8_t> out(deflateBound(&z, uLong(b->bytes.size())));
    z.next_in = b->bytes.data();
    z.avail_in = uInt(b->bytes.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    b->bytes = std::move(out);
    b->position = b->bytes.size();
}

void uncompressWith(Vm& vm, ByteArrayObject* b, Format f) {
    if (b->bytes.empty()) return;
    z_stream z{};
    if (inflateInit2(&z, f == Format::Zlib ? 15 : -15) != Z_OK) vm.throwError(vm.classes.error, 1000);
    std::vector<uint8_t> out;
    uint8_t buf[65536];
    z.next_in = b->bytes.data();
    z.avail_in = uInt(b->bytes.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = buf;
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), buf, buf + (sizeof buf - z.avail_out));
        if (out.size() >= kMaxLength) rc = Z_MEM_ERROR;
        if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    inflateEnd(&z);
    // Bad data leaves the array as it was.
    if (rc != Z_STREAM_END) throwNamed(vm, u"flash.errors.IOError", 2058);
    b->bytes = std::move(out);
    b->position = 0;
}

Value compress(Vm& vm, Value s, std::span<const Value> a) {
    compressWith(vm, self(vm, s), formatArg(vm, arg(a, 0), Format::Zlib));
    return Value();
}
Value uncompress(Vm& vm, Value s, std::span<const Value> a) {
    uncompressWith(vm, self(vm, s), formatArg(vm, arg(a, 0), Format::Zlib));
    return Value();
}
Value deflateM(Vm& vm, Value s, std::span<const Value>) {
    compressWith(vm, self(vm, s), Format::Deflate);
    return Value();
}
Value inflateM(Vm& vm, Value s, std::span<const Value>) {
    uncompressWith(vm, self(vm, s), Format::Deflate);
    return Value();
}

// The alias registry: a plain object, alias -> class.
Object* aliasRegistry(Vm& vm) {
    Value* v = hiddenSlot(vm, u"aliases");
    return v && v->isObject() ? v->asObject() : nullptr;
}

Value registerClassAlias(Vm& vm, Value, std::span<const Value> a) {
    if (arg(a, 0).isNullish()) vm.throwTypeError(2007, {"aliasName"});
    auto* cls = arg(a, 1).isObject() ? dynamic_cast<ClassObject*>(arg(a, 1).asObject()) : nullptr;
    if (!cls) vm.throwTypeError(2007, {"classObject"});
    if (Object* r = aliasRegistry(vm)) r->dyn.set(vm.toString(arg(a, 0)), arg(a, 1));
    return Value();
}

Value getClassByAlias(Vm& vm, Value, std::span<const Value> a) {
    if (arg(a, 0).isNullish()) vm.throwTypeError(2007, {"aliasName"});
    std::u16string alias = vm.toU16(arg(a, 0));
    ClassObject* c = classOfAlias(vm, alias);
    if (!c) vm.throwReferenceError(1014, {toUtf8(alias)});
    return Value::object(c);
}

} // namespace

ClassObject* classOfAlias(Vm& vm, const std::u16string& alias) {
    Object* r = aliasRegistry(vm);
    Value* v = r ? r->dyn.find(alias) : nullptr;
    return v && v->isObject() ? dynamic_cast<ClassObject*>(v->asObject()) : nullptr;
}

std::u16string aliasOfClass(Vm& vm, ClassObject* cls) {
    Object* r = aliasRegistry(vm);
    if (!r || !cls) return {};
    // The latest registration of the class wins.
    std::u16string found;
    for (auto& e : r->dyn.entries())
        if (!e.deleted && e.value.isObject() && e.value.asObject() == cls && e.key.isString()) found = e.key.asString()->text;
    return found;
}

ByteArrayObject* newByteArray(Vm& vm) { return static_cast<ByteArrayObject*>(vm.allocInstance(byteArrayClass(vm))); }

void installByteArrayClass(Vm& vm) {
    ClassObject* c = vm.defineClass("flash.utils", "ByteArray", nullptr, nullptr, &allocByteArray);
    c->isSealed = true;
    vm.instanceAccessor(c, "length", &getLength, &setLength);
    vm.instanceAccessor(c, "position", &getPosition, &setPosition);
    vm.instanceAccessor(c, "bytesAvailable", &getAvailable, nullptr);
    vm.instanceAccessor(c, "endian", &getEndian, &setEndian);
    vm.instanceAccessor(c, "objectEncoding", &getEncoding, &setEncoding);
    vm.staticAccessor(c, "defaultObjectEncoding", &getDefaultEncoding, &setDefaultEncoding);
    vm.instanceMethod(c, "readBoolean", &readBoolean, 0);
    vm.instanceMethod(c, "readByte", &readByte, 0);
    vm.instanceMethod(c, "readUnsignedByte", &readUnsignedByte, 0);
    vm.instanceMethod(c, "readShort", &readShort, 0);
    vm.instanceMethod(c, "readUnsignedShort", &readUnsignedShort, 0);
    vm.instanceMethod(c, "readInt", &readInt, 0);
    vm.instanceMethod(c, "readUnsignedInt", &readUnsignedInt, 0);
    vm.instanceMethod(c, "readFloat", &readFloat, 0);
    vm.instanceMethod(c, "readDouble", &readDouble, 0);
    vm.instanceMethod(c, "readUTF", &readUTF, 0);
    vm.instanceMethod(c, "readUTFBytes", &readUTFBytes, 1);
    vm.instanceMethod(c, "readMultiByte", &readMultiByte, 2);
    vm.instanceMethod(c, "readBytes", &readBytes, 3);
    vm.instanceMethod(c, "readObject", &readObject, 0);
    vm.instanceMethod(c, "writeBoolean", &writeBoolean, 1);
    vm.instanceMethod(c, "writeByte", &writeInteger<1>, 1);
    vm.instanceMethod(c, "writeShort", &writeInteger<2>, 1);
    vm.instanceMethod(c, "writeInt", &writeInteger<4>, 1);
    vm.instanceMethod(c, "writeUnsignedInt", &writeUnsignedInt, 1);
    vm.instanceMethod(c, "writeFloat", &writeFloat, 1);
    vm.instanceMethod(c, "writeDouble", &writeDouble, 1);
    vm.instanceMethod(c, "writeUTF", &writeUTF, 1);
    vm.instanceMethod(c, "writeUTFBytes", &writeUTFBytes, 1);
    vm.instanceMethod(c, "writeMultiByte", &writeMultiByte, 2);
    vm.instanceMethod(c, "writeBytes", &writeBytes, 3);
    vm.instanceMethod(c, "writeObject", &writeObject, 1);
    vm.instanceMethod(c, "clear", &clear, 0);
    vm.instanceMethod(c, "compress", &compress, 1);
    vm.instanceMethod(c, "uncompress", &uncompress, 1);
    vm.instanceMethod(c, "deflate", &deflateM, 0);
    vm.instanceMethod(c, "inflate", &inflateM, 0);
    vm.prototypeMethod(c, "toString", &toStringM, 0);

    addHiddenSlot(vm, c, u"aliases", Value::object(vm.newObject()));
    addHiddenSlot(vm, c, u"defaultEncoding", Value::integer(3));

    ClassObject* enc = vm.defineClass("flash.net", "ObjectEncoding", nullptr, nullptr);
    enc->isFinal = enc->isSealed = true;
    vm.staticConst(enc, "AMF0", Value::integer(0));
    vm.staticConst(enc, "AMF3", Value::integer(3));
    vm.staticConst(enc, "DEFAULT", Value::integer(3));
    vm.defineGlobalFunction("flash.net", "registerClassAlias", &registerClassAlias, 2);
    vm.defineGlobalFunction("flash.net", "getClassByAlias", &getClassByAlias, 1);
}

} // namespace yx::avm2
