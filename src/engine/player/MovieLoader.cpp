#include "engine/player/MovieLoader.h"

#include "engine/format/Strings.h"
#include "engine/format/Tags.h"
#include "engine/player/LoadService.h"
#include "engine/player/Movie.h"
#include "engine/player/Runtime.h"
#include "engine/player/Video.h"

namespace yx::player {

namespace {

std::unique_ptr<Character> newCharacter(uint16_t id, CharacterKind kind) {
    auto c = std::make_unique<Character>();
    c->id = id;
    c->kind = kind;
    return c;
}

// Control tags both the root and sprites carry. Returns false for any other tag.
bool addControlTag(TimelineDef& t, format::TagValue& v, uint8_t version) {
    if (std::holds_alternative<format::ShowFrame>(v)) {
        t.showFrame();
    } else if (auto* p = std::get_if<format::PlaceObject>(&v)) {
        t.add(std::move(*p));
    } else if (auto* r = std::get_if<format::RemoveObject>(&v)) {
        t.add(std::move(*r));
    } else if (auto* a = std::get_if<format::DoAction>(&v)) {
        t.add(std::move(*a));
    } else if (auto* abc = std::get_if<format::DoAbc>(&v)) {
        t.add(std::move(*abc));
    } else if (auto* sc = std::get_if<format::SymbolClass>(&v)) {
        t.add(std::move(*sc));
    } else if (auto* s = std::get_if<format::StartSound>(&v)) {
        t.add(std::move(*s));
    } else if (auto* b = std::get_if<format::SoundStreamBlock>(&v)) {
        t.add(std::move(*b));
    } else if (auto* h = std::get_if<format::SoundStreamHead>(&v)) {
        t.setStreamHead(std::move(*h));
    } else if (auto* l = std::get_if<format::FrameLabel>(&v)) {
        t.addLabel(format::decodeString(l->name, version));
    } else {
        return false;
    }
    return true;
}

} // namespace

MovieLoader::MovieLoader(Runtime& rt) : rt_(rt), library_(rt.library()) {}
MovieLoader::MovieLoader(Runtime& rt, Library& library)
    : rt_(rt), library_(library), primary_(false) {}
MovieLoader::~MovieLoader() = default;

void MovieLoader::fail(std::string message) {
    error_ = std::move(message);
    if (state_ == LoadState::Empty || state_ == LoadState::Header) {
        state_ = LoadState::Failed;
    } else if (state_ == LoadState::FirstFrame) {
        // What arrived still plays; the rest of the file is lost.
        rt_.log("movie data ends early: " + error_);
        if (root_) root_->finish();
        state_ = LoadState::Complete;
    }
}

void MovieLoader::feed(std::span<const uint8_t> bytes) {
    if (state_ == LoadState::Failed || ended_) return;
    received_ += bytes.size();
    afterFeed(decoder_.feed(bytes));
}

void MovieLoader::finish() {
    if (state_ == LoadState::Failed || ended_) return;
    format::Status st = decoder_.finish();
    afterFeed(st);
    if (state_ == LoadState::Failed || ended_) return;
    if (!decoder_.headerReady()) {
        fail(received_ == 0 ? "empty file" : "file too short for an SWF header");
        return;
    }
    // No End tag: whatever frames arrived make the movie.
    for (const auto& w : decoder_.warnings()) rt_.log(w.describe());
    ended_ = true;
    root_->finish();
    state_ = LoadState::Complete;
}

void MovieLoader::afterFeed(const format::Status& status) {
    if (decoder_.headerReady() && state_ == LoadState::Empty) {
        const auto& h = decoder_.header();
        stage_.version = h.version;
        stage_.widthTwips = h.frameSize.width();
        stage_.heightTwips = h.frameSize.height();
        stage_.xMinTwips = h.frameSize.xMin;
        stage_.yMinTwips = h.frameSize.yMin;
        stage_.frameRate = h.frameRate();
        stage_.frameCount = h.frameCount < 1 ? 1 : h.frameCount;
        if (primary_) rt_.setSwfVersion(h.version);
        root_ = std::make_unique<TimelineDef>(stage_.frameCount);
        state_ = LoadState::Header;
    }
    if (root_) parseAvailable();
    if (!status.ok()) fail(status.error().describe());
}

void MovieLoader::parseAvailable() {
    const auto& data = decoder_.data();
    size_t start = decoder_.header().tagsOffset;
    if (data.size() < start) return;
    std::span<const uint8_t> tags(data.data() + start, data.size() - start);
    if (!readerStarted_) {
        reader_ = format::TagReader(tags, start);
        readerStarted_ = true;
    } else {
        reader_.rebase(tags);
    }
    while (!ended_) {
        format::TagStep step = reader_.next();
        if (step.kind == format::TagStep::EndTag) {
            ended_ = true;
            root_->finish();
            state_ = LoadState::Complete;
            break;
        }
        if (step.kind != format::TagStep::Tag) break; // wait for more bytes
        auto parsed = format::parseTag(step.tag, stage_.version);
        if (!parsed) {
            rt_.log("skipped tag: " + parsed.error().describe());
            continue;
        }
        handle(std::move(parsed.value()));
    }
    if (state_ == LoadState::Header && root_->framesLoaded() >= 1) state_ = LoadState::FirstFrame;
}

void MovieLoader::handle(format::Tag&& tag) {
    using namespace format;
    TagValue& v = tag.value;
    Library& lib = library_;
    auto define = [&](uint16_t id, CharacterKind kind, auto&& value) {
        auto c = newCharacter(id, kind);
        c->data = std::move(value);
        if (!lib.add(std::move(c)))
            rt_.log("character " + std::to_string(id) + " defined twice; the first one stays");
    };

    if (auto* fa = std::get_if<FileAttributes>(&v)) {
        // The flag decides whatever the header's version (a version 8 file with it runs
        // ActionScript 3).
        stage_.actionScript3 = fa->actionScript3;
        fileAttributesSeen_ = true;
    } else if (std::holds_alternative<DoAbc>(v) && !fileAttributesSeen_) {
        stage_.actionScript3 = true;
    }
    if (addControlTag(*root_, v, stage_.version)) return;
    if (auto* ia = std::get_if<DoInitAction>(&v)) {
        root_->add(std::move(*ia));
    } else if (auto* s = std::get_if<DefineShape>(&v)) {
        define(s->id, CharacterKind::Shape, std::move(*s));
    } else if (auto* m = std::get_if<DefineMorphShape>(&v)) {
        define(m->id, CharacterKind::MorphShape, std::move(*m));
    } else if (auto* b = std::get_if<DefineBits>(&v)) {
        uint16_t id = b->id;
        define(id, CharacterKind::Bitmap, BitmapDef{std::move(*b), jpegTables_});
    } else if (auto* j = std::get_if<DefineBitsJpeg>(&v)) {
        uint16_t id = j->id;
        define(id, CharacterKind::Bitmap, BitmapDef{std::move(*j), nullptr});
    } else if (auto* l = std::get_if<DefineBitsLossless>(&v)) {
        uint16_t id = l->id;
        define(id, CharacterKind::Bitmap, BitmapDef{std::move(*l), nullptr});
    } else if (auto* jt = std::get_if<JpegTables>(&v)) {
        if (!jpegTables_) jpegTables_ = std::make_shared<const JpegTables>(std::move(*jt));
    } else if (auto* f = std::get_if<DefineFont>(&v)) {
        uint16_t id = f->id;
        define(id, CharacterKind::Font, FontDef{std::move(*f), {}, {}, {}});
    } else if (auto* fi = std::get_if<DefineFontInfo>(&v)) {
        if (auto* c = lib.get(fi->fontId); c && c->as<FontDef>()) c->as<FontDef>()->info = std::move(*fi);
    } else if (auto* az = std::get_if<DefineFontAlignZones>(&v)) {
        if (auto* c = lib.get(az->fontId); c && c->as<FontDef>()) c->as<FontDef>()->alignZones = std::move(*az);
    } else if (auto* fn = std::get_if<DefineFontName>(&v)) {
        if (auto* c = lib.get(fn->fontId); c && c->as<FontDef>()) c->as<FontDef>()->fontName = std::move(*fn);
    } else if (auto* t = std::get_if<DefineText>(&v)) {
        define(t->id, CharacterKind::StaticText, std::move(*t));
    } else if (auto* e = std::get_if<DefineEditText>(&v)) {
        define(e->id, CharacterKind::EditText, std::move(*e));
    } else if (auto* bt = std::get_if<DefineButton>(&v)) {
        uint16_t id = bt->id;
        define(id, CharacterKind::Button, ButtonDef{std::move(*bt), {}, {}});
    } else if (auto* bc = std::get_if<DefineButtonCxform>(&v)) {
        if (auto* c = lib.get(bc->buttonId); c && c->as<ButtonDef>())
            c->as<ButtonDef>()->colorTransform = bc->colorTransform;
    } else if (auto* bs = std::get_if<DefineButtonSound>(&v)) {
        if (auto* c = lib.get(bs->buttonId); c && c->as<ButtonDef>()) c->as<ButtonDef>()->sounds = std::move(*bs);
    } else if (auto* sp = std::get_if<DefineSprite>(&v)) {
        SpriteDef def;
        def.frameCount = sp->frameCount;
        def.byteLength = sp->tags.size();
        def.timeline = readSprite(*sp, stage_.version, rt_);
        addSpriteVideoFrames(lib, *sp, rt_); // video
        define(sp->id, CharacterKind::Sprite, std::move(def));
    } else if (auto* snd = std::get_if<DefineSound>(&v)) {
        define(snd->id, CharacterKind::Sound, std::move(*snd));
    } else if (auto* sg = std::get_if<DefineScalingGrid>(&v)) {
        if (auto* c = lib.get(sg->characterId)) c->scalingGrid = sg->splitter;
    } else if (auto* ex = std::get_if<ExportAssets>(&v)) {
        for (auto& a : ex->assets) lib.addExport(format::decodeString(a.name, stage_.version), a.id);
    } else if (auto* bg = std::get_if<SetBackgroundColor>(&v)) {
        stage_.background = 0xFF000000u | (bg->color.argb() & 0xFFFFFFu);
    } else if (auto* lim = std::get_if<ScriptLimits>(&v)) {
        if (lim->maxRecursionDepth > 0) stage_.maxRecursion = lim->maxRecursionDepth;
        if (lim->scriptTimeoutSeconds > 0) stage_.scriptTimeoutSeconds = lim->scriptTimeoutSeconds;
    } else if (auto* im = std::get_if<ImportAssets>(&v)) {
        importAssets(*im);
    } else if (auto* u = std::get_if<UnknownTag>(&v)) {
        addVideoTag(lib, *u, rt_); // video
    }
    // Everything else (file attributes, metadata, protection, unknown codes) changes nothing.
}

// The other movie is read at once, through the player's load backend; its exported symbols
// join this library under the ids the tag gives them.
void MovieLoader::importAssets(const format::ImportAssets& import) {
    static int nesting = 0; // a movie that imports itself (or a cycle) stops here
    if (nesting >= 4) {
        rt_.log("ImportAssets: imports nest too deep; skipped");
        return;
    }
    const std::string url = format::decodeString(import.url, stage_.version);
    LoadResult r = rt_.player().loadService().backend().fetch(
        url, baseUrl.empty() ? rt_.player().url() : baseUrl, HttpMethod::None, {});
    if (!r.ok) {
        rt_.log("ImportAssets: " + r.error);
        return;
    }
    auto movie = std::make_shared<Movie>(rt_, r.url.empty() ? url : r.url);
    movie->byteCount = r.bytes.size();
    movie->loader.baseUrl = movie->url;
    ++nesting;
    movie->loader.feed(r.bytes);
    movie->loader.finish();
    --nesting;
    if (movie->loader.state() == LoadState::Failed) {
        rt_.log("ImportAssets: " + url + ": " + movie->loader.error());
        return;
    }
    for (const auto& asset : import.assets) {
        std::string name = format::decodeString(asset.name, stage_.version);
        const Character* c = movie->library.byExportName(name);
        if (!c) {
            rt_.log("ImportAssets: " + url + " exports no \"" + name + "\"");
            continue;
        }
        library_.addImport(asset.id, movie->library.get(c->id), movie);
        library_.addExport(name, asset.id);
    }
}

std::unique_ptr<TimelineDef> MovieLoader::readSprite(const format::DefineSprite& sprite,
                                                     uint8_t version, Runtime& rt) {
    auto t = std::make_unique<TimelineDef>(sprite.frameCount);
    format::TagReader reader(sprite.tags, sprite.tagsOffset);
    for (;;) {
        format::TagStep step = reader.next();
        if (step.kind != format::TagStep::Tag) break;
        auto parsed = format::parseTag(step.tag, version);
        if (!parsed) {
            rt.log("skipped tag in sprite " + std::to_string(sprite.id) + ": " +
                   parsed.error().describe());
            continue;
        }
        if (!addControlTag(*t, parsed->value, version) &&
            !std::holds_alternative<format::UnknownTag>(parsed->value))
            rt.log("sprite " + std::to_string(sprite.id) + ": " +
                   std::string(format::tagName(step.tag.code)) + " inside a sprite is ignored");
    }
    t->finish();
    return t;
}

} // namespace yx::player
