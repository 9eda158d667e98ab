// Frames of one scene at many test times: finds the frames that cost far
// more than the frames around them.
#pragma once

// tess_scenes_bench sweep SCENE WxH STEP TIMES [FROM TO]; returns the exit code.
int runSceneSweep(int argc, char** argv);
