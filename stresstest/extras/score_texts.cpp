/*
 * Sets and copies both score strings under one mutex, so a reader never sees one updated without
 * the other.
 */
#include "extras/score_texts.h"

#include "app_state.h"

#include <mutex>

namespace {

std::mutex g_score_texts_lock;

} // namespace

void setScoreTexts(cAppState& app, const char* score, const char* fps)
{
    std::lock_guard<std::mutex> lock(g_score_texts_lock);
    // Null is stored as empty.
    app.score_text = score ? score : "";
    app.score_fps_text = fps ? fps : "";
}

ScoreTexts readScoreTexts(const cAppState& app)
{
    std::lock_guard<std::mutex> lock(g_score_texts_lock);
    return ScoreTexts{app.score_text, app.score_fps_text};
}
