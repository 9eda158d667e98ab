// Where the 3D score's two lines go: the plain maths of the display, in
// column-order matrices.
#pragma once

constexpr float kScoreLineY = 0.5f;      // the score
constexpr float kScoreFpsLineY = -0.4f;  // its frame rate, below

// The sway after `angle` seconds of animation: a tilt of 15 cos(angle)
// degrees about x and a turn of 10 sin(angle) degrees about y.
void makeScoreRotation(float angle, float* model);

// Moves a line of `text_width` so that its middle sits on the vertical axis
// at height y; the rotation stays, so the line turns about its left end.
void placeScoreLine(float* model, float text_width, float y);
