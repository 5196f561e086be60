#pragma once
// The ActionScript 3 virtual machine: loads ABC files, runs their scripts, and offers the
// operations the interpreter and the native classes share (conversion, property access,
// calls, errors). One Vm per movie; not thread-safe.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/avm2/Heap.h"
#include "engine/avm2/Method.h"
#include "engine/avm2/Object.h"

namespace yx::avm2 {

// A thrown ActionScript value travelling as a C++ exception through the machine. It never
// leaves the Vm's public entry points (runScripts, callFunction ... catch it).
struct AsThrow {
    Value value;
    // The second time-limit error: no handler in the script may catch it.
    bool uncatchable = false;
};

// What one movie's scripts may take; the embedder sets them from the movie and its budget.
struct ScriptLimits {
    int maxRecursion = 256;   // nested calls, native work done on a script's behalf included
    double timeoutMs = 15000; // one entry running longer is stopped (0: never)
    // The longest string (UTF-16 units) and the text all strings on the heap may hold
    // together (bytes, garbage not yet collected included).
    uint64_t maxStringUnits = uint64_t(32) << 20;
    uint64_t stringHeapBytes = uint64_t(512) << 20;
};

// The classes the machine itself needs to reach.
struct CoreClasses {
    ClassObject *object = nullptr, *cls = nullptr, *function = nullptr, *boolean = nullptr,
                *number = nullptr, *intClass = nullptr, *uintClass = nullptr, *string = nullptr,
                *array = nullptr, *namespaceClass = nullptr, *qname = nullptr,
                *error = nullptr, *typeError = nullptr, *referenceError = nullptr,
                *rangeError = nullptr, *argumentError = nullptr, *verifyError = nullptr,
                *evalError = nullptr, *syntaxError = nullptr, *uriError = nullptr,
                *securityError = nullptr, *definitionError = nullptr, *uninitializedError = nullptr,
                *vector = nullptr, *vectorInt = nullptr, *vectorUint = nullptr,
                *vectorNumber = nullptr, *vectorObject = nullptr, *regexp = nullptr,
                *date = nullptr, *xml = nullptr, *xmlList = nullptr;
};

// What a property lookup found on an object.
struct Lookup {
    enum Where : uint8_t { None, Trait, Dynamic, Special } where = None;
    Object* holder = nullptr;         // the object holding it (receiver or a prototype)
    const Binding* binding = nullptr; // Trait
    Value* dynamic = nullptr;         // Dynamic
};

class Vm {
public:
    Vm();
    ~Vm();
    Vm(const Vm&) = delete;
    Vm& operator=(const Vm&) = delete;

    Heap heap;
    CoreClasses classes;
    int swfVersion = 10;

    // --- output -------------------------------------------------------------------------
    std::function<void(std::string_view)> traceOutput; // trace() lines
    void trace(std::string_view line);
    // The calendar clock Date reads: ms since 1970 UTC, and local time minus UTC in minutes at
    // a UTC instant. The embedder may fix both for repeatable runs; unset or NaN: the system's.
    std::function<double()> clockUtcMs;
    std::function<double(double utcMs)> clockOffsetMinutes;

    // --- loading and running ------------------------------------------------------------
    // Loads an ABC file; unless `lazy`, runs its last script (the entry point) at once. A lazy
    // file's scripts run when something they define is first looked up, or at the latest
    // when runPendingScripts is called.
    // Returns false with `error` set when the file cannot be read. A script's uncaught
    // error is reported through reportUncaught, not here.
    bool loadAbc(std::span<const uint8_t> bytes, bool lazy, std::string& error);
    // The class of qualified name "pkg.Name" / "pkg::Name" / "Name", running its script
    // first if needed; null when no loaded script defines it.
    ClassObject* findClass(std::u16string_view qualifiedName);
    // Runs the entry scripts of lazily loaded files that nothing has needed yet, in load order.
    void runPendingScripts();
    // Constructs `cls` with no arguments; uncaught errors are reported. Null on error.
    Object* constructTopLevel(ClassObject* cls);
    // Prints an uncaught error as Flash Player's debugger does.
    void reportUncaught(const Value& error);
    // Runs `fn` with ActionScript errors caught and reported; false when one was thrown.
    bool guarded(const std::function<void()>& fn);

