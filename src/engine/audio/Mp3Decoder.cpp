#include "engine/audio/Decoders.h"

#include <mpg123.h>
#include <mutex>

namespace yx::audio {

struct Mp3Decoder::Handle {
    mpg123_handle* mh = nullptr;
};

Mp3Decoder::Mp3Decoder() {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); }); // needed by older library versions only
    int err = MPG123_OK;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh) return;
    // No gapless trimming: the SWF's own SeekSamples say what to skip.
    mpg123_param(mh, MPG123_FLAGS, MPG123_FORCE_STEREO | MPG123_QUIET, 0.0);
    mpg123_format_none(mh);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(mh, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open_feed(mh) != MPG123_OK) {
        mpg123_delete(mh);
        return;
    }
    handle_ = new Handle{mh};
}

Mp3Decoder::~Mp3Decoder() {
    if (handle_) {
        mpg123_delete(handle_->mh);
        delete handle_;
    }
}

std::string Mp3Decoder::feed(std::span<const uint8_t> data, std::vector<int16_t>& out) {
    if (!handle_) return "MP3 decoder unavailable";
    std::string error;
    mpg123_handle* mh = handle_->mh;
    if (!data.empty() && mpg123_feed(mh, data.data(), data.size()) != MPG123_OK)
        return mpg123_strerror(mh);
    unsigned char buf[16384];
    // Bounded: each pass either produces bytes or ends; a misbehaving stream cannot spin.
    for (int guard = 0; guard < 1 << 20; ++guard) {
        size_t done = 0;
        const int rc = mpg123_read(mh, buf, sizeof buf, &done);
        if (done > 0) {
            const auto* s = reinterpret_cast<const int16_t*>(buf);
            out.insert(out.end(), s, s + done / 2);
        }
        if (rc == MPG123_NEW_FORMAT) {
            long rate = 0;
            int ch = 0, enc = 0;
            mpg123_getformat(mh, &rate, &ch, &enc);
            rate_ = int(rate);
            continue;
        }
        if (rc == MPG123_OK) continue;
        if (rc == MPG123_NEED_MORE || rc == MPG123_DONE) break;
        // A damaged frame: note it and let the library resynchronise on the next one.
        if (error.empty()) error = mpg123_strerror(mh);
        if (done == 0 && rc == MPG123_ERR) break;
    }
    return error;
}

} // namespace yx::audio
