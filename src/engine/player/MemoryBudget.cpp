#include "engine/player/MemoryBudget.h"

namespace yx::player {

namespace {
class BitmapCharge {
public:
    BitmapCharge(std::shared_ptr<void> counts, uint64_t& total, uint64_t bytes)
        : counts_(std::move(counts)), total_(total), bytes_(bytes) {
        total_ += bytes_;
    }
    ~BitmapCharge() { total_ -= bytes_; }
    BitmapCharge(const BitmapCharge&) = delete;
    BitmapCharge& operator=(const BitmapCharge&) = delete;

private:
    std::shared_ptr<void> counts_; // keeps the counter alive
    uint64_t& total_;
    uint64_t bytes_;
};
} // namespace

MemoryBudget::MemoryBudget() : counts_(std::make_shared<Counts>()) {}

MemoryBudget::Charge MemoryBudget::chargeBitmap(uint64_t bytes) {
    if (bytes > limits.bitmapBytes || counts_->bitmapBytes > limits.bitmapBytes - bytes)
        return nullptr;
    return std::make_shared<BitmapCharge>(counts_, counts_->bitmapBytes, bytes);
}

std::string MemoryBudget::overMessage(const char* what) {
    return std::string("The movie was stopped: it uses more memory for ") + what +
           " than a movie may.";
}

} // namespace yx::player