    // --- strings and namespaces ---------------------------------------------------------
    String* str(std::u16string_view s);
    String* str(std::string_view utf8);
    // A new string built by a script (concatenation, join ...): throws MemoryError past the
    // longest string, and stops the movie past the strings' share of its memory.
    String* newString(std::u16string s);
    void checkStringLength(uint64_t units);
    String* emptyString() const { return empty_; }
    Value strValue(std::string_view utf8) { return Value::string(str(utf8)); }
    const Ns* ns(NsKind kind, std::u16string_view uri);
    const Ns* privateNs(std::u16string_view uri); // a new, unique private namespace
    const Ns* publicNs = nullptr;
    const Ns* as3Ns = nullptr; // http://adobe.com/AS3/2006/builtin

    // --- conversion (Convert.cpp) --------------------------------------------------------
    double toNumber(const Value& v);
    int32_t toInt32(const Value& v);
    uint32_t toUint32(const Value& v);
    bool toBoolean(const Value& v);
    String* toString(const Value& v);
    std::u16string toU16(const Value& v) { return toString(v)->text; }
    std::string toUtf8(const Value& v);
    static std::string toUtf8(std::u16string_view s) { return yx::avm2::toUtf8(s); }
    Value toPrimitive(const Value& v, bool hintString);
    Object* toObject(const Value& v); // throws for null/undefined
    String* typeOf(const Value& v);
    // Flash Player's "[object X]"-style display of a value in error messages.
    std::string describeForError(const Value& v);
    bool strictEquals(const Value& a, const Value& b);
    bool looseEquals(const Value& a, const Value& b);
    // a < b: true, false, or undefined (NaN) as -1.
    int lessThan(const Value& a, const Value& b);
    Value add(const Value& a, const Value& b);
    Value concat(String* a, String* b);

    // --- types ----------------------------------------------------------------------------
    ClassObject* classOf(const Value& v);  // the class of any value (int for ints ...)
    bool isType(const Value& v, ClassObject* cls);
    Value coerce(const Value& v, ClassObject* cls); // throws TypeError #1034
    Object* prototypeOf(const Value& v);    // the object lookups on primitives start from
    ClassObject* resolveClass(AbcUnit& unit, uint32_t multiname); // null for "*"
    ClassObject* applyType(const Value& base, std::span<const Value> params);

    // --- properties (Properties.cpp) -----------------------------------------------------
    Lookup lookup(Object* obj, const Name& name, bool searchProto = true);
    Value getProperty(const Value& obj, const Name& name);
    void setProperty(const Value& obj, const Name& name, const Value& v, bool init = false);
    bool hasProperty(const Value& obj, const Name& name);
    bool deleteProperty(const Value& obj, const Name& name);
    Value callProperty(const Value& obj, const Name& name, std::span<const Value> args, bool lex = false);
    Value constructProperty(const Value& obj, const Name& name, std::span<const Value> args);
    // Public-name shortcuts for native code.
    Value get(const Value& obj, std::string_view name);
    void set(const Value& obj, std::string_view name, const Value& v);
    // Array-index shortcut.
    static bool isArrayIndex(const std::u16string& s, uint32_t& index);
    std::string nameForError(const Name& name);

    // --- calls (Calls.cpp) ----------------------------------------------------------------
    Value call(const Value& fn, const Value& self, std::span<const Value> args);
    Value callRef(const MethodRef& ref, const Value& self, std::span<const Value> args);
    Value construct(const Value& ctor, std::span<const Value> args);
    // Runs the constructor chain of `cls` on an already allocated instance.
    void initInstance(ClassObject* cls, Object* instance, std::span<const Value> args);
    Object* allocInstance(ClassObject* cls);
    int callDepth() const { return callDepth_; }
    struct DepthGuard {
        Vm& vm;
        explicit DepthGuard(Vm& v);
        ~DepthGuard() { --vm.callDepth_; }
    };
    std::vector<Method*> callStack; // for stack traces
    Value currentCallee; // the function object being entered (for arguments.callee)

