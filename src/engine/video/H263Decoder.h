#pragma once
// Sorenson H.263 (codec 2): H.263 baseline pictures without the group-of-blocks layer, custom
// sizes, disposable inter frames, and in version 1 a shorter escape for coefficients.

#include "engine/video/Bits.h"
#include "engine/video/Decoder.h"

namespace yx::video {

class H263Decoder final : public Decoder {
public:
    enum class PictureType : uint8_t { Intra = 0, Inter = 1, Disposable = 2 };
    struct Header {
        int version = 0;
        int temporalReference = 0;
        int width = 0, height = 0;
        PictureType type = PictureType::Intra;
        bool deblocking = false;
        int quantizer = 1;
    };
    static format::Result<Header> readHeader(Bits& bits);
    static bool isKeyframe(std::span<const uint8_t> frame);

    format::Status decode(std::span<const uint8_t> frame) override;
    // The stream's deblocking setting: 0 follows each frame's flag, 1 is off, 2 and up on.
    void setDeblocking(int mode) override { deblocking_ = mode; }
    // The last decoded frame's planes.
    const YuvFrame& frame() const { return current_; }

private:
    YuvFrame current_;
    YuvFrame reference_; // what the next inter frame predicts from
    bool haveReference_ = false;
    int deblocking_ = 0;
};

// Reads one 8x8 block's coefficients (dequantised, in raster order) after the macroblock header.
// Returns false on an invalid code or a run past the block's end.
bool readH263Block(Bits& bits, int16_t coef[64], bool intra, bool coded, int quantizer, int version);

// Inverse DCT of dequantised coefficients, in place.
void inverseDct8x8(int16_t block[64]);

} // namespace yx::video
