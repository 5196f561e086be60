#pragma once
// Mark-and-sweep collection over every Cell. Collection only happens at safe points chosen
// by the machine (no script or native code running), so native code may hold raw pointers
// freely while it runs; reference cycles are collected like anything else unreachable.

#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/avm2/Value.h"

namespace yx::avm2 {

class Heap {
public:
    Heap() = default;
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;
    ~Heap();

    template <class T, class... A> T* make(A&&... args) {
        T* p = new T(std::forward<A>(args)...);
        cells_.push_back(p);
        if constexpr (std::is_same_v<T, String>) textBytes_ += p->textBytes();
        return p;
    }

    void mark(Cell* c) {
        if (c && !c->marked) {
            c->marked = true;
            grey_.push_back(c);
        }
    }
    void mark(const Value& v) { mark(v.cell()); }

    // Marks from the roots that `markRoots` marks, then frees every unmarked cell.
    template <class F> size_t collect(F&& markRoots) {
        markRoots(*this);
        drain();
        return sweep();
    }

    size_t size() const { return cells_.size(); }
    // Cells made since the last collection: the machine collects when this grows large.
    size_t allocatedSinceCollect() const { return cells_.size() - survivors_; }
    // Text held by the strings not yet freed, reachable or not.
    uint64_t textBytes() const { return textBytes_; }

private:
    void drain();
    size_t sweep();

    std::vector<Cell*> cells_;
    std::vector<Cell*> grey_;
    size_t survivors_ = 0;
    uint64_t textBytes_ = 0;
};

} // namespace yx::avm2
