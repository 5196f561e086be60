#pragma once
// The ActionScript 1/2 virtual machine: heap, global object, built-ins, and the
// entry points the player calls (frame scripts, event handlers, timers).
//
// Script errors and aborts never leave the public entry points: a script that
// throws past its outermost frame prints the player's "Uncaught exception" warning,
// one that runs too long or recurses too deeply is stopped.

#include "engine/avm1/Function.h"
#include "engine/avm1/Host.h"
#include "engine/avm1/Object.h"
#include "engine/avm1/Value.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace yx::avm1 {

class Tracer {
public:
    void mark(Cell* c) {
        if (c && !c->marked) {
            c->marked = true;
            work_.push_back(c);
        }
    }
    void mark(const Value& v) {
        if (v.isObject()) mark(v.asObject());
    }
    void drain();

private:
    std::vector<Cell*> work_;
};

enum class ScopeKind : uint8_t { Global, Target, Local, With };

class Scope : public Cell {
public:
    Scope(Scope* parent, Object* obj, ScopeKind kind) : parent(parent), obj(obj), kind(kind) {}
    Scope* parent;
    Object* obj;
    ScopeKind kind;
    void trace(Tracer& t) override {
        t.mark(parent);
        t.mark(obj);
    }
};

// One running action list: a frame script or a function activation.
struct Frame {
    Frame* caller = nullptr;
    std::shared_ptr<const Code> code;
    std::shared_ptr<const ConstantPool> pool;
    Scope* scope = nullptr;
    Value thisv;
    Object* target = nullptr;     // timeline that timeline actions address (SetTarget)
    Object* baseTarget = nullptr; // the timeline the list started on
    Function* callee = nullptr;
    Object* arguments = nullptr;
    std::vector<Value> regs;
    size_t stackBase = 0;
    int version = 10;
    bool returned = false;
    Value result;
    bool constructing = false; // a function run by new (or as a class constructor)
    // Frame scripts run from the player share one stack: what one action list leaves,
    // the next may pop (until the frame ends).
    bool sharedStack = false;
    // ---- clips: the base timeline was on stage when the list started; a list whose
    // timeline is removed under it stops at its next call.
    bool baseLive = false;
};

// Thrown inside the machine only; caught at the public entry points.
struct ScriptThrow {
    Value value;
};
struct ScriptAbort {
    std::string reason;
    // The recursion limit also turns off every later script of the movie.
    bool disablesScripts = false;
};

struct Limits {
    // Nested action lists (the frame script included) plus native work done on a script's
    // behalf (conversions, joins, printing, comparators) that may call back into scripts.
    int maxRecursion = 256;
    double timeoutMs = 15000;  // one entry from the host running longer asks to stop it; 0: never
    uint64_t maxActions = 0;   // a hard cap on actions per entry (0: none), for fuzzing
};

class Vm {
public:
    Vm(Host& host, int swfVersion);
    ~Vm();
    Vm(const Vm&) = delete;
    Vm& operator=(const Vm&) = delete;

    Host& host() { return host_; }
    int rootVersion() const { return rootVersion_; }
    Limits limits;

    // ---- entry points for the player; never throw ----
    // Runs one DoAction/DoInitAction block on a timeline. Returns false when the
    // script was stopped (error, runaway).
    bool runScript(std::shared_ptr<const Code> code, DisplayObject* target);
    bool runScript(const uint8_t* data, size_t size, int swfVersion, DisplayObject* target);
    // Calls a handler (onEnterFrame, listener...) on an object; missing handlers are
    // ignored. Returns the handler's result.
    Value callHandler(Object* obj, std::string_view name, std::span<const Value> args = {});
    Value callFunction(const Value& fn, const Value& thisv, std::span<const Value> args = {});
    // Runs due setInterval/setTimeout callbacks for the host clock value.
    void runTimers(double nowMs);
    // Frees unreachable objects. Safe only when no script is running.
    void collectGarbage();
    size_t liveCells() const { return cells_.size(); }

