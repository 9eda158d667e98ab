/*
 * Reads registry values through the platform table, either as text bounded by the caller's field
 * or as numbers of an exact width. queryRegistryValue is the shared step for the two text readers:
 * it clears a 258-byte buffer and offers the query only 256 bytes of it, so the last two bytes are
 * never written and the data always ends in zeros. readRegistryText relies on that to treat the
 * buffer as a C string. The number readers skip the buffer and query straight into a variable of
 * the requested width.
 */
#include "registry_values.h"

#include <cstring>

#include "gpu_info.h"

void copyNonZeroBytes(char* dest, unsigned destSize, const BYTE* data, DWORD size) {
    unsigned out = 0;
    // At most 255 bytes are scanned, and out + 1 < destSize keeps one slot for the terminator; for
    // example A,0,B,0,0,0 with destSize 4 gives "AB".
    DWORD limit = size < 255 ? size : 255;
    for (DWORD k = 0; k < limit && out + 1 < destSize; ++k)
        if (data[k] != 0)
            dest[out++] = static_cast<char>(data[k]);
    dest[out] = '\0';
}

bool queryRegistryValue(HKEY key, const char* name, DWORD* type, RegistryValueBuffer& data, DWORD* size) {
    std::memset(data, 0, sizeof data);
    *size = RegistryValue_BufferSize;
    *type = 0;
    if (gpuInfoPlatform().regQueryValue(key, name, type, data, size) != ERROR_SUCCESS)
        return false;
    // Clamps the reported size so that callers such as copyNonZeroBytes never read past the 256
    // bytes that were offered.
    if (*size > RegistryValue_BufferSize)
        *size = RegistryValue_BufferSize;
    return true;
}

namespace {

template <typename Number>
bool readRegistryNumber(HKEY key, const char* name, Number* value) {
    Number number = 0;
    DWORD type = 0, size = sizeof number;
    // size starts as the width of Number, so a value of any other length is refused; for example,
    // a 4-byte value read as a 64-bit number comes back with size 4 and returns false.
    if (gpuInfoPlatform().regQueryValue(key, name, &type, reinterpret_cast<BYTE*>(&number), &size) !=
            ERROR_SUCCESS ||
        size != sizeof number)
        return false;
    *value = number;
    return true;
}

}  // namespace

bool readRegistryU32(HKEY key, const char* name, std::uint32_t* value) { return readRegistryNumber(key, name, value); }

bool readRegistryU64(HKEY key, const char* name, std::uint64_t* value) { return readRegistryNumber(key, name, value); }

void readRegistryText(HKEY key, const char* name, char* dest, unsigned destSize) {
    RegistryValueBuffer data;
    DWORD type = 0, size = 0;
    if (queryRegistryValue(key, name, &type, data, &size))
        copyText(dest, destSize, reinterpret_cast<const char*>(data));
}

void readRegistryHardwareText(HKEY key, const char* name, char* dest, unsigned destSize) {
    RegistryValueBuffer data;
    DWORD type = 0, size = 0;
    if (!queryRegistryValue(key, name, &type, data, &size))
        return;
    if (type == REG_BINARY)
        copyNonZeroBytes(dest, destSize, data, size);
    else if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ)
        copyText(dest, destSize, reinterpret_cast<const char*>(data));
}
