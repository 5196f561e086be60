// Fuzz body: runs arbitrary bytes as an action block on a one-clip host.
// The first byte picks the SWF version; the action budget keeps loops short, so a
// hang here is a real hang in the machine.
#include "engine/avm1/Host.h"
#include "engine/avm1/Vm.h"
#include "FuzzBodies.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace yx::avm1;

class FuzzClip : public DisplayObject {
public:
    explicit FuzzClip(FuzzClip* parent = nullptr, std::string name = {})
        : parent_(parent), name_(std::move(name)) {}
    DisplayKind kind() const override { return DisplayKind::MovieClip; }
    std::string name() const override { return name_; }
    void setName(std::string_view n) override { name_ = n; }
    DisplayObject* parent() const override { return parent_; }
    int depth() const override { return 0; }
    int swfVersion() const override { return 10; }
    int level() const override { return parent_ ? -1 : 0; }
    DisplayObject* childByName(std::string_view, bool) const override { return nullptr; }
    std::vector<DisplayObject*> children() const override { return {}; }
    Value property(PropIndex p) const override { return props_[static_cast<int>(p)]; }
    void setProperty(PropIndex p, const Value& v) override { props_[static_cast<int>(p)] = v; }
    int currentFrame() const override { return frame_; }
    int totalFrames() const override { return 3; }
    int framesLoaded() const override { return 3; }
    void gotoFrame(int f, bool) override { frame_ = f < 1 ? 1 : (f > 3 ? 3 : f); }
    bool gotoLabel(std::string_view, bool) override { return false; }
    int frameForLabel(std::string_view) const override { return 0; }
    void play() override {}
    void stop() override {}
    bool isPlaying() const override { return false; }
    DisplayObject* duplicate(std::string_view, int) override { return nullptr; }
    bool removeSelf() override { return false; }
    DisplayObject* attachSymbol(std::string_view, std::string_view, int) override { return nullptr; }
    DisplayObject* createEmptyChild(std::string_view, int) override { return nullptr; }
    bool swapDepths(int) override { return false; }
    int nextHighestDepth() const override { return 0; }
    Rect bounds(const DisplayObject*) const override { return {}; }
    void localToGlobal(double&, double&) const override {}
    void globalToLocal(double&, double&) const override {}
    bool hitTestPoint(double, double, bool) const override { return false; }
    void startDrag(bool, const Rect*) override {}

private:
    FuzzClip* parent_;
    std::string name_;
    int frame_ = 1;
    Value props_[kPropCount];
};

class FuzzHost : public Host {
public:
    FuzzClip root;
    size_t traced = 0;
    void trace(std::string_view line) override { traced += line.size(); }
    double timerMs() override { return 1000; }
    double nowUtcMs() override { return 1e12; }
    double localOffsetMinutes(double) override { return 60; }
    uint32_t random(uint32_t n) override { return n ? 7 % n : 0; }
    DisplayObject* level(int n) override { return n == 0 ? &root : nullptr; }
};

} // namespace

void yx::fuzz::runAvm1(const uint8_t* data, size_t size) {
    if (size < 1) return;
    const int version = 4 + data[0] % 7; // SWF 4 to 10
    FuzzHost host;
    Vm vm(host, version);
    vm.limits.maxActions = 50000;
    vm.runScript(data + 1, size - 1, version, &host.root);
    // Timers registered by the script run once; then everything is collected.
    vm.runTimers(1e9);
    vm.collectGarbage();
}
