/*
 * Builds the main dialog's skin and keeps its GDI handles in globals. The background bitmap,
 * scaled by g_skin_scale, becomes a borderless colour-keyed window of its own size with a pattern
 * brush for transparent texts. Each button in the table becomes an owner-drawn button the size of
 * its unscaled picture. A rebuild first takes the old handles off the globals, installs the new
 * skin, and frees the old handles only at the end. releaseMainDialogSkin frees whatever is still
 * held.
 */
#include "skin/main_dialog_skin.h"

#include "app_state.h"
#include "resources/main_dialog_ids.h"
#include "resources/resource_ids.h"

float g_skin_scale = 1.0f;
HBRUSH g_skin_brush = nullptr;

// Entry 1 has no row, so it keeps the null handles and -1 position that takeSkinObjects gives it.
const ButtonSkinArt kButtonSkinTable[8] = {
    {0, IDB_BUTTON_START_STRESS_TEST, IDC_START_STRESS_TEST},
    {2, IDB_BUTTON_VANTIX, IDC_VANTIX},
    {3, IDB_BUTTON_RESET_ARTIFACTS, IDC_RESET_ARTIFACTS},
    {4, IDB_BUTTON_RESET_SETTINGS, IDC_RESET_SETTINGS},
    {5, IDB_BUTTON_LOG_FILE, IDC_LOG_FILE},
    {6, IDB_BUTTON_SETTINGS, IDC_SETTINGS},
    {7, IDB_BUTTON_BENCHMARK, IDC_START_BENCHMARK},
    {8, IDB_BUTTON_SCREENSHOT, IDC_SCREENSHOT},
};

