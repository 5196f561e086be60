// flash.events on the machine alone: listener order, stopping, default actions, the
// printed forms of the event classes, and the errors of bad arguments.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/avm2/Vm.h"
#include "engine/avm2/flash/Events.h"

namespace yx::avm2 {
namespace {

// What the listeners did, in order; listeners are native functions named by their tag.
std::vector<std::string> calls;

template <char Tag> Value record(Vm& vm, Value, std::span<const Value> args) {
    calls.push_back(std::string(1, Tag) + ":" + vm.toUtf8(vm.get(args[0], "type")));
    return Value();
}
Value stopNow(Vm& vm, Value, std::span<const Value> args) {
    calls.push_back("stop");
    vm.callProperty(args[0], Name::qname(vm.publicNs, vm.str("stopImmediatePropagation")), {});
    return Value();
}
Value prevent(Vm& vm, Value, std::span<const Value> args) {
    vm.callProperty(args[0], Name::qname(vm.publicNs, vm.str("preventDefault")), {});
    return Value();
}

class Events : public testing::Test {
protected:
    void SetUp() override { calls.clear(); }
    Value make(std::u16string_view cls, std::vector<Value> args) {
        return vm.construct(Value::object(vm.findClass(cls)), args);
    }
    Value fn(NativeFn f) {
        MethodRef ref;
        ref.native = f;
        return Value::object(vm.newFunction(ref, 1));
    }
    Value call(const Value& obj, std::string_view name, std::vector<Value> args) {
        return vm.callProperty(obj, Name::qname(vm.publicNs, vm.str(name)), args);
    }
    Value s(std::string_view text) { return vm.strValue(text); }
    // The message of what `f` throws, or "" when it returns.
    std::string thrown(const std::function<void()>& f) {
        try {
            f();
        } catch (AsThrow& t) {
            return vm.toUtf8(vm.get(t.value, "message"));
        }
        return "";
    }
    Vm vm;
};

TEST_F(Events, ListenersRunByPriorityThenInTheOrderAdded) {
    Value d = make(u"flash.events.EventDispatcher", {});
    Value a = fn(&record<'a'>), b = fn(&record<'b'>), c = fn(&record<'c'>);
    call(d, "addEventListener", {s("x"), a});
    call(d, "addEventListener", {s("x"), b, Value::boolean(false), Value::integer(5)});
    call(d, "addEventListener", {s("x"), c});
    call(d, "addEventListener", {s("x"), a}); // already there: ignored
    call(d, "addEventListener", {s("y"), c});
    call(d, "dispatchEvent", {make(u"flash.events.Event", {s("x")})});
    EXPECT_EQ(calls, (std::vector<std::string>{"b:x", "a:x", "c:x"}));

    calls.clear();
    call(d, "removeEventListener", {s("x"), b});
    call(d, "dispatchEvent", {make(u"flash.events.Event", {s("x")})});
    EXPECT_EQ(calls, (std::vector<std::string>{"a:x", "c:x"}));
}

TEST_F(Events, StopImmediatePropagationSkipsTheRestOfTheListeners) {
    Value d = make(u"flash.events.EventDispatcher", {});
    call(d, "addEventListener", {s("x"), fn(&record<'a'>)});
    call(d, "addEventListener", {s("x"), fn(&stopNow)});
    call(d, "addEventListener", {s("x"), fn(&record<'c'>)});
    call(d, "dispatchEvent", {make(u"flash.events.Event", {s("x")})});
    EXPECT_EQ(calls, (std::vector<std::string>{"a:x", "stop"}));
}

struct DefaultCase {
    bool cancelable;
    bool dispatchResult; // false when a listener prevented the default
};

class DefaultAction : public Events, public testing::WithParamInterface<DefaultCase> {};

TEST_P(DefaultAction, OnlyCancelableEventsCanBePrevented) {
    Value d = make(u"flash.events.EventDispatcher", {});
    call(d, "addEventListener", {s("x"), fn(&prevent)});
    Value e = make(u"flash.events.Event", {s("x"), Value::boolean(false), Value::boolean(GetParam().cancelable)});
    EXPECT_EQ(vm.toBoolean(call(d, "dispatchEvent", {e})), GetParam().dispatchResult);
    EXPECT_EQ(vm.toBoolean(call(e, "isDefaultPrevented", {})), !GetParam().dispatchResult);
}

INSTANTIATE_TEST_SUITE_P(Cancel, DefaultAction, testing::Values(DefaultCase{true, false}, DefaultCase{false, true}));

TEST_F(Events, AnEventSentAgainGoesOutAsACopy) {
    Value d = make(u"flash.events.EventDispatcher", {});
    Value e = make(u"flash.events.Event", {s("x")});
    call(d, "dispatchEvent", {e});
    EXPECT_TRUE(vm.strictEquals(vm.get(e, "target"), d));
    // The first event keeps its target; the copy is the one sent.
    Value other = make(u"flash.events.EventDispatcher", {});
    call(other, "dispatchEvent", {e});
    EXPECT_TRUE(vm.strictEquals(vm.get(e, "target"), d));
}

TEST_F(Events, WillTriggerAndHasEventListenerSeeTheDispatcherItself) {
    Value d = make(u"flash.events.EventDispatcher", {});
    EXPECT_FALSE(vm.toBoolean(call(d, "hasEventListener", {s("x")})));
    call(d, "addEventListener", {s("x"), fn(&record<'a'>), Value::boolean(true)});
    EXPECT_TRUE(vm.toBoolean(call(d, "hasEventListener", {s("x")})));
    EXPECT_TRUE(vm.toBoolean(call(d, "willTrigger", {s("x")})));
    EXPECT_FALSE(vm.toBoolean(call(d, "willTrigger", {s("y")})));
}

TEST_F(Events, BadArgumentsThrowFlashPlayersErrors) {
    Value d = make(u"flash.events.EventDispatcher", {});
    EXPECT_EQ(thrown([&] { call(d, "addEventListener", {s("x"), Value::null()}); }),
              "Error #2007: Parameter listener must be non-null.");
    EXPECT_EQ(thrown([&] { call(d, "dispatchEvent", {Value::null()}); }),
              "Error #2007: Parameter event must be non-null.");
}

struct PrintCase {
    const char* cls;
    std::vector<std::string> args; // strings; "true"/"false" become Booleans, digits Numbers
    const char* text;
};

class Printing : public Events, public testing::WithParamInterface<PrintCase> {};

TEST_P(Printing, ToStringListsTheClassFields) {
    std::vector<Value> args;
    for (const std::string& a : GetParam().args) {
        if (a == "true" || a == "false") args.push_back(Value::boolean(a == "true"));
        else if (!a.empty() && (isdigit(a[0]) || a[0] == '-')) args.push_back(Value::number(std::stod(a)));
        else args.push_back(s(a));
    }
    Value e = make(fromUtf8(GetParam().cls), args);
    EXPECT_EQ(vm.toUtf8(call(e, "toString", {})), GetParam().text);
    // A clone prints the same.
    EXPECT_EQ(vm.toUtf8(call(call(e, "clone", {}), "toString", {})), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, Printing,
    testing::Values(
        PrintCase{"flash.events.Event", {"enterFrame"},
                  "[Event type=\"enterFrame\" bubbles=false cancelable=false eventPhase=2]"},
        PrintCase{"flash.events.Event", {"a", "true", "true"},
                  "[Event type=\"a\" bubbles=true cancelable=true eventPhase=2]"},
        PrintCase{"flash.events.MouseEvent", {"click", "true", "false", "3", "4"},
                  "[MouseEvent type=\"click\" bubbles=true cancelable=false eventPhase=2 localX=3 localY=4 "
                  "stageX=0 stageY=0 relatedObject=null ctrlKey=false altKey=false shiftKey=false "
                  "buttonDown=false delta=0]"},
        // Without a target there is no stage point; NaN stays NaN.
        PrintCase{"flash.events.MouseEvent", {"over"},
                  "[MouseEvent type=\"over\" bubbles=true cancelable=false eventPhase=2 localX=NaN localY=NaN "
                  "stageX=NaN stageY=NaN relatedObject=null ctrlKey=false altKey=false shiftKey=false "
                  "buttonDown=false delta=0]"},
        PrintCase{"flash.events.KeyboardEvent", {"keyDown", "true", "false", "65", "65"},
                  "[KeyboardEvent type=\"keyDown\" bubbles=true cancelable=false eventPhase=2 charCode=65 "
                  "keyCode=65 keyLocation=0 ctrlKey=false altKey=false shiftKey=false]"},
        PrintCase{"flash.events.TimerEvent", {"timer"},
                  "[TimerEvent type=\"timer\" bubbles=false cancelable=false eventPhase=2]"},
        PrintCase{"flash.events.ProgressEvent", {"progress", "false", "false", "10", "20"},
                  "[ProgressEvent type=\"progress\" bubbles=false cancelable=false eventPhase=2 "
                  "bytesLoaded=10 bytesTotal=20]"},
        PrintCase{"flash.events.IOErrorEvent", {"ioError", "false", "false", "gone", "2032"},
                  "[IOErrorEvent type=\"ioError\" bubbles=false cancelable=false eventPhase=2 "
                  "text=\"gone\" errorID=2032]"},
        PrintCase{"flash.events.TextEvent", {"textInput", "false", "false", "q"},
                  "[TextEvent type=\"textInput\" bubbles=false cancelable=false eventPhase=2 text=\"q\"]"},
        PrintCase{"flash.events.FocusEvent", {"focusIn"},
                  "[FocusEvent type=\"focusIn\" bubbles=true cancelable=false eventPhase=2 "
                  "relatedObject=null shiftKey=false keyCode=0]"}));

} // namespace
} // namespace yx::avm2
