// ContextMenu and ContextMenuItem: plain script objects the player reads when it shows a
// menu. Their members are ordinary enumerable properties, as the player makes them.
#include "engine/avm1/Builtins.h"

namespace yx::avm1 {

namespace {

// The player's own menu entries, in the order scripts enumerate them.
const char* const kBuiltInItems[] = {"save", "zoom", "quality", "play",
                                     "loop", "rewind", "forward_back", "print"};
constexpr int kBuiltInCount = sizeof(kBuiltInItems) / sizeof(kBuiltInItems[0]);

// Takes the properties in for..in order; for..in lists the newest first.
void defineInOrder(Object* o, std::initializer_list<std::pair<const char*, Value>> props) {
    std::vector<std::pair<const char*, Value>> list(props);
    for (auto it = list.rbegin(); it != list.rend(); ++it) o->defineOwn(it->first, it->second);
}

Object* newBuiltIns(Vm& vm, Object* from) {
    Object* items = vm.newObject();
    for (int i = kBuiltInCount - 1; i >= 0; --i) {
        Value v = from ? vm.get(from, kBuiltInItems[i]) : Value(true);
        items->defineOwn(kBuiltInItems[i], v);
    }
    return items;
}

Value contextMenuCtor(NativeCall& c) {
    Object* o = c.thisObject();
    if (!o || !c.construct) return Value();
    defineInOrder(o, {{"customItems", c.vm.newArray()},
                      {"builtInItems", newBuiltIns(c.vm, nullptr)},
                      {"onSelect", c.args[0]}});
    return Value();
}

Value contextMenuHide(NativeCall& c) {
    Object* o = c.thisObject();
    Object* items = o ? c.vm.get(o, "builtInItems").asObject() : nullptr;
    if (!items) return Value();
    for (const char* name : kBuiltInItems) c.vm.put(items, name, false);
    return Value();
}

Value contextMenuCopy(NativeCall& c) {
    Vm& vm = c.vm;
    Object* o = c.thisObject();
    if (!o) return Value();
    Value ctor = vm.get(vm.global, "ContextMenu");
    Value onSelect = vm.get(o, "onSelect");
    Object* copy = vm.construct(ctor, Args(&onSelect, 1)).asObject();
    if (!copy) return Value();
    if (Object* items = vm.get(o, "builtInItems").asObject())
        vm.put(copy, "builtInItems", newBuiltIns(vm, items));
    std::vector<Value> custom;
    if (Object* list = vm.get(o, "customItems").asObject())
        for (const Value& item : arrayItems(vm, list))
            custom.push_back(item.isObject() ? vm.callMethod(item, "copy", Args()) : item);
    vm.put(copy, "customItems", vm.newArray(custom));
    return copy;
}

Value menuItemCtor(NativeCall& c) {
    Object* o = c.thisObject();
    if (!o || !c.construct) return Value();
    Vm& vm = c.vm;
    auto flag = [&](size_t i, bool dflt) { return c.args.size() > i ? Value(vm.toBool(c.args[i])) : Value(dflt); };
    defineInOrder(o, {{"visible", flag(4, true)},
                      {"enabled", flag(3, true)},
                      {"separatorBefore", flag(2, false)},
                      {"onSelect", c.args[1]},
                      {"caption", c.args[0]}});
    return Value();
}

Value menuItemCopy(NativeCall& c) {
    Vm& vm = c.vm;
    Object* o = c.thisObject();
    if (!o) return Value();
    Value argv[5];
    const char* names[] = {"caption", "onSelect", "separatorBefore", "enabled", "visible"};
    for (int i = 0; i < 5; ++i) argv[i] = vm.get(o, names[i]);
    return vm.construct(vm.get(vm.global, "ContextMenuItem"), Args(argv, 5));
}

} // namespace

void installContextMenu(Vm& vm) {
    const uint32_t h = Attr::Hidden;
    Function* menu = vm.defineClass(vm.global, "ContextMenu", contextMenuCtor, nullptr, Attr::DontEnum);
    Object* mp = vm.get(menu, "prototype").asObject();
    vm.defineMethod(mp, "copy", contextMenuCopy, 0, h);
    vm.defineMethod(mp, "hideBuiltInItems", contextMenuHide, 0, h);

    Function* item = vm.defineClass(vm.global, "ContextMenuItem", menuItemCtor, nullptr, Attr::DontEnum);
    Object* ip = vm.get(item, "prototype").asObject();
    vm.defineMethod(ip, "copy", menuItemCopy, 0, h);
}

} // namespace yx::avm1
