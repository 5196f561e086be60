#include "engine/avm2/Heap.h"

namespace yx::avm2 {

Heap::~Heap() {
    for (Cell* c : cells_) delete c;
}

void Heap::drain() {
    while (!grey_.empty()) {
        Cell* c = grey_.back();
        grey_.pop_back();
        c->trace(*this);
    }
}

size_t Heap::sweep() {
    size_t kept = 0, freed = 0;
    for (Cell* c : cells_) {
        if (c->marked) {
            c->marked = false;
            cells_[kept++] = c;
        } else {
            textBytes_ -= c->textBytes();
            delete c;
            ++freed;
        }
    }
    cells_.resize(kept);
    survivors_ = kept;
    return freed;
}

} // namespace yx::avm2
