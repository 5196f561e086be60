// flash.utils.Proxy: which handler each access reaches, with what name, and what a handler
// the subclass did not override throws.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NativeTestUtil.h"

namespace yx::avm2::test {
namespace {

// Handlers of the test subclass log "<handler>(<name> <type>)" and answer "r".
std::string* gLog = nullptr;

template <const char* Handler> Value logCall(Vm& vm, Value, std::span<const Value> args) {
    std::string entry = std::string(Handler) + "(";
    for (size_t i = 0; i < args.size(); ++i) {
        ClassObject* c = vm.classOf(args[i]);
        entry += (i ? "," : "") + vm.toUtf8(args[i]) + ":" + (c ? vm.toUtf8(c->name) : std::string("?"));
    }
    *gLog += entry + ")";
    if (std::string(Handler) == "hasProperty" || std::string(Handler) == "deleteProperty") return Value::boolean(true);
    return vm.strValue("r");
}

constexpr char kGet[] = "getProperty", kSet[] = "setProperty", kCall[] = "callProperty", kHas[] = "hasProperty",
               kDelete[] = "deleteProperty";

struct ProxyMachine : Machine {
    std::string log;
    ClassObject* sub = nullptr;
    const Ns* proxyNs = vm.ns(NsKind::Public, u"http://www.adobe.com/2006/actionscript/flash/proxy");

    ProxyMachine() {
        gLog = &log;
        sub = vm.defineClass("", "LoggingProxy", cls("flash.utils.Proxy"), nullptr);
        override("getProperty", &logCall<kGet>);
        override("setProperty", &logCall<kSet>);
        override("callProperty", &logCall<kCall>);
        override("hasProperty", &logCall<kHas>);
        override("deleteProperty", &logCall<kDelete>);
        vm.instanceMethod(sub, "own", [](Vm& vm, Value, std::span<const Value>) { return vm.strValue("own"); }, 0);
    }
    ~ProxyMachine() { gLog = nullptr; }
    void override(const char* name, NativeFn fn) {
        Traits* t = sub->instanceTraits;
        t->methods.push_back(MethodRef{nullptr, fn, nullptr});
        Binding b{proxyNs, BindingKind::Method};
        b.method = uint32_t(t->methods.size() - 1);
        t->add(fromUtf8(name), b);
    }
};

TEST(Proxy, EachAccessReachesItsHandlerWithAQName) {
    ProxyMachine m;
    Value p = m.make(m.sub);
    const Ns* mine = m.vm.ns(NsKind::Public, u"my_ns");
    EXPECT_EQ(m.text(m.get(p, "a")), "r");
    m.set(p, "b", Value::integer(1));
    EXPECT_EQ(m.text(m.call(p, "c", {Value::integer(2)})), "r");
    EXPECT_TRUE(m.vm.hasProperty(p, m.name("d")));
    EXPECT_TRUE(m.vm.deleteProperty(p, m.name("e")));
    m.vm.getProperty(p, Name::qname(mine, m.vm.str("f")));
    EXPECT_EQ(m.log, "getProperty(a:QName)setProperty(b:QName,1:int)callProperty(c:QName,2:int)"
                     "hasProperty(d:String)deleteProperty(e:QName)getProperty(my_ns::f:QName)");
}

TEST(Proxy, FixedPropertiesOfTheSubclassBypassTheHandlers) {
    ProxyMachine m;
    Value p = m.make(m.sub);
    EXPECT_EQ(m.text(m.call(p, "own")), "own");
    EXPECT_EQ(m.log, "");
}

TEST(Proxy, HandlersNotOverriddenThrowTheirOwnError) {
    Machine m;
    ClassObject* bare = m.vm.defineClass("", "BareProxy", m.cls("flash.utils.Proxy"), nullptr);
    Value p = m.make(bare);
    EXPECT_EQ(m.error([&] { m.get(p, "x"); }), "IllegalOperationError #2088");
    EXPECT_EQ(m.error([&] { m.set(p, "x", Value()); }), "IllegalOperationError #2089");
    EXPECT_EQ(m.error([&] { m.call(p, "x"); }), "IllegalOperationError #2090");
    EXPECT_EQ(m.error([&] { m.vm.hasProperty(p, m.name("x")); }), "IllegalOperationError #2091");
    EXPECT_EQ(m.error([&] { m.vm.deleteProperty(p, m.name("x")); }), "IllegalOperationError #2092");
}

} // namespace
} // namespace yx::avm2::test
