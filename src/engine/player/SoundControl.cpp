#include "engine/player/SoundControl.h"

#include "engine/player/MovieClip.h"
#include "engine/player/Runtime.h"

namespace yx::player {

void startSoundById(Runtime& rt, uint16_t soundId, const format::SoundInfo& info) {
    const Character* c = rt.library().get(soundId);
    auto* sound = c ? c->as<format::DefineSound>() : nullptr;
    if (!sound) return;
    AudioBackend& audio = rt.backends().audio();
    if (rt.markSoundRegistered(soundId, &audio)) audio.registerSound(soundId, *sound);
    audio.startSound(soundId, info);
}

void startSound(MovieClip& clip, const format::StartSound& start) {
    Runtime& rt = clip.runtime();
    uint16_t id = start.soundId;
    if (start.version == 2) {
        const Character* c = rt.library().byExportName(start.className);
        if (!c) return;
        id = c->id;
    }
    startSoundById(rt, id, start.info);
}

void streamSoundBlock(MovieClip& clip, const format::SoundStreamBlock& block) {
    const TimelineDef* t = clip.timeline();
    if (!t || !t->streamHead()) return;
    AudioBackend& audio = clip.runtime().backends().audio();
    if (clip.runtime().markStreamStarted(clip.timelineKey(), &audio))
        audio.streamHead(clip.timelineKey(), *t->streamHead());
    audio.streamBlock(clip.timelineKey(), clip.currentFrame() - 1, block);
}

void streamSoundStop(MovieClip& clip) {
    const TimelineDef* t = clip.timeline();
    if (!t || !t->streamHead()) return;
    clip.runtime().backends().audio().streamStop(clip.timelineKey());
}

void streamSoundRemove(MovieClip& clip) {
    const TimelineDef* t = clip.timeline();
    if (!t || !t->streamHead()) return;
    clip.runtime().backends().audio().streamRemove(clip.timelineKey());
}

} // namespace yx::player
