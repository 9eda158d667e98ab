// The benchmark's score texts (score_text, score_fps_text): the render
// thread writes them at the end of a benchmark while the UI thread draws them
// every 20 ms, so both go through these two calls, under one lock.
#pragma once

#include <string>

class cAppState;

struct ScoreTexts {
    std::string score;   // "0" before any benchmark
    std::string fps;     // "(0 FPS)"
};

void setScoreTexts(cAppState& app, const char* score, const char* fps);
ScoreTexts readScoreTexts(const cAppState& app);
