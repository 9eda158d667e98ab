#include "os_name.h"

#include <cstdio>
#include <cstring>


namespace {

void copyName(char* dest, unsigned size, const char* src) {
    if (!dest || size == 0)
        return;
    std::snprintf(dest, size, "%s", src ? src : "");
}

// NOTE: Windows 10 and 11 both report 10.0, and a server the same; from
// there on a system goes by its version numbers, not by a family name.
const DWORD kFirstVersionPastWin8 = 10;

const char* windows95Name(DWORD build) {
    if (build < 1000) return "Windows 95";
    if (build >= 1214) return "Windows 95 OSR2.5";
    if (build == 1212 || build == 1213) return "Windows 95 OSR2.1";
    if (build == 1111) return "Windows 95 OSR2";
    return "Windows 95";
}

const char* windows98Name(DWORD build) {
    if (build == 1998) return "Windows 98";
    if (build >= 2222) return "Windows 98 SE";
    if (build >= 2000) return "Windows 98 SP1";
    return "Windows 98";
}

const char* windows9xName(DWORD minor, DWORD build) {
    switch (minor) {
    case 0: return windows95Name(build);
    case 10: return windows98Name(build);
    case 90: return "Windows Me";
    default: return "Windows 9x";
    }
}

void formatNtName(const GpuInfoVersion& v, int bits, bool server2003R2, const char* spText,
                  OsPackStyle style, char* name, unsigned nameSize) {
    char sp[160];
    std::snprintf(sp, sizeof(sp), style == OsPackStyle_Parentheses ? "(%s)" : "[%s]", spText);
    const int build = static_cast<int>(v.build & 0xFFFF);
    const int major = static_cast<int>(v.major);
    const int minor = static_cast<int>(v.minor);
    const bool workstation = v.productType == VER_NT_WORKSTATION;
    switch (major) {
    case 3:
    case 4:
        std::snprintf(name, nameSize, "Windows NT%d.%d build %d %s", major, minor, build, sp);
        return;
    case 5: {
        const char* family = minor == 0   ? "Windows 2000"
                             : minor == 1 ? "Windows XP"
                             : minor == 2 ? (server2003R2 ? "Windows Server 2003 R2"
                                                          : "Windows Server 2003")
                                          : nullptr;
        if (family)
            std::snprintf(name, nameSize, "%s %d-bit build %d %s", family, bits, build, sp);
        else
            std::snprintf(name, nameSize, "Windows post-XP %d-bit ver.%d.%d build %d %s", bits,
                          major, minor, build, sp);
        return;
    }
    case 6: {
        const char* withPack[2][2] = {{"Windows Server 2008", "Windows Vista"},
                                      {"Windows Server 2008 R2", "Windows 7"}};
        const char* withoutPack[2][2] = {{"Windows Server 2012", "Windows 8"},
                                         {"Windows 8.1 Server", "Windows 8.1"}};
        if (minor <= 1)
            std::snprintf(name, nameSize, "%s %d-bit build %d %s",
                          withPack[minor][workstation], bits, build, sp);
        else if (minor <= 3)
            std::snprintf(name, nameSize, "%s %d-bit build %d", withoutPack[minor - 2][workstation],
                          bits, build);
        else
            std::snprintf(name, nameSize, "Windows post-Win8 %d-bit ver.%d.%d build %d", bits,
                          major, minor, build);
        return;
    }
    default:
        if (v.major >= kFirstVersionPastWin8)
            std::snprintf(name, nameSize, "Windows post-Win8 %d-bit ver.%d.%d build %d", bits, major, minor,
                          build);
        else
            name[0] = '\0';
        return;
    }
}

}  // namespace

void formatOsName(const GpuInfoVersion& version, int bits, bool server2003R2, char* name,
                  unsigned nameSize, char* servicePack, unsigned servicePackSize, OsPackStyle style) {
    if (!name || nameSize == 0)
        return;
    name[0] = '\0';
    switch (version.platformId) {
    case VER_PLATFORM_WIN32s:
        copyName(name, nameSize, "Windows 3.1x");
        return;
    case VER_PLATFORM_WIN32_WINDOWS:
        copyName(name, nameSize, windows9xName(version.minor, version.build & 0xFFFF));
        return;
    case VER_PLATFORM_WIN32_NT:
        copyName(servicePack, servicePackSize,
                 version.servicePack[0] ? version.servicePack : "No Service Pack");
        formatNtName(version, bits, server2003R2, servicePack ? servicePack : "", style, name, nameSize);
        return;
    default:
        return;
    }
}