    // The script object of a display object (created on first use).
    Object* objectFor(DisplayObject* d);
    DisplayObject* displayOf(const Object* o) const;
    // A reference to a removed clip finds whatever clip now has its path (or stays dead).
    Object* liveClip(Object* o);
    bool isDeadClip(const Object* o) const;
    void displayObjectDestroyed(DisplayObject* d);
    // Keeps an object alive across collections (host-held references).
    void addRoot(Object* o);
    void removeRoot(Object* o);

    // ---- heap ----
    template <class T, class... A> T* make(A&&... a) {
        auto* p = new T(std::forward<A>(a)...);
        cells_.push_back(p);
        ++allocatedSinceGc_;
        return p;
    }

    // ---- built-in prototypes and constructors ----
    Object* global = nullptr;
    Object* objectProto = nullptr;
    Object* functionProto = nullptr;
    Object* arrayProto = nullptr;
    Object* stringProto = nullptr;
    Object* numberProto = nullptr;
    Object* booleanProto = nullptr;
    Object* dateProto = nullptr;
    Object* errorProto = nullptr;
    Object* movieClipProto = nullptr;
    Object* buttonProto = nullptr;
    Object* textFieldProto = nullptr;
    Object* asBroadcaster = nullptr;
    Function* objectCtor = nullptr;
    Function* arrayCtor = nullptr;
    Function* pointCtor = nullptr;
    Function* rectangleCtor = nullptr;
    Function* matrixCtor = nullptr;
    Object* xmlNodeProto = nullptr; // the XMLNode constructor (its prototype may change)
    // Further built-in objects kept alive whatever scripts do to the globals.
    std::vector<Object*> builtinRoots;

    Object* newObject();
    Object* newArray(std::span<const Value> items = {});
    Function* newNative(NativeFn fn, int magic = 0, Object* proto = nullptr);
    // Adds a native method to an object (hidden from for..in, like the built-ins).
    Function* defineMethod(Object* obj, std::string_view name, NativeFn fn, int magic = 0,
                           uint32_t attrs = Attr::Hidden);
    // A constructor with a fresh prototype object whose constructor points back.
    Function* defineClass(Object* holder, std::string_view name, NativeFn ctor, Object* proto,
                          uint32_t attrs = Attr::Hidden);
    Object* newError(std::string_view message);

    // ---- the executing context ----
    Frame* frame() { return frame_; }
    int version() const { return frame_ ? frame_->version : rootVersion_; }
    bool caseSensitive() const { return version() >= 7; }
    std::vector<Value>& stack() { return stack_; }

    // ---- conversions (may run script: valueOf/toString) ----
    Value toPrimitive(const Value& v, bool preferString = false);
    double toNumber(const Value& v);
    std::string toString(const Value& v);
    bool toBool(const Value& v);
    int32_t toInt32(const Value& v);
    uint32_t toUint32(const Value& v) { return static_cast<uint32_t>(toInt32(v)); }
    // Integer for index/count arguments (NaN -> 0, truncated, clamped to int range).
    int toInteger(const Value& v);
    Object* toObject(const Value& v); // nullptr for undefined/null
    std::string typeOf(const Value& v);

    // ---- members ----
    Value getMember(const Value& obj, std::string_view name);
    void setMember(const Value& obj, std::string_view name, const Value& v);
    bool deleteMember(const Value& obj, std::string_view name);
    // Property lookup through the prototype chain (this = receiver for getters).
    bool getProperty(Object* obj, std::string_view name, Value& out, const Value& receiver);
    Value get(Object* obj, std::string_view name);
    void put(Object* obj, std::string_view name, const Value& v);
    bool hasProperty(Object* obj, std::string_view name);
    bool hasOwnProperty(Object* obj, std::string_view name);
    // Names for for..in, most recently added first, prototypes after.
    std::vector<std::string> enumerate(Object* obj);
    bool isInstanceOf(Object* obj, Object* ctor);

    // ---- variables and paths ----
    Value getVariable(std::string_view name);
    // Also reports the object the variable was found on (for the `this` of calls).
    Value getVariable(std::string_view name, Object*& holder);
    void setVariable(std::string_view name, const Value& v);
    void defineLocal(std::string_view name, const Value& v);
    bool deleteVariable(std::string_view name);
    // Resolves "/a/b", "_root.a.b", "../x" relative to the frame's target.
    Object* resolveTarget(std::string_view path);
    // The same from `start`, ignoring the running script's scope chain.
    Object* resolveTargetFrom(std::string_view path, Object* start, bool useScopes = false);

