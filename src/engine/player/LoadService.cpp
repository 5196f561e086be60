#include "engine/player/LoadService.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/player/DisplayObject.h"
#include "engine/player/Movie.h"
#include "engine/player/MovieClip.h"
#include "engine/player/Player.h"
#include "engine/player/Runtime.h"

namespace yx::player {

namespace fs = std::filesystem;

namespace {

bool startsWithFolded(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percentDecode(std::string_view s, bool plusIsSpace) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += char(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += plusIsSpace && s[i] == '+' ? ' ' : s[i];
    }
    return out;
}

// A path inside `root` (both absolute and normal), or "" when it escapes it.
std::string inside(const fs::path& root, const fs::path& candidate) {
    fs::path p = candidate.lexically_normal();
    auto r = root.begin(), c = p.begin();
    for (; r != root.end(); ++r, ++c) {
        if (r->empty()) continue; // the trailing separator of a folder
        if (c == p.end() || *r != *c) return {};
    }
    return p.string();
}

enum class Content { Swf, Image, Other };

Content sniff(const std::vector<uint8_t>& b) {
    auto at = [&](size_t i) { return i < b.size() ? b[i] : 0; };
    if ((at(0) == 'F' || at(0) == 'C' || at(0) == 'Z') && at(1) == 'W' && at(2) == 'S')
        return Content::Swf;
    if (at(0) == 0xFF && at(1) == 0xD8) return Content::Image;
    if (at(0) == 0x89 && at(1) == 'P' && at(2) == 'N' && at(3) == 'G') return Content::Image;
    if (at(0) == 'G' && at(1) == 'I' && at(2) == 'F' && at(3) == '8') return Content::Image;
    return Content::Other;
}

} // namespace

LoadResult LoadBackend::fetch(std::string_view url, std::string_view, HttpMethod, std::string_view) {
    LoadResult r;
    r.error = "loading \"" + std::string(url) + "\" refused: this player loads nothing";
    return r;
}

FolderLoadBackend::FolderLoadBackend(std::string folder, bool mapHosts) : mapHosts_(mapHosts) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(folder), ec);
    folder_ = ec ? folder : (p.lexically_normal() / "").string();
}

std::string FolderLoadBackend::resolve(std::string_view url, std::string_view base) const {
    if (folder_.empty() || url.empty()) return {};
    std::string_view u = url.substr(0, url.find_first_of("?#"));
    const fs::path root(folder_);
    if (startsWithFolded(u, "http://") || startsWithFolded(u, "https://")) {
        if (!mapHosts_) return {};
        std::string_view rest = u.substr(u.find("//") + 2);
        std::string host(rest.substr(0, rest.find('/')));
        std::string path = rest.find('/') == std::string_view::npos ? "" : std::string(rest.substr(rest.find('/') + 1));
        if (host.empty() || host.find(':') != std::string::npos) return {};
        // A host's files stay in its own folder.
        return inside(root / host, root / host / percentDecode(path, false));
    }
    if (startsWithFolded(u, "file://")) {
        std::string path = percentDecode(u.substr(7), false);
        if (path.empty() || path[0] != '/') return {};
        return inside(root, fs::path(path));
    }
    if (u.find(':') != std::string_view::npos) return {}; // another scheme
    // Relative to the asking movie's folder when that is a file here, else the folder.
    fs::path dir = root;
    if (startsWithFolded(base, "file://")) {
        std::string b = percentDecode(base.substr(7, base.substr(7).find_first_of("?#")), false);
        std::string in = inside(root, fs::path(b));
        if (!in.empty()) dir = fs::path(in).parent_path();
    }
    std::string rel = percentDecode(u, false);
    if (!rel.empty() && rel[0] == '/') return inside(root, root / rel.substr(1));
    return inside(root, dir / rel);
}

LoadResult FolderLoadBackend::fetch(std::string_view url, std::string_view base, HttpMethod,
                                    std::string_view) {
    LoadResult r;
    std::string path = resolve(url, base);
    if (path.empty()) {
        r.error = "loading \"" + std::string(url) + "\" refused: outside the movie's folder";
        return r;
    }
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        r.error = "cannot open \"" + std::string(url) + "\": no such file";
        return r;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        r.error = "cannot open \"" + std::string(url) + "\"";
        return r;
    }
    r.bytes.assign(std::istreambuf_iterator<char>(in), {});
    r.ok = true;
    r.url = "file://" + path;
    return r;
}