    // --- limits (Limits.cpp) ------------------------------------------------------------------
    ScriptLimits limits;
    // The monotonic clock (ms) a script's running time is measured on; unset: the system's.
    std::function<double()> scriptClockMs;
    // Asked when a script has run past its time limit: true stops it, false grants another
    // period (Flash Player's question to the user). Unset: stop it.
    std::function<bool()> abortSlowScript;
    // Told when a script was stopped for running too long (a warning for the embedder).
    std::function<void(std::string_view reason)> scriptStopped;
    // Told when the movie's strings went over their share of its memory; the machine then
    // runs no more script of this movie.
    std::function<void()> stringBudgetExceeded;
    bool stopped() const { return stopped_; }
    // A hard cap on backward branches per entry (0: none), for fuzzing: past it the entry
    // ends as if its time were up.
    uint64_t branchBudget = 0;
    void backwardBranch() {
        ++branchCount_;
        if (branchBudget && branchCount_ > branchBudget) timeUp(true);
        if ((branchCount_ & 0x3FF) == 0) checkTime();
    }
    void checkTime();

    // --- errors -----------------------------------------------------------------------------
    [[noreturn]] void throwError(ClassObject* cls, int id, std::initializer_list<std::string_view> args = {});
    [[noreturn]] void throwTypeError(int id, std::initializer_list<std::string_view> args = {}) {
        throwError(classes.typeError, id, args);
    }
    [[noreturn]] void throwReferenceError(int id, std::initializer_list<std::string_view> args = {}) {
        throwError(classes.referenceError, id, args);
    }
    [[noreturn]] void throwRangeError(int id, std::initializer_list<std::string_view> args = {}) {
        throwError(classes.rangeError, id, args);
    }
    [[noreturn]] void throwArgumentError(int id, std::initializer_list<std::string_view> args = {}) {
        throwError(classes.argumentError, id, args);
    }
    Value makeError(ClassObject* cls, const std::string& message, int id);
    std::string stackTrace() const;

    // --- making objects --------------------------------------------------------------------
    Object* newObject();
    Object* newArray(std::vector<Value> items = {});
    FunctionObject* newFunction(MethodRef ref, int length = 0, std::string_view name = {});
    FunctionObject* newMethodClosure(const MethodRef& ref, const Value& self);
    Scope* newScope(Scope* parent, Value object, bool with) {
        return heap.make<Scope>(parent, object, with);
    }
    Traits* newTraits(Traits* base = nullptr);
    Object* prototypeFor(FunctionObject* fn); // a function's "prototype", made on first use

    // --- native classes (Natives.cpp and builtins/) ----------------------------------------
    // Defines a class in `pkg` (empty: top level). `base` null means Object.
    ClassObject* defineClass(std::string_view pkg, std::string_view name, ClassObject* base,
                             NativeFn ctor, NativeAlloc alloc = nullptr);
    // Adds a public method to the class's prototype (dynamic, not enumerable), also reachable
    // as an AS3-namespace trait so code compiled either way finds it.
    void prototypeMethod(ClassObject* cls, std::string_view name, NativeFn fn, int length);
    // A public method trait of instances (found by scope lookups, not on the prototype).
    void instanceMethod(ClassObject* cls, std::string_view name, NativeFn fn, int length);
    void staticMethod(ClassObject* cls, std::string_view name, NativeFn fn, int length);
    void staticConst(ClassObject* cls, std::string_view name, Value v);
    void instanceAccessor(ClassObject* cls, std::string_view name, NativeFn getter, NativeFn setter);
    void staticAccessor(ClassObject* cls, std::string_view name, NativeFn getter, NativeFn setter);
    // A top-level (or package-level) function or constant.
    void defineGlobal(std::string_view pkg, std::string_view name, Value v);
    void defineGlobalFunction(std::string_view pkg, std::string_view name, NativeFn fn, int length);
    // A built-in definition that movies older than `minSwfVersion` do not see (API versioning).
    void gateDefinition(std::string_view name, int minSwfVersion);

    // --- scripts and the domain ------------------------------------------------------------
    // Finds the script global defining `name` (running that script if it has not run), or
    // null. This is the bottom of every scope chain.
    Object* findDefinition(const Name& name);
    void runScript(ScriptEnv& s);
    Object* builtinGlobal() const { return builtins_; }
    Value constant(AbcUnit& unit, const abc::ConstRef& c);
    Method* method(AbcUnit& unit, uint32_t index) { return unit.methods[index].get(); }
    // Makes the Name of multiname `index` of `unit`; runtime parts come from the stack.
    Name name(AbcUnit& unit, uint32_t index, const Value* rtName = nullptr, const Value* rtNs = nullptr);