    // ---- text fields bound to a variable ("name", "path.name", "/path:name", relative to
    // the field's timeline); safe outside scripts ----
    // The field shows the variable's value when the variable exists.
    void syncTextField(Object* field);
    // A new field: an absent variable takes the field's text, else the field its value.
    // A field given a new variable by script starts again from its defined text.
    void initTextFieldVariable(Object* field, bool rebound = false);
    // A script changed the field's text: the variable follows.
    void storeTextFieldVariable(Object* field);
    Object* rootOf(Object* clip);
    std::string targetPath(Object* clip, bool slash);

    // ---- calls (inside the machine; may throw ScriptThrow/ScriptAbort) ----
    Value call(const Value& fn, const Value& thisv, Args args);
    Value callMethod(const Value& obj, std::string_view name, Args args);
    Value construct(const Value& ctor, Args args);
    // Runs a bytecode function's body; superObj is the super binding.
    Value invoke(Function* fn, const Value& thisv, Args args, Object* superObj, bool construct);
    [[noreturn]] void throwValue(const Value& v) { throw ScriptThrow{v}; }

    // Runs an action list in a fresh frame (used by runScript and invoke).
    void execute(Frame& f, size_t start, size_t end);
    void countAction();
    // Native code about to do script-reachable work that may nest (a conversion calling
    // toString, a join of nested arrays) holds one of these: it counts as one level of
    // recursion, and stops the script when the limit or the thread's stack runs out.
    class NativeDepth {
    public:
        explicit NativeDepth(Vm& vm) : vm_(vm) { vm.enterNative(); }
        ~NativeDepth() { --vm_.depth_; }
        NativeDepth(const NativeDepth&) = delete;
        NativeDepth& operator=(const NativeDepth&) = delete;

    private:
        Vm& vm_;
    };
    // A string of `bytes` is about to be built: past the movie's limit the movie is stopped
    // and so is the script (ScriptAbort).
    void checkStringSize(uint64_t bytes);
    // The same for native work over every element of an array (a length set by script may
    // claim billions of elements).
    void checkArrayItems(uint64_t count);
    // True once the recursion limit stopped the movie's scripts for good.
    bool scriptsDisabled() const { return disabled_; }

    // ---- display helpers used by built-ins ----
    void trace(std::string_view line) { host_.trace(line); }
    std::string warningPrefix() const { return "Warning: "; }

    // Registered by the built-ins: interval timers.
    struct Timer {
        int id;
        double interval;
        double due;
        bool repeat;
        Value fn;         // function, or object for the method form
        std::string method;
        std::vector<Value> args;
    };
    std::map<int, Timer> timers;
    int nextTimerId = 1;

    // Depth of nested property accessors (getters/setters), limited separately.
    int accessorDepth = 0;

    // ---- player objects ----
    // Sound objects with a playing instance, polled for onSoundComplete (rooted while listed).
    std::vector<Object*> playingSounds;
    // Next id for sounds loaded by scripts (above every character id).
    uint32_t nextLoadedSoundId = 0x10000;

private:
    friend class Interpreter;
    void initBuiltins();
    bool guardEntry(const char* what, const std::function<void()>& body);
    void enterNative();
    [[noreturn]] void recursionExceeded();
    void checkTime();
    static bool scriptStackNearlyFull();
    Scope* baseScope(Object* target);

    Host& host_;
    int rootVersion_;
    std::vector<Cell*> cells_;
    size_t allocatedSinceGc_ = 0;
    Frame* frame_ = nullptr;
    int depth_ = 0;
    uint64_t actionCount_ = 0;
    bool aborted_ = false;
    bool disabled_ = false;
    double entryStartMs_ = 0;
    std::vector<Value> stack_;
    bool keepStack_ = false; // the running entry is a frame script on the shared stack
    std::unordered_map<DisplayObject*, Object*> clips_;
    std::unordered_map<Object*, int> roots_;

public:
    int depth() const { return depth_; }
};

} // namespace yx::avm1
