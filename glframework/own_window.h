// Finds a top-level window of this process alone, so that tests running side
// by side on one desktop never see each other's windows.
#pragma once

#include <windows.h>

#include <cstring>

struct OwnWindowQuery {
  const char* window_class;  // null: any class
  const char* title;         // exact; null: any title
  HWND found;
};

inline BOOL CALLBACK MatchOwnWindow(HWND window, LPARAM param) {
  OwnWindowQuery& query = *reinterpret_cast<OwnWindowQuery*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != GetCurrentProcessId()) return TRUE;
  char text[256];
  if (query.window_class &&
      (!GetClassNameA(window, text, sizeof(text)) || std::strcmp(text, query.window_class) != 0))
    return TRUE;
  if (query.title && (GetWindowTextA(window, text, sizeof(text)) < 0 || std::strcmp(text, query.title) != 0))
    return TRUE;
  query.found = window;
  return FALSE;
}

inline HWND FindOwnWindow(const char* window_class, const char* title) {
  OwnWindowQuery query = {window_class, title, nullptr};
  EnumWindows(MatchOwnWindow, reinterpret_cast<LPARAM>(&query));
  return query.found;
}
