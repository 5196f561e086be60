// Watching the movie: loading indicator, end of movie, moving on, and the seek bar.
#include "shell/UFlashMain.h"

void TfmFlashMain::FlashReadyStateChange(int) {}
void TfmFlashMain::TimerPlayCtrlTimer() {}
void TfmFlashMain::tmrPlayingTimer() {}
void TfmFlashMain::tbFlashChange() {}
void TfmFlashMain::ShowMoviePosition(int) {}