    // --- garbage collection ------------------------------------------------------------------
    // Collects when much was allocated since the last time; only call with no script running.
    void maybeCollect();
    size_t collect();
    std::vector<Value> roots; // values the embedder keeps alive (document object ...)
    // The embedder's own context (the player bridge) and the cells it keeps alive.
    void* host = nullptr;
    std::function<void(Heap&)> markHost;
    // An object started listening for `type` (the embedder broadcasts enterFrame & co.).
    std::function<void(Object*, const std::u16string& type)> listenerAdded;

    // E4X state: the default xml namespace in force (null: none set) and XML's settings.
    const Ns* defaultXmlNs = nullptr;
    struct XmlSettings {
        bool ignoreComments = true, ignoreProcessingInstructions = true, ignoreWhitespace = true,
             prettyPrinting = true;
        int prettyIndent = 2;
    } xmlSettings;
    int xmlDepth = 0; // nesting of recursive walks over XML trees

    // Classes and scopes made by bytecode (Classes.cpp).
    ClassObject* newClass(AbcUnit& unit, uint32_t classIndex, ClassObject* base, Scope* scope);
    Traits* activationTraits(Method& m);
    // Adds ABC traits to `t`; methods close over `scope`.
    void fillTraits(Traits* t, AbcUnit& unit, const std::vector<abc::Trait>& traits, Scope* scope,
                    ClassObject* declaring, bool isStatic, Object* holder);
    // Namespace values (Namespace objects) and QName objects (builtins/NamespaceClass.cpp).
    Object* newNamespaceObject(const Ns* ns, String* prefix);
    const Ns* namespaceOf(const Value& v); // null when not a Namespace
    void qnameParts(const Value& qname, Name& out);
    Object* newCatchScope(AbcUnit& unit, const abc::ExceptionRecord& e);

    // Decoding and verification of method bodies (Verifier.cpp). Throws VerifyError.
    const Code& codeFor(Method& m);

private:
    friend class Interpreter;
    void markRoots(Heap& h);
    void installBuiltins();
    void buildClassTraits(AbcUnit& unit, uint32_t classIndex, ClassObject* cls, Scope* scope);
    void registerDefinitions(ScriptEnv& s);

    std::vector<std::unique_ptr<AbcUnit>> units_;
    std::vector<ScriptEnv*> pendingEntries_;
    std::vector<std::unique_ptr<Ns>> nsPool_;
    std::map<std::pair<int, std::u16string>, const Ns*> nsIndex_;
    std::unordered_map<std::u16string, std::vector<std::pair<const Ns*, ScriptEnv*>>> definitions_;
    std::unordered_map<std::u16string, String*> stringCache_;
    std::unordered_map<std::u16string, int> definitionGates_; // built-in name -> first SWF version
    Object* builtins_ = nullptr;
    ScriptEnv builtinScript_;
    String* empty_ = nullptr;
    int callDepth_ = 0;
    // ---- limits ----
    enum class TimeState : uint8_t { Running, Warned, Killed };
    [[noreturn]] void timeUp(bool uncatchable);
    [[noreturn]] void stackOverflow();
    [[noreturn]] void limitError(const char* className, int id, bool uncatchable);
    double clockMs() const;
    void beginEntry();
    bool endEntry(); // true when the entry was stopped by the time limit
    int entries_ = 0;
    uint64_t branchCount_ = 0, callCount_ = 0;
    double entryStartMs_ = 0, warnedAtMs_ = 0;
    TimeState timeState_ = TimeState::Running;
    bool makingLimitError_ = false;
    bool stopped_ = false;
    uint64_t stringBytesAfterCollect_ = 0;
    std::vector<Traits*> traitsRoots_;
    std::vector<ClassObject*> classRoots_;
    std::map<std::pair<ClassObject*, ClassObject*>, ClassObject*> vectorTypes_;

public:
    // Vector.<T> specialisations made by applytype.
    ClassObject* vectorOf(ClassObject* element);
};

} // namespace yx::avm2
