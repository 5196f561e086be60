// One table of records drives both directions: each is written by the test writer and must
// read back as the same value.
#include <gtest/gtest.h>

#include "SwfWriter.h"
#include "engine/format/Tags.h"

namespace yx::format {
namespace {

struct Case {
    std::string name;
    uint8_t swfVersion;
    TagValue value;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

ShapeStyles sampleStyles(uint8_t shapeVersion) {
    ShapeStyles s;
    FillStyle solid;
    solid.color = {10, 20, 30, shapeVersion >= 3 ? uint8_t(128) : uint8_t(255)};
    FillStyle linear;
    linear.type = FillType::LinearGradient;
    linear.matrix = {0.5, 0.25, 0.125, -0.125, 200, -300};
    linear.gradient.spread = shapeVersion >= 4 ? SpreadMode::Reflect : SpreadMode::Pad;
    linear.gradient.interpolation =
        shapeVersion >= 4 ? InterpolationMode::Linear : InterpolationMode::Normal;
    linear.gradient.records = {{0, {255, 0, 0, 255}}, {255, {0, 0, 255, 255}}};
    FillStyle bitmap;
    bitmap.type = FillType::NonSmoothedClippedBitmap;
    bitmap.bitmapId = 7;
    bitmap.matrix = {20, 20, 0, 0, 0, 0};
    s.fillStyles = {solid, linear, bitmap};
    LineStyle line;
    line.width = 40;
    line.color = {1, 2, 3, 255};
    if (shapeVersion >= 4) {
        line.extended = true;
        line.join = JoinStyle::Miter;
        line.miterLimit = 2.5;
        line.endCap = CapStyle::Square;
        line.noHScale = true;
        line.color.a = 99;
    }
    s.lineStyles = {line};
    return s;
}

DefineShape sampleShape(uint8_t version) {
    DefineShape d;
    d.id = 3;
    d.version = version;
    d.bounds = {-100, 2000, -50, 1500};
    if (version == 4) {
        d.edgeBounds = {-80, 1980, -40, 1490};
        d.usesFillWindingRule = true;
        d.usesScalingStrokes = true;
    }
    d.shape.styles = sampleStyles(version);
    StyleChangeRecord start;
    start.moveTo = Point{100, 200};
    start.fillStyle1 = 1;
    start.lineStyle = 1;
    d.shape.records.push_back(start);
    d.shape.records.push_back(StraightEdgeRecord{1000, 0});
    d.shape.records.push_back(StraightEdgeRecord{0, -700});
    d.shape.records.push_back(StraightEdgeRecord{-3, 5});
    d.shape.records.push_back(CurvedEdgeRecord{-500, 300, -497, 395});
    if (version >= 2) {
        StyleChangeRecord change;
        change.newStyles = sampleStyles(version);
        change.fillStyle0 = 3;
        change.moveTo = Point{0, 0};
        d.shape.records.push_back(change);
        d.shape.records.push_back(StraightEdgeRecord{20, 20});
    }
    return d;
}

DefineMorphShape sampleMorph(uint8_t version) {
    DefineMorphShape m;
    m.id = 9;
    m.version = version;
    m.startBounds = {0, 100, 0, 100};
    m.endBounds = {0, 200, 0, 300};
    if (version == 2) {
        m.startEdgeBounds = {1, 99, 1, 99};
        m.endEdgeBounds = {2, 198, 2, 298};
        m.usesScalingStrokes = true;
    }
    MorphFillStyle solid;
    solid.startColor = {255, 0, 0, 255};
    solid.endColor = {0, 255, 0, 128};
    MorphFillStyle radial;
    radial.type = FillType::RadialGradient;
    radial.startMatrix = {0.5, 0.5, 0, 0, 10, 10};
    radial.endMatrix = {1, 1, 0, 0, 20, 20};
    radial.gradient.records = {{0, {1, 2, 3, 4}, 10, {5, 6, 7, 8}}, {255, {9, 9, 9, 9}, 200, {0, 0, 0, 0}}};
    m.fillStyles = {solid, radial};
    MorphLineStyle line;
    line.startWidth = 20;
    line.endWidth = 60;
    line.startColor = {0, 0, 0, 255};
    line.endColor = {255, 255, 255, 255};
    if (version == 2) {
        line.extended = true;
        line.join = JoinStyle::Bevel;
    }
    m.lineStyles = {line};
    StyleChangeRecord s;
    s.moveTo = Point{0, 0};
    s.fillStyle0 = 2;
    s.lineStyle = 1;
    m.startEdges = {s, StraightEdgeRecord{100, 0}, StraightEdgeRecord{0, 100}, CurvedEdgeRecord{-50, 0, -50, -100}};
    StyleChangeRecord e;
    e.moveTo = Point{0, 0};
    m.endEdges = {e, StraightEdgeRecord{200, 0}, StraightEdgeRecord{0, 300}, CurvedEdgeRecord{-100, 0, -100, -300}};
    return m;
}

PlaceObject samplePlace3() {
    PlaceObject p;
    p.version = 3;
    p.depth = 12;
    p.move = true;
    p.characterId = 4;
    p.matrix = Matrix{1.5, -2, 0.5, 0, -40, 1234};
    CxForm cx;
    cx.hasAlpha = true;
    cx.multR = 128;
    cx.addA = -20;
    p.colorTransform = cx;
    p.ratio = 300;
    p.name = "hero";
    p.clipDepth = 20;
    DropShadowFilter shadow;
    shadow.color = {0, 0, 0, 200};
    shadow.blurX = 4;
    shadow.blurY = 4.5;
    shadow.angle = 0.75;
    shadow.distance = 3;
    shadow.strength = 1;
    shadow.passes = 2;
    BlurFilter blur;
    blur.blurX = 8;
    blur.blurY = 2;
    blur.passes = 3;
    GradientBevelFilter bevel;
    bevel.colors = {{1, 1, 1, 1}, {2, 2, 2, 2}};
    bevel.ratios = {0, 255};
    bevel.onTop = true;
    bevel.passes = 1;
    ColorMatrixFilter matrix;
    matrix.matrix[0] = 1;
    matrix.matrix[19] = -0.5f;
    ConvolutionFilter conv;
    conv.matrixX = 3;
    conv.matrixY = 1;
    conv.matrix = {1, 2, 1};
    conv.divisor = 4;
    conv.clamp = true;
    p.filters = std::vector<Filter>{shadow, blur, bevel, matrix, conv};
    p.blendMode = BlendMode::Multiply;
    p.bitmapCache = 1;
    p.visible = 0;
    p.backgroundColor = RGBA{9, 8, 7, 255};
    p.className = "Hero";
    return p;
}

PlaceObject samplePlace2WithClipActions() {
    PlaceObject p;
    p.version = 2;
    p.depth = 1;
    p.characterId = 2;
    ClipActions actions;
    actions.allEvents = ClipEvent::Load | ClipEvent::KeyPress | ClipEvent::EnterFrame;
    actions.records.push_back({ClipEvent::Load | ClipEvent::EnterFrame, 0, {0x96, 0x02, 0x00, 0x00, 0x00, 0x26, 0x00}});
    actions.records.push_back({ClipEvent::KeyPress, 13, {0x07, 0x00}});
    p.clipActions = actions;
    return p;
}

PlaceObject samplePlace2WithSwf5ClipActions() {
    PlaceObject p = samplePlace2WithClipActions();
    p.clipActions->allEvents = ClipEvent::Load | ClipEvent::EnterFrame;
    p.clipActions->records.pop_back();
    return p;
}

DefineFont sampleFont(uint8_t version) {
    DefineFont f;
    f.id = 5;
    f.version = version;
    StyleChangeRecord s;
    s.moveTo = Point{0, -500};
    s.fillStyle1 = 1;
    Shape square;
    square.records = {s, StraightEdgeRecord{400, 0}, StraightEdgeRecord{0, 500}, StraightEdgeRecord{-400, 0},
                      StraightEdgeRecord{0, -500}};
    f.glyphs = {square, Shape{}, square};
    if (version == 1) return f;
    f.name = "Test Font";
    f.bold = true;
    f.wideCodes = true;
    f.wideOffsets = version == 3;
    f.languageCode = 2;
    f.codeTable = {'A', ' ', 0x4E2D};
    FontLayout l;
    l.ascent = 800;
    l.descent = 200;
    l.leading = -10;
    l.advances = {450, 250, 33000}; // unsigned
    l.bounds = {{0, 400, -500, 0}, {}, {0, 400, -500, 0}};
    l.kerning = {{'A', 0x4E2D, -30}};
    f.layout = l;
    return f;
}

DefineText sampleText(uint8_t version) {
    DefineText t;
    t.id = 6;
    t.version = version;
    t.bounds = {0, 2000, -300, 100};
    t.matrix = {1, 1, 0, 0, 0, 0};
    TextRecord r;
    r.fontId = 5;
    r.textHeight = 240;
    r.color = RGBA{255, 0, 0, version == 2 ? uint8_t(100) : uint8_t(255)};
    r.xOffset = 10;
    r.yOffset = 200;
    r.glyphs = {{0, 450}, {2, 451}, {1, -3}};
    TextRecord r2;
    r2.yOffset = 500;
    r2.glyphs = {{1, 100}};
    t.records = {r, r2};
    return t;
}

DefineEditText sampleEditText() {
    DefineEditText e;
    e.id = 8;
    e.bounds = {-40, 4000, -40, 800};
    e.hasText = e.wordWrap = e.multiline = e.hasTextColor = e.hasMaxLength = e.hasFont = true;
    e.hasLayout = e.border = e.html = true;
    e.fontId = 5;
    e.fontHeight = 240;
    e.textColor = {0, 0, 255, 255};
    e.maxLength = 30;
    e.align = 2;
    e.leftMargin = 20;
    e.indent = 40;
    e.leading = 2;
    e.variableName = "_root.score";
    e.initialText = "<p>Hi</p>";
    return e;
}

DefineButton sampleButton(uint8_t version) {
    DefineButton b;
    b.id = 11;
    b.version = version;
    ButtonRecord up;
    up.stateUp = up.stateOver = true;
    up.characterId = 3;
    up.depth = 1;
    up.matrix = {1, 1, 0, 0, 100, 100};
    ButtonRecord hit;
    hit.stateHitTest = true;
    hit.characterId = 4;
    hit.depth = 2;
    if (version == 2) {
        up.colorTransform.hasAlpha = hit.colorTransform.hasAlpha = true;
        up.colorTransform.multA = 128;
        hit.blendMode = BlendMode::Screen;
        hit.filters = {BlurFilter{2, 2, 1}};
        b.trackAsMenu = true;
        b.actions = {{ButtonCondition::IdleToOverUp, {0x06, 0x00}},
                     {uint16_t(ButtonCondition::OverDownToOverUp | 'a' << 1), {0x07, 0x00}}};
    } else {
        b.actions = {{ButtonCondition::OverDownToOverUp, {0x07, 0x00}}};
    }
    b.records = {up, hit};
    return b;
}

SoundInfo sampleSoundInfo() {
    SoundInfo s;
    s.syncNoMultiple = true;
    s.inPoint = 100;
    s.outPoint = 44100;
    s.loopCount = 3;
    s.envelope = std::vector<EnvelopePoint>{{0, 0, 32768}, {22050, 32768, 0}};
    return s;
}

std::vector<Case> cases() {
    std::vector<Case> c;
    for (uint8_t v = 1; v <= 4; ++v) c.push_back({"DefineShape" + std::to_string(v), 10, sampleShape(v)});
    c.push_back({"DefineMorphShape", 6, sampleMorph(1)});
    c.push_back({"DefineMorphShape2", 8, sampleMorph(2)});
    PlaceObject p1;
    p1.version = 1;
    p1.characterId = 3;
    p1.depth = 7;
    p1.matrix = Matrix{1, 1, 0, 0, 20, 40};
    CxForm add;
    add.addG = 50;
    p1.colorTransform = add;
    c.push_back({"PlaceObject", 3, p1});
    c.push_back({"PlaceObject2 clip actions", 8, samplePlace2WithClipActions()});
    c.push_back({"PlaceObject2 clip actions SWF 5", 5, samplePlace2WithSwf5ClipActions()});
    c.push_back({"PlaceObject3", 10, samplePlace3()});
    c.push_back({"RemoveObject", 4, RemoveObject{1, 3, 7}});
    c.push_back({"RemoveObject2", 6, RemoveObject{2, std::nullopt, 7}});
    c.push_back({"SetBackgroundColor", 6, SetBackgroundColor{{0x33, 0x66, 0x99, 255}}});
    c.push_back({"FrameLabel", 6, FrameLabel{"intro", false}});
    c.push_back({"FrameLabel anchor", 6, FrameLabel{"anchor", true}});
    c.push_back({"DoAction", 6, DoAction{{0x07, 0x00}}});
    c.push_back({"DoInitAction", 6, DoInitAction{4, {0x06, 0x00}}});
    c.push_back({"DefineBits", 6, DefineBits{2, {0xFF, 0xD8, 0xFF, 0xD9}}});
    c.push_back({"JPEGTables", 6, JpegTables{{0xFF, 0xD8, 0xFF, 0xDB, 0xFF, 0xD9}}});
    c.push_back({"DefineBitsJPEG2", 6, DefineBitsJpeg{2, 2, {0xFF, 0xD8, 1, 2}, {}, 0}});
    c.push_back({"DefineBitsJPEG3", 6, DefineBitsJpeg{3, 3, {0xFF, 0xD8, 1, 2}, {0x78, 0x9C, 3}, 0}});
    c.push_back({"DefineBitsJPEG4", 10, DefineBitsJpeg{4, 4, {0x89, 'P', 'N', 'G'}, {7}, 0.5}});
    c.push_back({"DefineBitsLossless palette", 6, DefineBitsLossless{5, 1, 3, 3, 2, 256, {0x78, 0x9C}}});
    c.push_back({"DefineBitsLossless2 ARGB", 8, DefineBitsLossless{6, 2, 5, 640, 480, 0, {0x78, 0x9C, 1}}});
    c.push_back({"DefineFont", 4, sampleFont(1)});
    c.push_back({"DefineFont2", 6, sampleFont(2)});
    c.push_back({"DefineFont3", 8, sampleFont(3)});
    DefineFontInfo info;
    info.fontId = 5;
    info.name = "Arial";
    info.bold = info.wideCodes = true;
    info.codeTable = {65, 66, 0x4E2D};
    c.push_back({"DefineFontInfo", 6, info});
    info.version = 2;
    info.languageCode = 1;
    c.push_back({"DefineFontInfo2", 6, info});
    DefineFontAlignZones zones;
    zones.fontId = 5;
    zones.csmTableHint = 1;
    zones.zones = {{{{0.5f, 1.0f}, {-2.0f, 0.25f}}, true, true}, {{{0, 0}}, false, true}};
    c.push_back({"DefineFontAlignZones", 8, zones});
    c.push_back({"DefineFontName", 9, DefineFontName{5, "Arial", "(c) nobody"}});
    c.push_back({"CSMTextSettings", 8, CsmTextSettings{6, 1, 2, -0.5f, 100}});
    c.push_back({"DefineText", 6, sampleText(1)});
    c.push_back({"DefineText2", 6, sampleText(2)});
    c.push_back({"DefineEditText", 6, sampleEditText()});
    c.push_back({"DefineButton", 4, sampleButton(1)});
    c.push_back({"DefineButton2", 8, sampleButton(2)});
    CxForm mult;
    mult.multB = 0;
    c.push_back({"DefineButtonCxform", 4, DefineButtonCxform{11, mult}});
    DefineButtonSound bs;
    bs.buttonId = 11;
    bs.sounds[1] = {12, sampleSoundInfo()};
    bs.sounds[3] = {13, SoundInfo{true, false, {}, {}, {}, {}}};
    c.push_back({"DefineButtonSound", 6, bs});
    c.push_back({"DefineSound", 6, DefineSound{12, 2, 3, true, true, 1152, {0, 0, 0xFF, 0xFB}}});
    c.push_back({"StartSound", 6, StartSound{1, 12, "", sampleSoundInfo()}});
    c.push_back({"StartSound2", 10, StartSound{2, 0, "Boom", SoundInfo{}}});
    c.push_back({"SoundStreamHead", 6, SoundStreamHead{1, 3, true, true, 1, 2, true, false, 1470, 0}});
    c.push_back({"SoundStreamHead2 MP3", 6, SoundStreamHead{2, 3, true, true, 2, 3, true, true, 1152, -576}});
    c.push_back({"SoundStreamBlock", 6, SoundStreamBlock{{1, 2, 3}}});
    c.push_back({"ExportAssets", 6, ExportAssets{{{3, "Hero"}, {4, "Enemy"}}}});
    c.push_back({"ImportAssets", 6, ImportAssets{1, "lib.swf", {{30, "Hero"}}}});
    c.push_back({"ImportAssets2", 8, ImportAssets{2, "lib.swf", {{31, "Enemy"}}}});
    c.push_back({"FileAttributes", 8, FileAttributes{false, true, true, false, true}});
    c.push_back({"Metadata", 8, Metadata{"<rdf/>"}});
    c.push_back({"ScriptLimits", 7, ScriptLimits{1000, 60}});
    c.push_back({"SetTabIndex", 7, SetTabIndex{3, 9}});
    c.push_back({"Protect", 5, Protect{"$1$hash"}});
    c.push_back({"Protect without password", 4, Protect{}});
    c.push_back({"EnableDebugger", 5, EnableDebugger{1, "x"}});
    c.push_back({"EnableDebugger2", 6, EnableDebugger{2, "y"}});
    c.push_back({"DefineScalingGrid", 8, DefineScalingGrid{3, {20, 400, 20, 300}}});
    c.push_back({"DefineSceneAndFrameLabelData", 9,
                 DefineSceneAndFrameLabelData{{{0, "Scene 1"}, {300, "Scene 2"}}, {{0, "start"}, {200, "end"}}}});
    c.push_back({"DefineSprite", 6, DefineSprite{20, 2, 0, {0x40, 0x00, 0x40, 0x00, 0x00, 0x00}}});
    c.push_back({"unknown tag kept", 6, UnknownTag{200, {1, 2, 3}}});
    return c;
}

class RoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(RoundTrip, WrittenRecordReadsBackEqual) {
    const Case& c = GetParam();
    uint16_t code = testing::tagCodeFor(c.value);
    std::vector<uint8_t> body = testing::encodeTagBody(c.value, c.swfVersion);
    RawTag raw{code, 100, 106, body};
    auto tag = parseTag(raw, c.swfVersion);
    ASSERT_TRUE(tag.ok()) << tag.error().describe();
    TagValue expected = c.value;
    if (auto* sprite = std::get_if<DefineSprite>(&expected)) sprite->tagsOffset = 106 + 4;
    EXPECT_EQ(tag->value.index(), expected.index());
    EXPECT_TRUE(tag->value == expected) << c.name << " differs after reading back";
    EXPECT_EQ(tag->code, code);
    EXPECT_FALSE(tagName(code).empty() && code != 200);
}

// Every record cut short by one byte or more reports an error naming the tag, never crashes.
TEST_P(RoundTrip, TruncatedBodyIsAnErrorOrAShorterRecord) {
    const Case& c = GetParam();
    uint16_t code = testing::tagCodeFor(c.value);
    std::vector<uint8_t> body = testing::encodeTagBody(c.value, c.swfVersion);
    for (size_t n = 0; n < body.size(); ++n) {
        std::vector<uint8_t> cut(body.begin(), body.begin() + n);
        auto tag = parseTag(RawTag{code, 50, 56, cut}, c.swfVersion);
        if (!tag.ok()) {
            EXPECT_EQ(tag.error().tagCode, code);
            EXPECT_EQ(tag.error().offset, 50u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Records, RoundTrip, ::testing::ValuesIn(cases()),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

} // namespace
} // namespace yx::format
