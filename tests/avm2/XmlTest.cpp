// E4X in the machine: XML values built from markup, printed back, read and changed through
// the machine's own property access, compared, and the E4X instructions on assembled bytecode.
#include <string>

#include <gtest/gtest.h>

#include "VmTestUtil.h"
#include "engine/avm2/xml/XmlObject.h"

namespace yx::avm2::test {
namespace {

using e4x::asXml;
using e4x::asXmlList;

class XmlFixture : public ::testing::Test {
protected:
    Vm vm;

    Value xml(const std::string& markup) { return Value::object(e4x::toXml(vm, vm.strValue(markup))); }
    Value list(const std::string& markup) { return Value::object(e4x::toXmlList(vm, vm.strValue(markup))); }
    std::string markup(const Value& v) { return toUtf8(e4x::toXmlString(vm, v)); }
    std::string text(const Value& v) { return vm.toUtf8(v); }
    Name child(const std::string& local) { return Name::qname(vm.publicNs, vm.str(local)); }
    Name attr(const std::string& local) {
        Name n = child(local);
        n.attribute = true;
        return n;
    }
    Name anyChild() {
        Name n = Name::qname(vm.publicNs, nullptr);
        return n;
    }
    Name index(int i) {
        Name n = child(std::to_string(i));
        n.hasKey = true;
        n.key = Value::integer(i);
        return n;
    }
    Value call(const Value& self, const std::string& method, std::vector<Value> args = {}) {
        return vm.callProperty(self, child(method), args);
    }
    // The error number of what `fn` throws, or 0.
    int errorOf(const std::function<void()>& fn) {
        try {
            fn();
        } catch (AsThrow& t) {
            return vm.toInt32(vm.get(t.value, "errorID"));
        }
        return 0;
    }
    void compact() { vm.xmlSettings.prettyPrinting = false; }
};

// ---- printing ------------------------------------------------------------------------------

struct PrintCase {
    const char* name;
    const char* input;
    bool pretty;
    int indent;
    const char* expected;
};

class XmlPrinting : public ::testing::TestWithParam<PrintCase> {};

TEST_P(XmlPrinting, ToXMLString) {
    Vm vm;
    vm.xmlSettings.prettyPrinting = GetParam().pretty;
    vm.xmlSettings.prettyIndent = GetParam().indent;
    Value v = Value::object(e4x::toXml(vm, vm.strValue(GetParam().input)));
    EXPECT_EQ(toUtf8(e4x::toXmlString(vm, v)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XmlPrinting,
    ::testing::Values(
        PrintCase{"Compact", "<a><b>x</b><c/></a>", false, 2, "<a><b>x</b><c/></a>"},
        PrintCase{"Pretty", "<a><b>x</b><c/></a>", true, 2, "<a>\n  <b>x</b>\n  <c/>\n</a>"},
        PrintCase{"PrettyIndentFour", "<a><b><c/></b></a>", true, 4, "<a>\n    <b>\n        <c/>\n    </b>\n</a>"},
        PrintCase{"NegativeIndentIsCompact", "<a><b/><c/></a>", true, -5, "<a><b/><c/></a>"},
        PrintCase{"SimpleContentStaysOnItsLine", "<a>text</a>", true, 2, "<a>text</a>"},
        PrintCase{"EmptyElementSelfCloses", "<a></a>", true, 2, "<a/>"},
        PrintCase{"TextEscaped", "<a>&lt;&amp;&gt;\"</a>", false, 2, "<a>&lt;&amp;&gt;\"</a>"},
        PrintCase{"AttributeEscaped", "<a t=\"&quot;&#9;&#10;&lt;>\"/>", false, 2, "<a t=\"&quot;&#x9;&#xA;&lt;>\"/>"},
        PrintCase{"CDataPrintedAsCData", "<a><![CDATA[<x>]]></a>", false, 2, "<a><![CDATA[<x>]]></a>"},
        PrintCase{"PrefixedNamespace", "<p:a xmlns:p=\"urn:p\"><p:b p:x=\"1\"/></p:a>", false, 2,
                  "<p:a xmlns:p=\"urn:p\"><p:b p:x=\"1\"/></p:a>"},
        PrintCase{"DefaultNamespace", "<a xmlns=\"urn:d\"><b/></a>", false, 2, "<a xmlns=\"urn:d\"><b/></a>"},
        PrintCase{"AttributesBeforeDeclarations", "<a xmlns:p=\"urn:p\" x=\"1\"/>", false, 2,
                  "<a x=\"1\" xmlns:p=\"urn:p\"/>"},
        PrintCase{"TextTrimmedWhenPretty", "<a><b/>  t  </a>", true, 2, "<a>\n  <b/>\n  t\n</a>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(XmlFixture, HugeIndentIsHeldToSixtyFour) {
    vm.xmlSettings.prettyIndent = 1000000000;
    EXPECT_EQ(markup(xml("<a><b/><c/></a>")), "<a>\n" + std::string(64, ' ') + "<b/>\n" + std::string(64, ' ') + "<c/>\n</a>");
    EXPECT_EQ(vm.xmlSettings.prettyIndent, 1000000000); // the setting itself reads back as set
}

TEST_F(XmlFixture, ChildPrintedAloneDeclaresTheNamespacesInScope) {
    compact();
    Value x = xml("<a xmlns:p=\"urn:p\"><p:b>t</p:b></a>");
    Value b = vm.getProperty(x, Name::qname(vm.ns(NsKind::Public, u"urn:p"), vm.str("b")));
    EXPECT_EQ(markup(b), "<p:b xmlns:p=\"urn:p\">t</p:b>");
}

TEST_F(XmlFixture, ListItemsPrintOnLinesOfTheirOwn) {
    compact();
    EXPECT_EQ(markup(list("<a/><b>t</b>")), "<a/>\n<b>t</b>");
}

// Printing counts tree depth against a limit: a deep tree ends in Error #1023, not a crash.
TEST_F(XmlFixture, DeepTreePrintsAsStackOverflowError) {
    std::string s;
    for (int i = 0; i < 50000; ++i) s += "<a>";
    for (int i = 0; i < 50000; ++i) s += "</a>";
    Value x = xml(s);
    EXPECT_EQ(errorOf([&] { markup(x); }), 1023);
    EXPECT_EQ(vm.xmlDepth, 0);
    EXPECT_EQ(errorOf([&] { call(x, "copy"); }), 1023);
    // The tree itself is intact and shallow reads still work.
    EXPECT_EQ(text(call(vm.getProperty(x, child("a")), "length")), "1");
}

// ---- conversion ----------------------------------------------------------------------------

struct StringCase {
    const char* name;
    const char* input;
    const char* expected;
};

class XmlToString : public ::testing::TestWithParam<StringCase> {};

TEST_P(XmlToString, SimpleContentIsItsTextElseMarkup) {
    Vm vm;
    vm.xmlSettings.prettyPrinting = false;
    Value v = Value::object(e4x::toXmlList(vm, vm.strValue(GetParam().input)));
    EXPECT_EQ(vm.toUtf8(v), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, XmlToString,
                         ::testing::Values(StringCase{"Text", "<a>hi</a>", "hi"},
                                           StringCase{"TextAroundComment", "<a>h<!--c-->i</a>", "hi"},
                                           StringCase{"Empty", "<a/>", ""},
                                           StringCase{"Complex", "<a><b>x</b></a>", "<a><b>x</b></a>"},
                                           StringCase{"ListOfTexts", "<a>x</a><b>y</b>", "<a>x</a>\n<b>y</b>"},
                                           StringCase{"EmptyList", "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(XmlFixture, SeveralRootsAreNotOneXmlValue) {
    compact();
    vm.xmlSettings.ignoreComments = false;
    vm.xmlSettings.ignoreProcessingInstructions = false;
    vm.xmlSettings.ignoreWhitespace = false;
    struct Row {
        const char* markup;
        const char* expected; // toXMLString, or the error number
    } rows[] = {
        {"<a/><b/>", "1088"},
        {"<![CDATA[abcd]]>text", "1088"},
        {"<!--c--><?pi x?>", "1088"},
        {"<!--c--><a>t</a><?pi x?>", "<a>t</a>"},   // one element wins over comments ...
        {"  <![CDATA[abcd]]><body/>  ", "<body/>"}, // ... and over text
        {"  <!--c-->  ", "<!--c-->"},               // blank text does not count
        {"   ", ""},
    };
    for (const Row& r : rows) {
        std::string got;
        int e = errorOf([&] { got = markup(xml(r.markup)); });
        EXPECT_EQ(e ? std::to_string(e) : got, r.expected) << r.markup;
    }
}

TEST_F(XmlFixture, NamesAreCheckedForWhereTheColonStands) {
    compact();
    EXPECT_EQ(markup(xml("<@odd>hi</@odd>")), "<@odd>hi</@odd>");
    EXPECT_EQ(errorOf([&] { xml("<p:q:r xmlns:p=\"u\"/>"); }), 1084);
    EXPECT_EQ(errorOf([&] { xml("<a p:=\"1\"/>"); }), 1084);
}

TEST_F(XmlFixture, BadMarkupIsTypeErrorWithFlashPlayersNumber) {
    EXPECT_EQ(errorOf([&] { xml("<a><b></a>"); }), 1085);
    EXPECT_EQ(errorOf([&] { xml("<p:a/>"); }), 1083);
    EXPECT_EQ(errorOf([&] { xml("<a x='1' x='2'/>"); }), 1104);
}

// ---- reading and writing through property access --------------------------------------------

TEST_F(XmlFixture, ReadsChildrenAttributesAndIndices) {
    compact();
    Value x = xml("<r id=\"7\"><b>one</b><c/><b>two</b>tail</r>");
    Value bs = vm.getProperty(x, child("b"));
    ASSERT_TRUE(asXmlList(bs));
    EXPECT_EQ(asXmlList(bs)->items.size(), 2u);
    EXPECT_EQ(text(vm.getProperty(bs, index(1))), "two");
    EXPECT_TRUE(vm.getProperty(bs, index(2)).isUndefined());
    EXPECT_EQ(text(vm.getProperty(x, attr("id"))), "7");
    EXPECT_EQ(asXmlList(vm.getProperty(x, anyChild()))->items.size(), 4u); // text included
    EXPECT_EQ(vm.getProperty(x, index(0)).asObject(), x.asObject());       // an XML is a list of one
    EXPECT_TRUE(vm.hasProperty(x, child("c")));
    EXPECT_FALSE(vm.hasProperty(x, child("d")));
    EXPECT_TRUE(vm.hasProperty(x, child("appendChild"))); // the methods are seen by `in`
}

TEST_F(XmlFixture, AssignmentCreatesReplacesAndDeletes) {
    compact();
    Value x = xml("<r><b>1</b><b>2</b></r>");
    vm.setProperty(x, child("c"), vm.strValue("new"));
    vm.setProperty(x, attr("id"), Value::integer(5));
    EXPECT_EQ(markup(x), "<r id=\"5\"><b>1</b><b>2</b><c>new</c></r>");
    // Assigning a name held by several children keeps the first place only.
    vm.setProperty(x, child("b"), vm.strValue("only"));
    EXPECT_EQ(markup(x), "<r id=\"5\"><b>only</b><c>new</c></r>");
    // Through a list read from the tree: an index past the end appends after the last one.
    Value bs = vm.getProperty(x, child("b"));
    vm.setProperty(bs, index(1), vm.strValue("second"));
    EXPECT_EQ(markup(x), "<r id=\"5\"><b>only</b><b>second</b><c>new</c></r>");
    EXPECT_TRUE(vm.deleteProperty(x, child("b")));
    EXPECT_TRUE(vm.deleteProperty(x, attr("id")));
    EXPECT_EQ(markup(x), "<r><c>new</c></r>");
    // An empty list remembers where it came from: assigning through it creates the element.
    Value missing = vm.getProperty(vm.getProperty(x, child("d")), child("e"));
    vm.setProperty(missing, attr("k"), vm.strValue("v"));
    EXPECT_EQ(markup(x), "<r><c>new</c><d><e k=\"v\"/></d></r>");
}

TEST_F(XmlFixture, AssigningToAListItem) {
    compact();
    Value x = list("<alpha>one</alpha><bravo>two</bravo>");
    vm.setProperty(x, index(0), vm.strValue("beta")); // an element item gets the text as content
    EXPECT_EQ(markup(x), "<alpha>beta</alpha>\n<bravo>two</bravo>");
    Value n = vm.getProperty(x, index(1));
    Name byName = child("0"); // an index spelled as a constant name is still an index
    vm.setProperty(x, byName, xml("<echo>five</echo>"));
    EXPECT_EQ(markup(x), "<echo>five</echo>\n<bravo>two</bravo>");
    EXPECT_EQ(vm.getProperty(x, index(1)).asObject(), n.asObject());
}

TEST_F(XmlFixture, AssignedXmlIsCopied) {
    compact();
    Value x = xml("<r/>");
    Value y = xml("<y>t</y>");
    vm.setProperty(x, child("y"), y);
    vm.setProperty(y, child("z"), vm.strValue("later"));
    EXPECT_EQ(markup(x), "<r><y>t</y></r>");
}

TEST_F(XmlFixture, AssignmentErrors) {
    Value x = xml("<r><b/><b/></r>");
    EXPECT_EQ(errorOf([&] { vm.setProperty(x, index(0), Value::integer(5)); }), 1087);
    Value bs = vm.getProperty(x, child("b"));
    EXPECT_EQ(errorOf([&] { vm.setProperty(bs, child("c"), Value::integer(5)); }), 1089);
}

TEST_F(XmlFixture, AppendingAnAncestorIsRefused) {
    compact();
    Value a = xml("<a><b><c/></b></a>");
    Value c = vm.getProperty(vm.getProperty(a, child("b")), child("c"));
    EXPECT_EQ(errorOf([&] { call(c, "appendChild", {a}); }), 1118);
    EXPECT_EQ(errorOf([&] { call(a, "appendChild", {a}); }), 1118);
    EXPECT_EQ(errorOf([&] { call(c, "insertChildBefore", {Value::null(), a}); }), 1118);
    EXPECT_EQ(markup(a), "<a><b><c/></b></a>");
}

TEST_F(XmlFixture, AppendChildOfStrings) {
    compact();
    vm.swfVersion = 10;
    Value x = xml("<r><t>a</t></r>");
    call(x, "appendChild", {vm.strValue("<u/>")}); // text, named like the last element child
    EXPECT_EQ(markup(x), "<r><t>a</t><t>&lt;u/&gt;</t></r>");
    Value y = xml("<r>text</r>");
    call(y, "appendChild", {vm.strValue("more")});
    EXPECT_EQ(markup(y), "<r>textmore</r>");
    vm.swfVersion = 9; // SWF 9 movies still get strings read as markup
    Value z = xml("<r/>");
    call(z, "appendChild", {vm.strValue("<u/>")});
    EXPECT_EQ(markup(z), "<r><u/></r>");
    call(z, "appendChild", {vm.strValue("<a>")}); // markup that does not parse goes in as text
    EXPECT_EQ(markup(z), "<r><u/><u>&lt;a&gt;</u></r>");
}

TEST_F(XmlFixture, ReaddingAChildMovesItFromSwf21) {
    compact();
    for (int version : {10, 21}) {
        vm.swfVersion = version;
        Value x = xml("<r><a/><b/></r>");
        call(x, "appendChild", {vm.getProperty(vm.getProperty(x, child("a")), index(0))});
        EXPECT_EQ(markup(x), version >= 21 ? "<r><b/><a/></r>" : "<r><a/><b/><a/></r>") << version;
    }
}

// A node has one parent: one taken into another tree leaves the old one, so a later insert
// cannot close a loop through the node's former place.
TEST_F(XmlFixture, NodeTakenIntoAnotherTreeLeavesTheOld) {
    compact();
    vm.swfVersion = 10;
    Value a = xml("<a><c/></a>");
    Value b = xml("<b/>");
    Value c = vm.getProperty(vm.getProperty(a, child("c")), index(0));
    call(b, "appendChild", {c});
    EXPECT_EQ(markup(a), "<a/>");
    EXPECT_EQ(markup(b), "<b><c/></b>");
    call(c, "appendChild", {a});
    EXPECT_EQ(markup(b), "<b><c><a/></c></b>");
    EXPECT_EQ(errorOf([&] { call(a, "appendChild", {b}); }), 1118);
    XmlName any;
    any.anyNs = true;
    EXPECT_EQ(e4x::descendants(vm, b, any)->items.size(), 2u);
}

TEST_F(XmlFixture, DescendantsInDocumentOrder) {
    compact();
    Value x = xml("<r><a n=\"1\"><a n=\"2\"/></a><b><a n=\"3\"/></b></r>");
    XmlName n = e4x::nameFromValue(vm, vm.strValue("a"));
    XmlListObject* d = e4x::descendants(vm, x, n);
    ASSERT_EQ(d->items.size(), 3u);
    XmlName na = e4x::nameFromValue(vm, vm.strValue("@n"));
    EXPECT_EQ(text(Value::object(e4x::descendants(vm, x, na))), "123");
}

TEST_F(XmlFixture, MethodsComeBeforeChildrenOfTheSameName) {
    Value x = xml("<r><name>n</name><length>9</length></r>");
    EXPECT_EQ(text(call(x, "name")), "r");
    EXPECT_EQ(text(call(x, "length")), "1");
    // A list of one passes calls to its item; simple content to its string value.
    Value names = vm.getProperty(x, child("name"));
    EXPECT_EQ(text(call(names, "localName")), "name");
    EXPECT_EQ(text(call(names, "toUpperCase")), "N");
    Value two = list("<a/><b/>");
    EXPECT_EQ(errorOf([&] { call(two, "localName"); }), 1086);
    EXPECT_EQ(errorOf([&] { call(x, "nosuchmethod"); }), 1006);
}

// ---- comparison and operators ----------------------------------------------------------------

TEST_F(XmlFixture, LooseEquality) {
    struct Row {
        const char* what;
        Value a, b;
        bool eq;
    };
    Row rows[] = {
        {"simple content vs string", xml("<a>1</a>"), vm.strValue("1"), true},
        {"simple content vs number compares strings", xml("<a>1.0</a>"), Value::integer(1), false},
        {"same structure", xml("<a x=\"1\"><b>t</b></a>"), xml("<a x=\"1\"><b>t</b></a>"), true},
        {"attribute order does not matter", xml("<a x=\"1\" y=\"2\"/>"), xml("<a y=\"2\" x=\"1\"/>"), true},
        {"different text", xml("<a><b>t</b></a>"), xml("<a><b>u</b></a>"), false},
        {"list of one vs string", list("<a>s</a>"), vm.strValue("s"), true},
        {"empty list vs undefined", list(""), Value(), true},
        {"xml vs null", xml("<a/>"), Value::null(), false},
        {"lists item by item", list("<a/><b/>"), list("<a/><b/>"), true},
    };
    for (const Row& r : rows) EXPECT_EQ(vm.looseEquals(r.a, r.b), r.eq) << r.what;
}

TEST_F(XmlFixture, TypeofAndAddition) {
    EXPECT_EQ(toUtf8(vm.typeOf(xml("<a/>"))->text), "xml");
    EXPECT_EQ(toUtf8(vm.typeOf(list("<a/>"))->text), "xml");
    Value sum = vm.add(xml("<a/>"), xml("<b/>"));
    ASSERT_TRUE(asXmlList(sum));
    EXPECT_EQ(asXmlList(sum)->items.size(), 2u);
    EXPECT_EQ(vm.toUtf8(vm.add(xml("<a>x</a>"), vm.strValue("y"))), "xy");
}

TEST_F(XmlFixture, SettingsRoundTripAndReset) {
    Value xmlClass = Value::object(vm.classes.xml);
    vm.set(xmlClass, "ignoreComments", Value::boolean(false));
    vm.set(xmlClass, "prettyIndent", Value::integer(4));
    Value saved = call(xmlClass, "settings");
    call(xmlClass, "setSettings", {Value::null()});
    EXPECT_TRUE(vm.xmlSettings.ignoreComments);
    EXPECT_EQ(vm.xmlSettings.prettyIndent, 2);
    call(xmlClass, "setSettings", {saved});
    EXPECT_FALSE(vm.xmlSettings.ignoreComments);
    EXPECT_EQ(vm.xmlSettings.prettyIndent, 4);
    EXPECT_EQ(text(vm.get(call(xmlClass, "defaultSettings"), "prettyIndent")), "2");
}

TEST_F(XmlFixture, PrefixesResolveToTheNearestDeclaration) {
    Value x = xml("<a xmlns:p=\"u1\"><p:b xmlns:p=\"u2\"><p:c/></p:b><p:d/><e xmlns=\"u3\"><f/></e><g/></a>");
    auto uriOf = [&](const char* path) {
        XmlName n = e4x::nameFromValue(vm, vm.strValue(path));
        n.anyNs = true;
        n.uris.clear();
        XmlListObject* l = e4x::descendants(vm, x, n);
        return l->items.empty() ? std::string("?") : toUtf8(l->items[0]->uri->text);
    };
    EXPECT_EQ(uriOf("b"), "u2");
    EXPECT_EQ(uriOf("c"), "u2");
    EXPECT_EQ(uriOf("d"), "u1");
    EXPECT_EQ(uriOf("f"), "u3");
    EXPECT_EQ(uriOf("g"), "");
}

// Every level declaring a prefix again costs no more than a level that does not.
TEST_F(XmlFixture, DeeplyNestedDeclarationsBuild) {
    std::string s;
    const int depth = 20000;
    for (int i = 0; i < depth; ++i) s += "<p:a xmlns:p=\"u" + std::to_string(i) + "\">";
    for (int i = 0; i < depth; ++i) s += "</p:a>";
    Value x = xml(s);
    XmlObject* node = asXml(x);
    int levels = 1;
    while (!node->children.empty()) {
        node = node->children[0];
        ++levels;
    }
    EXPECT_EQ(levels, depth);
    EXPECT_EQ(toUtf8(node->uri->text), "u" + std::to_string(depth - 1));
}

TEST_F(XmlFixture, NamespacesOfNodes) {
    Value x = xml("<p:a xmlns:p=\"urn:p\" xmlns:q=\"urn:q\"><q:b/></p:a>");
    Value ns = call(x, "namespace");
    EXPECT_EQ(text(vm.get(ns, "prefix")), "p");
    EXPECT_EQ(text(vm.get(ns, "uri")), "urn:p");
    EXPECT_EQ(text(vm.get(call(x, "namespace", {vm.strValue("q")}), "uri")), "urn:q");
    Value arr = call(x, "inScopeNamespaces");
    EXPECT_EQ(text(vm.get(arr, "length")), "2");
    Value name = call(x, "name");
    EXPECT_EQ(text(name), "urn:p::a");
}

// ---- instructions on assembled bytecode --------------------------------------------------------

std::string run(const std::function<void(AbcBuilder&, CodeBuilder&)>& emit, uint8_t flags = 0, Vm* vmOut = nullptr) {
    AbcBuilder b;
    CodeBuilder c;
    c.op(ops::getlocal0).op(ops::pushscope);
    emit(b, c);
    c.op(ops::returnvoid);
    uint32_t m = b.method(0, flags);
    b.body(m, 8, 4, 0, 4, c);
    b.script(m);
    Vm local;
    Vm& vm = vmOut ? *vmOut : local;
    vm.swfVersion = 10;
    auto r = runAbc(b.bytes(), &vm);
    EXPECT_TRUE(r.loaded) << r.error;
    return r.trace;
}

// trace(expr) where expr leaves one value on the stack.
void traced(AbcBuilder& b, CodeBuilder& c, const std::function<void()>& expr) {
    uint32_t trace = b.publicName("trace");
    c.op(ops::findpropstrict, trace);
    expr();
    c.op(ops::callpropvoid, trace, 1);
}

void newXml(AbcBuilder& b, CodeBuilder& c, const std::string& markup) {
    c.op(ops::findpropstrict, b.publicName("XML")).op(ops::pushstring, b.string(markup));
    c.op(ops::constructprop, b.publicName("XML"), 1);
}

constexpr uint8_t getdescendants = 0x59, checkfilter = 0x78, esc_xelem = 0x71, dxns = 0x06, callproperty = 0x46;

TEST(XmlInstructions, DescendantsOperator) {
    std::string out = run([](AbcBuilder& b, CodeBuilder& c) {
        traced(b, c, [&] {
            newXml(b, c, "<r><a>1</a><s><a>2</a></s></r>");
            c.op(getdescendants, b.publicName("a"));
            c.op(callproperty, b.publicName("toXMLString"), 0);
        });
        traced(b, c, [&] {
            newXml(b, c, "<r x=\"1\"><s x=\"2\"/></r>");
            c.op(getdescendants, b.attrName(b.publicNs(), "x"));
        });
    });
    EXPECT_EQ(out, "<a>1</a>\n<a>2</a>\n12\n");
}

// What an uncaught error of `code` prints.
std::string uncaught(const std::function<void(AbcBuilder&, CodeBuilder&)>& emit) {
    Vm vm;
    AbcBuilder b;
    CodeBuilder c;
    c.op(ops::getlocal0).op(ops::pushscope);
    emit(b, c);
    c.op(ops::returnvoid);
    std::string out, error;
    vm.traceOutput = [&](std::string_view line) { out += line; };
    vm.loadAbc(AbcBuilder::scriptOnly(b, c), false, error);
    return out;
}

TEST(XmlInstructions, DescendantsOfOtherValuesIsTypeError1016) {
    std::string out = uncaught([](AbcBuilder& b, CodeBuilder& c) {
        c.op(ops::newobject, 0).op(getdescendants, b.publicName("a")).op(ops::pop);
    });
    EXPECT_NE(out.find("Error #1016"), std::string::npos) << out;
}

TEST(XmlInstructions, FilterCheckNamesTheClass) {
    std::string out = uncaught([](AbcBuilder&, CodeBuilder& c) { c.op(ops::newobject, 0).op(checkfilter).op(ops::pop); });
    EXPECT_NE(out.find("Error #1123: Filter operator not supported on type Object."), std::string::npos) << out;
}

TEST(XmlInstructions, LiteralBracesTakeXmlAsMarkupAndStringsAsText) {
    std::string out = run([](AbcBuilder& b, CodeBuilder& c) {
        traced(b, c, [&] {
            newXml(b, c, "<b>x</b>");
            c.op(esc_xelem);
        });
        traced(b, c, [&] { c.op(ops::pushstring, b.string("<b>&")).op(esc_xelem); });
    });
    EXPECT_EQ(out, "<b>x</b>\n&lt;b&gt;&amp;\n");
}

TEST(XmlInstructions, DefaultXmlNamespaceLastsUntilTheMethodReturns) {
    Vm vm;
    std::string out = run(
        [](AbcBuilder& b, CodeBuilder& c) {
            c.op(dxns, b.string("urn:d"));
            traced(b, c, [&] {
                newXml(b, c, "<a><b/></a>");
                c.op(callproperty, b.publicName("toXMLString"), 0);
            });
            traced(b, c, [&] {
                newXml(b, c, "<a><b/></a>");
                c.op(ops::getproperty, b.publicName("b")).op(callproperty, b.publicName("length"), 0);
            });
        },
        0x40, &vm);
    EXPECT_EQ(out, "<a xmlns=\"urn:d\">\n  <b/>\n</a>\n1\n");
    EXPECT_EQ(vm.defaultXmlNs, nullptr);
}

TEST(XmlInstructions, TypeofIsXml) {
    std::string out = run([](AbcBuilder& b, CodeBuilder& c) {
        traced(b, c, [&] {
            newXml(b, c, "<a/>");
            c.op(ops::typeof_);
        });
    });
    EXPECT_EQ(out, "xml\n");
}

} // namespace
} // namespace yx::avm2::test
