#pragma once
// Reading the display drivers' registry values through the platform table:
// every value into a fresh, cleared 256-byte buffer, texts bounded by their
// fields.

#include <windows.h>

#include <cstdint>

#include "gpuinfo_platform.h"

enum { RegistryValue_BufferSize = 256 };

// Two spare zero bytes: a text of exactly 256 bytes still ends.
typedef BYTE RegistryValueBuffer[RegistryValue_BufferSize + 2];

// Closes the key it holds when it goes.
struct RegistryKey {
    HKEY key = nullptr;
    ~RegistryKey() {
        if (key)
            gpuInfoPlatform().regCloseKey(key);
    }
};

// One value into the cleared buffer; false when it is missing.
bool queryRegistryValue(HKEY key, const char* name, DWORD* type, RegistryValueBuffer& data, DWORD* size);

// A value of exactly 32 or 64 bits; false when it is missing or of another
// size (an 8-byte value is no 32-bit one), and *value is then untouched.
bool readRegistryU32(HKEY key, const char* name, std::uint32_t* value);
bool readRegistryU64(HKEY key, const char* name, std::uint64_t* value);

// A text value (the first text of a list) into dest.
void readRegistryText(HKEY key, const char* name, char* dest, unsigned destSize);

// A REG_BINARY value's non-zero bytes (a UTF-16 text becomes plain
// characters) or a text value; other types are ignored.
void readRegistryHardwareText(HKEY key, const char* name, char* dest, unsigned destSize);

// The non-zero bytes of the first 255 bytes of data.
void copyNonZeroBytes(char* dest, unsigned destSize, const BYTE* data, DWORD size);
