/*
 * Builds one fur layer's RGBA pixels: a grey backdrop with no alpha, then dots at positions from
 * rand(). rand() is seeded with the dot count so each layer comes out the same every time. Also
 * maps a shell to the index of its layer texture.
 */
#include "fur_layers.h"

#include <algorithm>
#include <cstdlib>

void fill_fur_layer(std::uint8_t* pixels, std::uint64_t size, std::uint64_t layer,
                    std::uint64_t count, int density) {
  const float height = static_cast<float>(layer) / static_cast<float>(count);
  const float g = 1.0f - height;
  // A negative density draws no dots.
  const int dots = density > 0 ? static_cast<int>(static_cast<float>(density) * g) : 0;
  // The 0.1 floor keeps low layers from going black: layer 0 gets 25.
  const std::uint8_t background = static_cast<std::uint8_t>(std::max(height, 0.1f) * 255.0f);
  const std::uint64_t pixel_count = size * size;
  for (std::uint64_t p = 0; p < pixel_count; ++p) {
    pixels[p * 4 + 0] = pixels[p * 4 + 1] = pixels[p * 4 + 2] = background;
    pixels[p * 4 + 3] = 0;
  }
  const std::uint8_t grey = static_cast<std::uint8_t>(height * 255.0f);
  const std::uint8_t alpha = static_cast<std::uint8_t>(g * 255.0f);
  // This reseeds the process-wide rand() state.
  std::srand(static_cast<unsigned>(dots));
  for (int k = 0; k < dots; ++k) {
    // rand() is below 32768, so x and y stay below size.
    const std::uint64_t x = static_cast<std::uint64_t>(std::rand()) * size / 32768;
    const std::uint64_t y = static_cast<std::uint64_t>(std::rand()) * size / 32768;
    std::uint8_t* pixel = pixels + (x + y * size) * 4;
    pixel[0] = pixel[1] = pixel[2] = grey;
    pixel[3] = alpha;
  }
}

std::uint64_t fur_layer_of_shell(int shell, int shells, std::uint64_t count) {
  // Example: shell 4 of 5 with 2 layers gives 0.8 × 2 = 1.6, which truncates to 1.
  if (shells <= 0) return 0;
  return static_cast<std::uint64_t>(static_cast<float>(shell) / static_cast<float>(shells) *
                                    static_cast<float>(count));
}
