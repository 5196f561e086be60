// TextSnapshot: the characters of a clip's static text, in display order, for searching and
// copying out. MovieClip.getTextSnapshot builds one through _global.TextSnapshot.

#include <algorithm>

#include "engine/avm1/Convert.h"
#include "engine/avm1/builtins/TextBuiltins.h"

namespace yx::avm1 {

namespace {

// chars holds all lines joined as one UTF-16 string; lineStart has exactly one entry per character
// of it.
struct SnapshotData : NativeData {
    std::u16string chars;
    std::vector<bool> lineStart; // per character: the first of a new line
};

SnapshotData* dataOf(NativeCall& c) {
    Object* o = c.thisObject();
    return o ? o->nativeAs<SnapshotData>() : nullptr;
}

// A first argument that is not a display object gives an empty snapshot with a count of 0.
Value construct(NativeCall& c) {
    Object* o = c.thisObject();
    if (!o || !c.construct) return Value();
    auto data = std::make_unique<SnapshotData>();
    Object* clip = c.args[0].asObject();
    if (DisplayObject* d = clip ? c.vm.displayOf(clip) : nullptr) {
        for (const std::string& line : d->staticTextLines()) {
            std::u16string s = toUtf16(line);
            // Worked case: lines "ab" and "cd" give chars "abcd" and lineStart false, false, true,
            // false; the very first character is not marked because chars is still empty, and an
            // empty line adds and marks nothing.
            for (size_t i = 0; i < s.size(); ++i) data->lineStart.push_back(i == 0 && !data->chars.empty());
            data->chars += s;
        }
    }
    o->native = std::move(data);
    return Value();
}

// The count is in UTF-16 units, matching the indices used by getText and findText.
Value getCount(NativeCall& c) {
    SnapshotData* d = dataOf(c);
    return d ? Value(double(d->chars.size())) : Value();
}

// getText(start, end[, includeLineEndings]): at least one character, clamped to the text.
Value getText(NativeCall& c) {
    SnapshotData* d = dataOf(c);
    // Fewer than two or more than three arguments give undefined.
    if (!d || c.args.size() < 2 || c.args.size() > 3) return Value();
    const int n = int(d->chars.size());
    int start = c.vm.toInt32(c.args[0]), end = c.vm.toInt32(c.args[1]);
    const bool lines = c.args.size() == 3 && c.vm.toBool(c.args[2]);
    // This must come before the clamps: with n of 0, n - 1 is -1 and the lower bound would exceed
    // the upper one.
    if (n == 0) return Value("");
    start = std::clamp(start, 0, n - 1);
    // Worked case on "abcd": (2, 2) gives "c", (-5, 10) gives "abcd" and (9, 1) gives "d", since
    // start is pulled into 0..3 and end into start+1..4.
    end = std::clamp(end, start + 1, n);
    std::u16string out;
    for (int i = start; i < end; ++i) {
        // A newline goes before each line-start character except the first one returned, so (0, 4,
        // true) on "ab"/"cd" gives "ab\ncd".
        if (lines && i > start && d->lineStart[i]) out += u'\n';
        out += d->chars[i];
    }
    return Value(toUtf8(out));
}

// findText(start, text, caseSensitive): index of the first match from start, or -1.
Value findText(NativeCall& c) {
    SnapshotData* d = dataOf(c);
    // Fewer than three arguments give undefined.
    if (!d || c.args.size() < 3) return Value();
    const int start = c.vm.toInt32(c.args[0]);
    std::u16string needle = toUtf16(c.vm.toString(c.args[1]));
    const bool cs = c.vm.toBool(c.args[2]);
    std::u16string hay = d->chars;
    // Without case sensitivity, only ASCII A to Z are lowered on copies of both strings; other
    // letters must match exactly.
    if (!cs) {
        auto lower = [](std::u16string& s) {
            for (char16_t& ch : s)
                if (ch >= u'A' && ch <= u'Z') ch = char16_t(ch - u'A' + u'a');
        };
        lower(hay);
        lower(needle);
    }
    // A negative start, a start past the end or an empty search string gives -1.
    if (start < 0 || size_t(start) > hay.size() || needle.empty()) return Value(-1.0);
    // The result is a UTF-16 index into chars, the same index space getText takes.
    const size_t at = hay.find(needle, size_t(start));
    return Value(at == std::u16string::npos ? -1.0 : double(at));
}

// For a real snapshot these give fixed answers: nothing selected, empty selected text, no hit (-1)
// and an empty run list; on other objects they give undefined.
Value getSelected(NativeCall& c) { return dataOf(c) ? Value(false) : Value(); }
Value getSelectedText(NativeCall& c) { return dataOf(c) ? Value("") : Value(); }
Value noop(NativeCall&) { return Value(); }
Value hitTestTextNearPos(NativeCall& c) { return dataOf(c) ? Value(-1.0) : Value(); }
Value getTextRunInfo(NativeCall& c) { return dataOf(c) ? Value(c.vm.newArray()) : Value(); }

// The snapshot is built through whatever _global.TextSnapshot holds at call time, with the clip as
// its one argument; a this that is not a display object gives undefined.
Value getTextSnapshot(NativeCall& c) {
    Object* self = c.thisObject();
    if (!self || !c.vm.displayOf(self)) return Value();
    Value ctor = c.vm.get(c.vm.global, "TextSnapshot");
    Value arg = self;
    return c.vm.construct(ctor, Args(&arg, 1));
}

} // namespace

void installTextSnapshot(Vm& vm) {
    // The existing global is removed before the real class is defined under the same name.
    vm.global->removeOwn("TextSnapshot", true); // the placeholder class
    Object* p = vm.newObject();
    vm.defineClass(vm.global, "TextSnapshot", construct, p, Attr::DontEnum);
    // Listed by for..in, the last defined first; movies before SWF 6 see the names only.
    const struct {
        const char* name;
        NativeFn fn;
    } methods[] = {{"getCount", getCount},
                   {"setSelected", noop},
                   {"getSelected", getSelected},
                   {"getText", getText},
                   {"getSelectedText", getSelectedText},
                   {"hitTestTextNearPos", hitTestTextNearPos},
                   {"findText", findText},
                   {"setSelectColor", noop},
                   {"getTextRunInfo", getTextRunInfo}};
    for (const auto& m : methods) {
        // Before SWF 6 only an enumerable name holding undefined is made, with no callable method
        // behind it; attribute 0 keeps the methods enumerable too.
        if (vm.rootVersion() >= 6) vm.defineMethod(p, m.name, m.fn, 0, 0);
        else p->defineOwn(m.name, Value(), 0);
    }
    // Added to every clip whatever the version, and hidden from for..in.
    vm.defineMethod(vm.movieClipProto, "getTextSnapshot", getTextSnapshot, 0, Attr::DontEnum);
}

} // namespace yx::avm1