// ---- the service ----

struct LoadService::Request {
    enum Kind { MovieLoad, Unload, Data } kind = MovieLoad;
    Target target;
    std::string url;
    std::string base;
    HttpMethod method = HttpMethod::None;
    std::string postData;
    MovieLoadListener listener;
    std::function<void(const LoadResult&)> done;
};

// A load whose content has not run its first frame yet (for onLoadInit).
struct LoadService::Pending {
    Target target;
    MovieLoadListener listener;
    uint64_t serial = 0;
};

LoadService::LoadService(Player& player) : player_(player), backend_(std::make_unique<LoadBackend>()) {}
LoadService::~LoadService() = default;

void LoadService::setBackend(std::unique_ptr<LoadBackend> backend) {
    backend_ = backend ? std::move(backend) : std::make_unique<LoadBackend>();
}

LoadService::Target LoadService::clipTarget(const DisplayObject& clip) {
    if (!clip.parent()) return levelTarget(clip.depth());
    return {-1, clip.targetPath()};
}

bool LoadService::loadMovie(Target target, std::string url, HttpMethod method,
                            std::string postData, MovieLoadListener listener) {
    if (url.empty()) return false;
    auto r = std::make_unique<Request>();
    r->kind = Request::MovieLoad;
    if (MovieClip* clip = resolve(target)) r->base = urlOf(*clip);
    else r->base = player_.url();
    r->target = std::move(target);
    r->url = std::move(url);
    r->method = method;
    r->postData = std::move(postData);
    r->listener = std::move(listener);
    queue_.push_back(std::move(r));
    return true;
}

void LoadService::unloadMovie(Target target) {
    auto r = std::make_unique<Request>();
    r->kind = Request::Unload;
    r->target = std::move(target);
    queue_.push_back(std::move(r));
}

void LoadService::loadData(std::string url, std::string base, HttpMethod method,
                           std::string postData, std::function<void(const LoadResult&)> done) {
    auto r = std::make_unique<Request>();
    r->kind = Request::Data;
    r->url = std::move(url);
    r->base = std::move(base);
    r->method = method;
    r->postData = std::move(postData);
    r->done = std::move(done);
    queue_.push_back(std::move(r));
}

bool LoadService::idle() const { return queue_.empty() && pending_.empty(); }

void LoadService::dropListeners() {
    for (auto& r : queue_) {
        r->listener = {};
        if (r->kind == Request::Data) r->done = nullptr;
    }
    pending_.clear();
}

MovieClip* LoadService::resolve(const Target& t) const {
    if (t.level >= 0) return player_.level(t.level);
    DisplayObject* obj = player_.findByPath(t.path);
    return obj ? obj->asMovieClip() : nullptr;
}

std::string LoadService::urlOf(const DisplayObject& obj) const {
    if (const Movie* m = obj.movie()) return m->url;
    return player_.url();
}

void LoadService::serve() {
    // Requests made while these are served (by their listeners) wait for the next frame.
    auto batch = std::move(queue_);
    queue_.clear();
    for (auto& r : batch) {
        switch (r->kind) {
        case Request::MovieLoad: serveMovie(*r); break;
        case Request::Unload: serveUnload(*r); break;
        case Request::Data: {
            LoadResult result = backend_->fetch(r->url, r->base, r->method, r->postData);
            if (!result.ok) log(result.error);
            if (r->done) r->done(result);
            break;
        }
        }
        player_.runQueuedScripts();
    }
}

void LoadService::log(std::string_view text) { player_.backends().log().message(text); }