namespace {

constexpr int kBaseDpi = 96;
// No screen needs a larger skin; a bigger product means a broken factor.
constexpr int kMaxStretchedEdge = 16384;

HBITMAP loadBitmapResource(int id)
{
    // Null when the module holds no such bitmap, for example a module without the skin.
    return static_cast<HBITMAP>(LoadImageA(g_app.hinstance, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, 0));
}

// A copy of resource `id` scaled by `factor`; null when it is missing.
HBITMAP loadScaledBitmap(int id, float factor)
{
    HBITMAP loaded = loadBitmapResource(id);
    if (!loaded)
        return nullptr;
    // Null here as well when the factor gives an edge outside 1..kMaxStretchedEdge; the loaded
    // original is freed either way.
    HBITMAP scaled = stretchBitmap(loaded, factor, factor);
    DeleteObject(loaded);
    return scaled;
}

bool bitmapSize(HBITMAP bitmap, int* width, int* height)
{
    BITMAP info;
    // On failure the outputs are left untouched.
    if (!bitmap || !GetObjectA(bitmap, sizeof(info), &info))
        return false;
    *width = info.bmWidth;
    *height = info.bmHeight;
    return true;
}

void deleteObject(HGDIOBJ object)
{
    if (object)
        DeleteObject(object);
}

void makeColourKeyed(HWND dialog)
{
    SetWindowLongPtrA(dialog, GWL_EXSTYLE, GetWindowLongPtrA(dialog, GWL_EXSTYLE) | WS_EX_LAYERED);
    // Pixels of exactly kSkinColourKey become see-through, which is why stretchBitmap must not
    // blend them.
    SetLayeredWindowAttributes(dialog, kSkinColourKey, 0, LWA_COLORKEY);
}

// The button becomes owner-drawn and as large as its picture, so the whole
// clickable area is the picture.
void skinButton(HWND dialog, const ButtonSkinArt& art, ButtonSkin* skin)
{
    // The picture is stored even if the control is missing, so takeSkinObjects still finds it and
    // frees it. Buttons always load at factor 1, so they keep their size at any DPI.
    skin->bitmap = loadScaledBitmap(art.bitmap_id, 1.0f);
    skin->control = GetDlgItem(dialog, art.control_id);
    RECT dialog_rect, control_rect;
    if (!skin->control || !GetWindowRect(dialog, &dialog_rect) || !GetWindowRect(skin->control, &control_rect))
        return;
    // Measured after the dialog lost its frame, so (x, y) are coordinates within the picture
    // itself.
    skin->x = control_rect.left - dialog_rect.left;
    skin->y = control_rect.top - dialog_rect.top;
    int width = 0, height = 0;
    // Without a picture the button keeps its ordinary style and size; only its place is recorded.
    if (!bitmapSize(skin->bitmap, &width, &height))
        return;
    const LONG_PTR style = GetWindowLongPtrA(skin->control, GWL_STYLE);
    // Only the button-type bits are replaced, so the other style flags survive.
    SetWindowLongPtrA(skin->control, GWL_STYLE, (style & ~static_cast<LONG_PTR>(BS_TYPEMASK)) | BS_OWNERDRAW);
    SetWindowPos(skin->control, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(skin->control, nullptr, TRUE);
}

struct SkinObjects {
    HBITMAP background;
    HBRUSH brush;
    HBITMAP buttons[kButtonSkinCount];
};

SkinObjects takeSkinObjects()
{
    // Hands over ownership: the globals are emptied and the caller must free what is returned.
    SkinObjects objects = {g_app.skin_bitmap, g_skin_brush, {}};
    for (int i = 0; i < kButtonSkinCount; ++i) {
        objects.buttons[i] = g_app.button_skins[i].bitmap;
        g_app.button_skins[i] = ButtonSkin{nullptr, nullptr, -1, -1};
    }
    g_app.skin_bitmap = nullptr;
    g_skin_brush = nullptr;
    return objects;
}

void deleteSkinObjects(const SkinObjects& objects)
{
    // The brush is freed before the bitmap it was made from.
    deleteObject(objects.brush);
    deleteObject(objects.background);
    for (HBITMAP bitmap : objects.buttons)
        deleteObject(bitmap);
}

} // namespace

float skinScaleForDpi(int dpi)
{
    // The scale never goes below 1: 72 DPI gives 1.0 and 144 gives 1.5.
    return dpi > kBaseDpi ? static_cast<float>(dpi) / kBaseDpi : 1.0f;
}

HBITMAP stretchBitmap(HBITMAP bitmap, float x_factor, float y_factor)
{
    int source_width = 0, source_height = 0;
    if (!bitmapSize(bitmap, &source_width, &source_height))
        return nullptr;
    const float width_f = source_width * x_factor, height_f = source_height * y_factor;
    // Written as a negation so that NaN factors are rejected too, because every comparison with
    // NaN is false.
    if (!(width_f >= 1.0f && width_f <= kMaxStretchedEdge && height_f >= 1.0f && height_f <= kMaxStretchedEdge))
        return nullptr;
    // Truncation: 2 x 1 pixels scaled by 3 and 2.5 give 6 x 2.5, which becomes 6 x 2.
    const int width = static_cast<int>(width_f), height = static_cast<int>(height_f);

    HDC screen = GetDC(nullptr);
    if (!screen)
        return nullptr;
    HDC source = CreateCompatibleDC(screen);
    HDC target = CreateCompatibleDC(screen);
    // The bitmap is made compatible with the screen, not with a memory DC, because a fresh memory
    // DC holds only a monochrome bitmap.
    HBITMAP result = source && target ? CreateCompatibleBitmap(screen, width, height) : nullptr;
    if (result) {
        // A bitmap can be selected into only one DC at a time, so the source must not be selected
        // elsewhere during the call.
        HGDIOBJ previous_source = SelectObject(source, bitmap);
        HGDIOBJ previous_target = SelectObject(target, result);
        // NOTE: a plain copy, never blended: the colour key must stay pure magenta.
        SetStretchBltMode(target, COLORONCOLOR);
        StretchBlt(target, 0, 0, width, height, source, 0, 0, source_width, source_height, SRCCOPY);
        // The old objects are selected back before the DCs go away, so that neither bitmap stays
        // selected.
        SelectObject(source, previous_source);
        SelectObject(target, previous_target);
    }
    if (source)
        DeleteDC(source);
    if (target)
        DeleteDC(target);
    ReleaseDC(nullptr, screen);
    return result;
}

void resizeSkinnedWindow(HWND window, int width, int height)
{
    const LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
    // A caption or thick frame would put a border around the picture and shift the client area
    // within the window.
    SetWindowLongPtrA(window, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_CAPTION | WS_THICKFRAME));
    // NOTE: the dialog frame of DS_MODALFRAME lives in the extended style; it
    // would draw a grey border around the picture.
    const LONG_PTR frames = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE | WS_EX_STATICEDGE;
    SetWindowLongPtrA(window, GWL_EXSTYLE, GetWindowLongPtrA(window, GWL_EXSTYLE) & ~frames);
    InvalidateRect(window, nullptr, TRUE);
    // SWP_FRAMECHANGED makes the new styles take effect. With no frame left, the window size
    // equals the client size.
    SetWindowPos(window, nullptr, 0, 0, width, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

bool applyMainDialogSkin(HWND dialog)
{
    // Loaded first, so that a failure returns before any global or window is touched.
    HBITMAP background = loadScaledBitmap(IDB_SKIN_BACKGROUND, g_skin_scale);
    int width = 0, height = 0;
    if (!bitmapSize(background, &width, &height)) {
        deleteObject(background);
        return false;
    }
    // The previous skin stays alive until the dialog no longer uses it.
    const SkinObjects previous = takeSkinObjects();
    g_app.skin_bitmap = background;
    // The frame must go before skinButton measures the control offsets; otherwise the offsets
    // would include the caption.
    resizeSkinnedWindow(dialog, width, height);
    makeColourKeyed(dialog);
    g_skin_brush = CreatePatternBrush(background);
    for (const ButtonSkinArt& art : kButtonSkinTable)
        skinButton(dialog, art, &g_app.button_skins[art.entry]);
    InvalidateRect(dialog, nullptr, TRUE);
    // The old brush and bitmaps are freed only now that the dialog has been repainted against the
    // new ones.
    deleteSkinObjects(previous);
    return true;
}

void releaseMainDialogSkin()
{
    deleteSkinObjects(takeSkinObjects());
}
