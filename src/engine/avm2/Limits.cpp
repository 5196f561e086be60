// What keeps a movie's scripts from taking the program down: the call depth (script calls and
// native work done for them alike), the native stack, the running time of one entry from the
// player, and the memory strings take.
#include "engine/avm2/ErrorMessages.h"
#include "engine/avm2/Vm.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>

namespace yx::avm2 {

namespace {

// Calls allowed past the limit while the limit's own error object is made.
constexpr int kErrorReserve = 16;
// After the first (catchable) time-limit error, the script has this long to wind up before
// the second one, which nothing catches.
constexpr double kGraceMs = 1000;

// The lowest address this thread's stack may grow to before nesting stops, leaving room for
// the work done after the check (0 when unknown).
uintptr_t stackFloor() {
    thread_local const uintptr_t floor = [] {
        uintptr_t f = 0;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) != 0) return f;
        void* addr = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attr, &addr, &size) == 0 && addr && size > 0)
            f = reinterpret_cast<uintptr_t>(addr) + std::max<size_t>(size / 4, 128 * 1024);
        pthread_attr_destroy(&attr);
        return f;
    }();
    return floor;
}

bool nativeStackNearlyFull() {
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    const uintptr_t floor = stackFloor();
    return floor && here < floor;
}

} // namespace

Vm::DepthGuard::DepthGuard(Vm& v) : vm(v) {
    const int limit = vm.limits.maxRecursion + (vm.makingLimitError_ ? kErrorReserve : 0);
    if (vm.callDepth_ >= limit || (!vm.makingLimitError_ && nativeStackNearlyFull())) vm.stackOverflow();
    // Calls are the other place a script can spend its time in (recursion without loops).
    if ((++vm.callCount_ & 0x3FF) == 0) vm.checkTime();
    ++vm.callDepth_;
}

double Vm::clockMs() const {
    if (scriptClockMs) return scriptClockMs();
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void Vm::beginEntry() {
    if (entries_++ > 0) return;
    branchCount_ = 0;
    timeState_ = TimeState::Running;
    entryStartMs_ = limits.timeoutMs > 0 ? clockMs() : 0;
}

bool Vm::endEntry() {
    if (--entries_ > 0) return false;
    const bool timedOut = timeState_ != TimeState::Running;
    timeState_ = TimeState::Running;
    return timedOut;
}

void Vm::checkTime() {
    if (makingLimitError_ || entries_ == 0) return;
    if (stopped_ || timeState_ == TimeState::Killed) timeUp(true); // something swallowed it
    if (limits.timeoutMs <= 0) return;
    const double now = clockMs();
    if (timeState_ == TimeState::Warned) {
        if (now - warnedAtMs_ >= kGraceMs) timeUp(true);
        return;
    }
    if (now - entryStartMs_ < limits.timeoutMs) return;
    if (abortSlowScript && !abortSlowScript()) {
        entryStartMs_ = clockMs(); // the user let it run: another full period
        return;
    }
    timeUp(false);
}

void Vm::timeUp(bool uncatchable) {
    if (timeState_ == TimeState::Running) warnedAtMs_ = clockMs();
    timeState_ = uncatchable ? TimeState::Killed : TimeState::Warned;
    limitError("flash.errors::ScriptTimeoutError", 1502, uncatchable);
}

void Vm::stackOverflow() { limitError("flash.errors::StackOverflowError", 1023, false); }

void Vm::limitError(const char* className, int id, bool uncatchable) {
    // Making the error object calls its constructor: that much room is kept for it.
    struct Making {
        bool& flag;
        bool was;
        ~Making() { flag = was; }
    } making{makingLimitError_, makingLimitError_};
    makingLimitError_ = true;
    ClassObject* cls = findClass(fromUtf8(className));
    AsThrow t{makeError(cls ? cls : classes.error, formatErrorMessage(id, {}), id)};
    t.uncatchable = uncatchable;
    throw t;
}

// ---- strings ------------------------------------------------------------------------------

void Vm::checkStringLength(uint64_t units) {
    if (units > limits.maxStringUnits) throwError(findClass(u"flash.errors::MemoryError"), 1000);
}

String* Vm::newString(std::u16string s) {
    checkStringLength(s.size());
    if (s.size() <= 16) return str(std::u16string_view(s));
    String* r = heap.make<String>(std::move(s));
    if (heap.textBytes() > limits.stringHeapBytes && !stopped_) {
        // Garbage cannot be collected while a script runs: what the heap holds is what the
        // program holds. The movie is stopped, and every script of it with it.
        stopped_ = true;
        if (stringBudgetExceeded) stringBudgetExceeded();
        limitError("flash.errors::MemoryError", 1000, true);
    }
    return r;
}

} // namespace yx::avm2
