// The OpenGL driver of the texture target: GL 1.1 calls that do nothing but
// what a check needs. Its maximum texture size is small, so that cheap
// images reach the refusal, and an upload reads every byte of the rows it is
// given under the unpack alignment in force, as a driver does.
#pragma once

const int kFakeMaxTextureSize = 4096;
