#include "extras/score3d_layout.h"

#include "glframework/scene_math.h"

#include <cmath>

void makeScoreRotation(float angle, float* model)
{
    makeRotation(model, 15.0f * std::cos(angle), 10.0f * std::sin(angle), 0.0f);
}

void placeScoreLine(float* model, float text_width, float y)
{
    model[12] = -text_width * 0.5f;
    model[13] = y;
    model[14] = 0.0f;
}
