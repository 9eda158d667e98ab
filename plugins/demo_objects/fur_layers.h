// The dot pictures of the fur's layer textures and the texture each shell
// uses. Layers are seeded from their dot count, so the same parameters give
// the same pictures every time.
#pragma once

#include <cstdint>

// Larger layer textures are refused (4 bytes per pixel).
constexpr std::uint64_t kFurLayerMaxSize = 16384;

// Fills `pixels` (size x size RGBA, row by row) with layer `layer` of
// `count`: a grey background with no alpha, then density x (1 - layer/count)
// dots placed by the C runtime's rand() after srand(dot count).
void fill_fur_layer(std::uint8_t* pixels, std::uint64_t size, std::uint64_t layer,
                    std::uint64_t count, int density);

// The layer texture index of shell `shell` of `shells`: (u64)(shell/shells x count).
std::uint64_t fur_layer_of_shell(int shell, int shells, std::uint64_t count);
