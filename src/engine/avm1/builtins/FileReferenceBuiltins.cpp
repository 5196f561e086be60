// flash.net.FileReference and FileReferenceList. The player never lets a movie see the
// user's files: a file dialog a movie opens is answered as if the user cancelled it, on a
// later frame, and so is the save dialog of download().
#include "engine/avm1/Builtins.h"
#include "engine/avm1/Convert.h"

#include <algorithm>
#include <iterator>

namespace yx::avm1 {

int deferredTimerId(Vm& vm) {
    int id = -(1 << 30);
    auto it = vm.timers.lower_bound(0);
    if (it != vm.timers.begin()) id = std::max(id, std::prev(it)->first + 1);
    return id;
}

namespace {

// Runs obj.broadcastMessage(event, obj) on the next timer pass, as a dialog's answer comes.
void answerLater(Vm& vm, Object* obj, const char* event) {
    const int id = deferredTimerId(vm);
    Vm::Timer t;
    t.id = id;
    t.interval = 0;
    t.due = vm.host().timerMs();
    t.repeat = false;
    t.fn = obj;
    t.method = "broadcastMessage";
    t.args = {Value(event), Value(obj)};
    vm.timers[id] = std::move(t);
}

Value broadcasterCtor(NativeCall& c) {
    if (Object* o = c.thisObject(); o && c.construct) makeBroadcaster(c.vm, o);
    return Value();
}

// A type list is an array of filters each with a description and an extension.
bool validTypeList(Vm& vm, const Value& v) {
    if (v.isUndefined()) return true;
    Object* list = v.asObject();
    if (!list || list->kind() != ObjectKind::Array) return false;
    auto items = arrayItems(vm, list);
    if (items.empty()) return false;
    for (const Value& item : items) {
        Object* f = item.asObject();
        if (!f) return false;
        if (vm.toString(vm.get(f, "description")).empty()) return false;
        if (vm.toString(vm.get(f, "extension")).empty()) return false;
    }
    return true;
}

// Only absolute URLs with a scheme and a host can be downloaded.
bool validDownloadUrl(const std::string& url) {
    size_t colon = url.find("://");
    if (colon == std::string::npos || colon == 0) return false;
    for (size_t i = 0; i < colon; ++i)
        if (!std::isalpha(static_cast<unsigned char>(url[i]))) return false;
    return url.size() > colon + 3;
}

Value fileRefBrowse(NativeCall& c) {
    Object* o = c.thisObject();
    if (!o || !validTypeList(c.vm, c.args[0])) return false;
    answerLater(c.vm, o, "onCancel");
    return true;
}

Value fileRefDownload(NativeCall& c) {
    Object* o = c.thisObject();
    if (!o || c.args.empty()) return false;
    if (!validDownloadUrl(c.vm.toString(c.args[0]))) return false;
    answerLater(c.vm, o, "onCancel");
    return true;
}

// Nothing was selected, so there is nothing to upload.
Value fileRefUpload(NativeCall&) { return false; }
Value nothing(NativeCall&) { return Value(); }

} // namespace

void installFileReference(Vm& vm) {
    Object* net = packageObject(vm, "flash.net", Attr::DontEnum);
    const uint32_t h = Attr::Hidden;

    Function* fileRef = vm.defineClass(net, "FileReference", broadcasterCtor, nullptr, h);
    Object* fp = vm.get(fileRef, "prototype").asObject();
    vm.defineMethod(fp, "browse", fileRefBrowse, 0, h);
    vm.defineMethod(fp, "download", fileRefDownload, 0, h);
    vm.defineMethod(fp, "upload", fileRefUpload, 0, h);
    vm.defineMethod(fp, "cancel", nothing, 0, h);

    Function* list = vm.defineClass(net, "FileReferenceList", broadcasterCtor, nullptr, h);
    Object* lp = vm.get(list, "prototype").asObject();
    vm.defineMethod(lp, "browse", fileRefBrowse, 0, h);
}

} // namespace yx::avm1
