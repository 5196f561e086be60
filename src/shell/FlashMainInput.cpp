// The main window's mouse and keyboard handling, idle cursor and volume.
#include "engine/audio/AudioEngine.h"
#include "platform/ShockwaveFlash.h"
#include "platform/WaveOut.h"
#include "shell/UFlashMain.h"

#include <QGuiApplication>
#include <QSlider>

void TfmFlashMain::ApplicationEventsMessage(QObject*, QEvent*, bool&) {}
void TfmFlashMain::PreviewKey(QObject*, QEvent*) {}
void TfmFlashMain::FormKeyDown(int) {}
void TfmFlashMain::TogglePlayPause() {}
void TfmFlashMain::btnSoundClick() {}
void TfmFlashMain::IdleStep() {}

void TfmFlashMain::SetScreenCursor(const std::optional<QCursor>& cursor) {
    if (FCursorOverridden) {
        QGuiApplication::restoreOverrideCursor();
        FCursorOverridden = false;
    }
    if (cursor) {
        QGuiApplication::setOverrideCursor(*cursor);
        FCursorOverridden = true;
    }
}

void TfmFlashMain::tbSoundChange() {
    SetVolume(tbSound->value());
}

void TfmFlashMain::SetVolume(int value) {
    if (value < 0 || value > tbSound->maximum()) return;
    const uint32_t v = uint32_t(value);
    waveOutSetVolume(Flash->AudioOutput(), (v << 8) | (v << 24));
}
