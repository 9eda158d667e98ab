// Resource ids of the stress-test program's generated assets (also read
// by its resource script, so plain #defines only).
#pragma once

// Main dialog skin: 24-bit bitmaps. Magenta (255, 0, 255) pixels of the
// background are the window's transparent parts.
#define IDB_SKIN_BACKGROUND 159           // 400 x 480
#define IDB_BUTTON_START_STRESS_TEST 1000  // 99 x 46, button 1000
#define IDB_BUTTON_VANTIX 161              // 90 x 23, button 1022
#define IDB_BUTTON_RESET_ARTIFACTS 1014    // 98 x 32, button 1014
#define IDB_BUTTON_RESET_SETTINGS 1043     // 131 x 27, button 1043
#define IDB_BUTTON_LOG_FILE 1061           // 131 x 27, button 1061
#define IDB_BUTTON_SETTINGS 1066           // 131 x 27, button 1066
#define IDB_BUTTON_BENCHMARK 1018          // 95 x 36, button 1018
#define IDB_BUTTON_SCREENSHOT 164          // 95 x 36, button 1019
#define IDB_CLOSE_BUTTON 153               // 18 x 14, button 1095

// Program icon (32 x 32 and 16 x 16).
#define IDI_PROGRAM 168

// Embedded data, raw (RCDATA) resources.
#define IDR_SCENE_BACKGROUND_JPG 2001     // 1024 x 1024 JPEG, the scenes' default background
#define IDR_FUR_COLOUR_MAP_JPG 2002       // 256 x 256 JPEG, default fur colour map
#define IDR_TESS_BACKGROUND_JPG 2003      // 512 x 512 JPEG, tessellation scene background
#define IDR_TESS_SURFACE_JPG 2004         // 512 x 512 JPEG, colour map; its red channel is the height
#define IDR_TESS_NORMAL_MAP_JPG 2005      // 512 x 512 JPEG, normals of that height
#define IDR_LOGO_MESH 2006                // logo mesh: LogoMeshVertex[24191] then LogoMeshFace[8063]
