// Layout of the on-screen information: every text with its position and
// colour, and the translucent panel behind them, worked out from the run
// state without any drawing, so that the drawing code only paints it.
#pragma once

#include "render_loop.h"

class cAppState;

struct OsiColor {
    float red, green, blue, alpha;   // 0..1
};

struct OsiLine {
    char text[288];   // room for a full GPU name
    int x;   // window pixels from the left edge
    int y;   // window pixels from the top edge
    OsiColor color;
};

// The panel in window pixels from the top-left corner.
struct OsiPanel {
    int left, top, right, bottom;
    OsiColor left_color;    // both left corners
    OsiColor right_color;   // both right corners
};

// NOTE: GPUs beyond this many would be drawn below any window anyway; the
// fixed size keeps the per-frame layout free of allocation.
constexpr int kOsiMaxGpus = 16;
constexpr int kOsiMaxLines = 2 + 6 * kOsiMaxGpus + 5;

struct OsiLayout {
    OsiPanel panel;
    OsiLine lines[kOsiMaxLines];
    int line_count;
};

// `gpu_count_for_panel` is the library's GPU count, which sizes the panel.
void layoutOnScreenInfo(const cAppState& app, const ArtifactCounts& counts, int gpu_count_for_panel,
                        OsiLayout* layout);
