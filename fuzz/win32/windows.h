// The few Windows types and calls that the parsers' headers name, so that
// the parsers compile natively for the fuzz build. Only declarations the
// fuzzed code needs are here; a Windows call the fuzz build reaches by
// mistake fails to link instead of running.
#pragma once

#include <cstdint>

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef unsigned int UINT;
typedef int BOOL;
typedef char CHAR;
typedef void* HANDLE;
typedef struct HWND__* HWND;
typedef struct HBITMAP__* HBITMAP;
typedef struct HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef struct HKEY__* HKEY;
typedef struct HDC__* HDC;
typedef struct HBRUSH__* HBRUSH;
typedef struct HGLRC__* HGLRC;
typedef intptr_t (*FARPROC)();

typedef const char* LPCSTR;

#define TRUE 1
#define FALSE 0
#define WINAPI
#define APIENTRY
#define MB_OK 0x00000000L
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_MORE_DATA 234L
#define WAIT_TIMEOUT 258L
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
#define REG_QWORD 11
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<intptr_t>(0x80000002)))

struct SYSTEMTIME {
  WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};

// The framework log's clock; a fuzz target that logs through it links a fake.
void GetLocalTime(SYSTEMTIME* now);

struct DISPLAY_DEVICEA {
  DWORD cb;
  CHAR DeviceName[32];
  CHAR DeviceString[128];
  DWORD StateFlags;
  CHAR DeviceID[128];
  CHAR DeviceKey[128];
};
typedef DISPLAY_DEVICEA* PDISPLAY_DEVICEA;

// Every fuzz target runs on one thread: the slim lock has nothing to guard.
struct SRWLOCK {
  void* Ptr;
};
inline void InitializeSRWLock(SRWLOCK* lock) { lock->Ptr = nullptr; }
inline void AcquireSRWLockExclusive(SRWLOCK*) {}
inline void ReleaseSRWLockExclusive(SRWLOCK*) {}
inline void AcquireSRWLockShared(SRWLOCK*) {}
inline void ReleaseSRWLockShared(SRWLOCK*) {}