void LoadService::serveMovie(Request& r) {
    MovieClip* target = resolve(r.target);
    if (!target && r.target.level < 0) {
        log("loading \"" + r.url + "\": the target " + r.target.path + " is gone");
        if (r.listener.failed) r.listener.failed(nullptr, "URLNotFound");
        return;
    }
    LoadResult result = backend_->fetch(r.url, r.base, r.method, r.postData);
    if (!result.ok) {
        log(result.error);
        if (r.listener.failed) r.listener.failed(target, "URLNotFound");
        return;
    }
    Runtime& rt = player_.runtime();
    auto movie = std::make_shared<Movie>(rt, result.url.empty() ? r.url : result.url);
    movie->byteCount = result.bytes.size();
    movie->parameters = queryParameters(r.url);
    movie->loader.baseUrl = movie->url;
    const Content content = sniff(result.bytes);
    size_t shown = result.bytes.size();
    if (content == Content::Swf) {
        movie->loader.feed(result.bytes);
        movie->loader.finish();
        if (movie->loader.state() == LoadState::Failed) {
            log("loading \"" + r.url + "\": " + movie->loader.error());
            if (r.listener.failed) r.listener.failed(target, "URLNotFound");
            return;
        }
    } else {
        movie->isImage = true;
        movie->imageVersion = uint8_t(target ? target->swfVersion() : rt.swfVersion());
        movie->imageTimeline = std::make_unique<TimelineDef>(1);
        if (content == Content::Image) {
            auto c = std::make_unique<Character>();
            c->id = 1;
            c->kind = CharacterKind::Bitmap;
            format::DefineBitsJpeg image;
            image.id = 1;
            image.imageData = std::move(result.bytes);
            c->data = BitmapDef{std::move(image), nullptr};
            movie->library.add(std::move(c));
            format::PlaceObject place;
            place.depth = 1;
            place.characterId = 1;
            movie->imageTimeline->add(std::move(place));
        } else {
            // Neither a movie nor a picture: the clip is emptied, and nothing counts as loaded.
            movie->byteCount = 0;
            shown = 0;
        }
        movie->imageTimeline->showFrame();
        movie->imageTimeline->finish();
    }

    const TimelineDef* timeline = movie->timeline();
    MovieClip* clip = nullptr;
    if (r.target.level >= 0 || !target->parent()) {
        int n = r.target.level >= 0 ? r.target.level : target->depth();
        player_.setLevel(n, MovieClip::makeLevelRoot(rt, n, movie, timeline));
        clip = player_.level(n);
    } else {
        clip = target->parent()->asMovieClip()->replaceChildWithMovie(*target, movie, timeline);
    }
    if (!clip) return;
    if (ScriptEngine* s = rt.script(); s && !movie->parameters.empty())
        s->setVariables(*clip, movie->parameters);
    if (r.listener.started) r.listener.started(*clip);
    if (r.listener.progress) r.listener.progress(*clip, shown, shown);
    if (r.listener.completed) r.listener.completed(*clip);
    if (r.listener.initialized) {
        auto p = std::make_unique<Pending>();
        p->target = clipTarget(*clip);
        p->listener = std::move(r.listener);
        p->serial = clip->serial();
        pending_.push_back(std::move(p));
    }
}

void LoadService::serveUnload(Request& r) {
    if (r.target.level > 0) {
        player_.setLevel(r.target.level, nullptr);
        return;
    }
    MovieClip* target = resolve(r.target);
    if (!target) return;
    if (!target->parent()) {
        if (target->depth() > 0) player_.setLevel(target->depth(), nullptr);
        else player_.setLevel(0, MovieClip::makeLevelRoot(player_.runtime(), 0, nullptr, nullptr));
        return;
    }
    target->parent()->asMovieClip()->replaceChildWithMovie(*target, target->movieRef(), nullptr);
}

void LoadService::afterFrame() {
    // Newest content first, the order clips run their frames in.
    std::vector<std::unique_ptr<Pending>> ready;
    for (auto it = pending_.begin(); it != pending_.end();) {
        MovieClip* clip = resolve((*it)->target);
        if (!clip || clip->serial() != (*it)->serial) {
            it = pending_.erase(it); // replaced or removed before it ever ran
        } else if (clip->hasRunFirstFrame()) {
            ready.push_back(std::move(*it));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    std::stable_sort(ready.begin(), ready.end(),
                     [](const auto& a, const auto& b) { return a->serial > b->serial; });
    for (auto& p : ready) {
        MovieClip* clip = resolve(p->target);
        if (clip && p->listener.initialized) p->listener.initialized(*clip);
        player_.runQueuedScripts();
    }
}

std::vector<std::pair<std::string, std::string>> LoadService::queryParameters(std::string_view url) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t q = url.find('?');
    if (q == std::string_view::npos) return out;
    std::string_view query = url.substr(q + 1);
    query = query.substr(0, query.find('#'));
    while (!query.empty()) {
        size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        if (!pair.empty()) {
            size_t eq = pair.find('=');
            out.emplace_back(percentDecode(pair.substr(0, eq), true),
                             eq == std::string_view::npos ? "" : percentDecode(pair.substr(eq + 1), true));
        }
        if (amp == std::string_view::npos) break;
        query = query.substr(amp + 1);
    }
    return out;
}

} // namespace yx::player
