// The main dialog's skin: a borderless window in the shape of the background
// bitmap (magenta pixels are see-through) and owner-drawn button pictures.
// Built while the main dialog initialises; the main dialog paints with it.
#pragma once

#include <windows.h>

// 1.0, or the screen's horizontal DPI / 96 above 96 DPI; the main dialog
// sets it before it builds the skin.
extern float g_skin_scale;
// Pattern brush of the skin bitmap: the background of transparent texts.
extern HBRUSH g_skin_brush;

// The colour of the window's see-through parts.
constexpr COLORREF kSkinColourKey = RGB(255, 0, 255);

// Size of the skin bitmap at scale 1.
constexpr int kSkinWidth = 400;
constexpr int kSkinHeight = 480;

// One row of the skinned-button table: picture resource and button id.
struct ButtonSkinArt {
    int entry;       // index into cAppState::button_skins
    int bitmap_id;
    int control_id;
};
extern const ButtonSkinArt kButtonSkinTable[8];

// The skin scale for a screen of `dpi` dots per inch.
float skinScaleForDpi(int dpi);

// Builds the skin for `dialog`; false (and nothing changed) when the
// background cannot be loaded or scaled. A rebuild frees the brush and
// bitmaps of the previous skin.
bool applyMainDialogSkin(HWND dialog);

// A new screen-compatible bitmap of the source's size times the factors
// (truncated), the source stretched into it; null on failure. The caller
// owns both bitmaps.
HBITMAP stretchBitmap(HBITMAP bitmap, float x_factor, float y_factor);

// Takes the caption and every frame off `window` and resizes it to
// width x height, keeping its place and z-order.
void resizeSkinnedWindow(HWND window, int width, int height);

// Frees the skin bitmap, the button pictures and g_skin_brush. Call once
// no window shows them any more.
void releaseMainDialogSkin();
