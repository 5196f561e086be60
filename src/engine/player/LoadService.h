#pragma once
// Loading from inside a movie: other movies into levels and clips, images into clips,
// variables and raw data for scripts. Requests made during a frame are served at the start
// of a later frame, in the order they were made, as Flash Player does; the bytes come from a
// LoadBackend the player's owner plugs in (the null one refuses everything).

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/player/Backends.h"

namespace yx::player {

class DisplayObject;
class MovieClip;
class Player;
struct Movie;

struct LoadResult {
    bool ok = false;
    std::vector<uint8_t> bytes;
    std::string error; // why it failed, for the program's log
    std::string url;   // where it came from, absolute (the loaded movie's _url)
};

class LoadBackend {
public:
    virtual ~LoadBackend() = default;
    // Reads `url` as a movie whose own URL is `base` asked for it. POST data is sent with
    // Post; a local source ignores it.
    virtual LoadResult fetch(std::string_view url, std::string_view base, HttpMethod method,
                             std::string_view postData);
};

// Serves files from one folder and the folders below it. A relative URL resolves against
// the asking movie's folder, a file: URL must lie inside the folder, and with `mapHosts`
// an http(s)://host/path URL reads <folder>/<host>/path (how recorded test cases keep their
// "remote" files). Anything else is refused.
class FolderLoadBackend final : public LoadBackend {
public:
    FolderLoadBackend(std::string folder, bool mapHosts);
    LoadResult fetch(std::string_view url, std::string_view base, HttpMethod method,
                     std::string_view postData) override;
    // The file a URL names, or "" when it is outside the folder or not allowed.
    std::string resolve(std::string_view url, std::string_view base) const;

private:
    std::string folder_;
    bool mapHosts_;
};

// What happens to a movie or image load, for MovieClipLoader listeners. `target` is the
// clip the content went into (its path as scripts print it).
struct MovieLoadListener {
    std::function<void(MovieClip& target)> started;
    std::function<void(MovieClip& target, size_t loaded, size_t total)> progress;
    std::function<void(MovieClip& target)> completed;
    std::function<void(MovieClip& target)> initialized; // after its first frame ran
    // The load failed; `target` may be null when the target is gone.
    std::function<void(MovieClip* target, std::string_view error)> failed;
};

class LoadService {
public:
    explicit LoadService(Player& player);
    ~LoadService();

    void setBackend(std::unique_ptr<LoadBackend> backend); // null: the null backend
    LoadBackend& backend() { return *backend_; }

    // Where a load goes: a level (number >= 0) or a clip named by its target path.
    struct Target {
        int level = -1;
        std::string path; // "_level0.a.b" when level < 0
    };
    static Target levelTarget(int n) { return {n, {}}; }
    static Target clipTarget(const DisplayObject& clip);

    // Replaces the target's content with the movie or image at `url`. Returns false when
    // the request is refused at once (empty URL).
    bool loadMovie(Target target, std::string url, HttpMethod method = HttpMethod::None,
                   std::string postData = {}, MovieLoadListener listener = {});
    // Empties a clip or removes a level, after the frame (as the load would have been).
    void unloadMovie(Target target);
    // Fetches `url` and hands the result to `done` at the start of a later frame.
    void loadData(std::string url, std::string base, HttpMethod method, std::string postData,
                  std::function<void(const LoadResult&)> done);

    // Runs at the start of each frame: serves the requests made before it.
    void serve();
    // After the frame's scripts: onLoadInit for content whose first frame has run.
    void afterFrame();
    bool idle() const;
    // Forgets every callback into scripts (the script engine is being replaced); the loads
    // themselves still happen.
    void dropListeners();

    // The URL of the movie a display object came from (its base for relative loads).
    std::string urlOf(const DisplayObject& obj) const;
    // Query string of a URL as name/value pairs, decoded.
    static std::vector<std::pair<std::string, std::string>> queryParameters(std::string_view url);

private:
    struct Request;
    struct Pending;
    MovieClip* resolve(const Target& t) const;
    void serveMovie(Request& r);
    void serveUnload(Request& r);
    void log(std::string_view text);

    Player& player_;
    std::unique_ptr<LoadBackend> backend_;
    std::deque<std::unique_ptr<Request>> queue_;
    std::vector<std::unique_ptr<Pending>> pending_;
};

} // namespace yx::player
