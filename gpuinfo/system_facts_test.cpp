/*
 * Checks the OS-name formatter against a table of versions, and the processor, memory and OS facts
 * that HardwareCaps gathers. Each SystemFacts test constructs a FakeMachine before its
 * HardwareCaps, so every platform call the code makes is answered by the fake's fields. Tests set
 * CPUID leaves, registry values, version records and the WOW64 flag, then run _queryCPUInfo or
 * _queryOSName and compare the fields or names.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "fake_machine.h"
#include "hardware_caps.h"
#include "os_name.h"

namespace {

// One formatter case; bits and serverR2 are passed straight through as the width and the R2 flag.
struct OsCase {
    GpuInfoVersion version;
    int bits;
    bool serverR2;
    const char* name;
    const char* servicePack;                            // null: left untouched
};

// The product type defaults to 1. The server rows pass 3, and the table shows that this changes
// the name, for example Windows 7 to Windows Server 2008 R2.
GpuInfoVersion nt(DWORD major, DWORD minor, DWORD build, const char* sp, BYTE product = 1) {
    return FakeMachine::version(VER_PLATFORM_WIN32_NT, major, minor, build, sp, product);
}

// A version 4 record with an empty service pack; only the minor version and build vary.
GpuInfoVersion win9x(DWORD minor, DWORD build) {
    return FakeMachine::version(VER_PLATFORM_WIN32_WINDOWS, 4, minor, build, "", 0);
}

class OsNameTable : public ::testing::TestWithParam<OsCase> {};

TEST_P(OsNameTable, NamesTheSystem) {
    const OsCase& c = GetParam();
    // Both buffers start non-empty, so the "" rows prove the name is overwritten, and the
    // "untouched" check shows which cases leave the service pack alone.
    char name[128] = "stale";
    char sp[128] = "untouched";
    formatOsName(c.version, c.bits, c.serverR2, name, sizeof name, sp, sizeof sp);
    EXPECT_STREQ(name, c.name);
    EXPECT_STREQ(sp, c.servicePack ? c.servicePack : "untouched");
}

// The rows cover the non-NT builds, NT names with and without a service pack, the 6.2-and-later
// names with no bracket, versions outside the known ranges that give "", and an unknown platform
// id that leaves the service pack untouched.
INSTANTIATE_TEST_SUITE_P(
    Versions, OsNameTable,
    ::testing::Values(
        OsCase{FakeMachine::version(VER_PLATFORM_WIN32s, 3, 10, 0, "", 0), 32, false, "Windows 3.1x", nullptr},
        OsCase{win9x(0, 950), 32, false, "Windows 95", nullptr},
        OsCase{win9x(0, 1111), 32, false, "Windows 95 OSR2", nullptr},
        OsCase{win9x(0, 1212), 32, false, "Windows 95 OSR2.1", nullptr},
        OsCase{win9x(0, 1214), 32, false, "Windows 95 OSR2.5", nullptr},
        OsCase{win9x(10, 1998), 32, false, "Windows 98", nullptr},
        OsCase{win9x(10, 2222), 32, false, "Windows 98 SE", nullptr},
        OsCase{win9x(10, 2100), 32, false, "Windows 98 SP1", nullptr},
        OsCase{win9x(90, 3000), 32, false, "Windows Me", nullptr},
        OsCase{win9x(50, 3000), 32, false, "Windows 9x", nullptr},
        OsCase{nt(4, 0, 1381, "Service Pack 6"), 32, false, "Windows NT4.0 build 1381 [Service Pack 6]", "Service Pack 6"},
        OsCase{nt(5, 0, 2195, "Service Pack 4"), 32, false, "Windows 2000 32-bit build 2195 [Service Pack 4]", "Service Pack 4"},
        OsCase{nt(5, 1, 2600, ""), 32, false, "Windows XP 32-bit build 2600 [No Service Pack]", "No Service Pack"},
        OsCase{nt(5, 2, 3790, "Service Pack 2", 3), 32, true, "Windows Server 2003 R2 32-bit build 3790 [Service Pack 2]", "Service Pack 2"},
        OsCase{nt(5, 2, 3790, "", 3), 32, false, "Windows Server 2003 32-bit build 3790 [No Service Pack]", "No Service Pack"},
        OsCase{nt(6, 0, 6002, "Service Pack 2"), 64, false, "Windows Vista 64-bit build 6002 [Service Pack 2]", "Service Pack 2"},
        OsCase{nt(6, 0, 6002, "Service Pack 2", 3), 64, false, "Windows Server 2008 64-bit build 6002 [Service Pack 2]", "Service Pack 2"},
        OsCase{nt(6, 1, 7601, "Service Pack 1"), 64, false, "Windows 7 64-bit build 7601 [Service Pack 1]", "Service Pack 1"},
        OsCase{nt(6, 1, 7601, "Service Pack 1", 3), 64, false, "Windows Server 2008 R2 64-bit build 7601 [Service Pack 1]", "Service Pack 1"},
        OsCase{nt(6, 2, 9200, ""), 64, false, "Windows 8 64-bit build 9200", "No Service Pack"},
        OsCase{nt(6, 2, 9200, "", 3), 64, false, "Windows Server 2012 64-bit build 9200", "No Service Pack"},
        OsCase{nt(6, 3, 9600, ""), 64, false, "Windows 8.1 64-bit build 9600", "No Service Pack"},
        OsCase{nt(6, 3, 9600, "", 3), 64, false, "Windows 8.1 Server 64-bit build 9600", "No Service Pack"},
        OsCase{nt(6, 4, 9841, ""), 64, false, "Windows post-Win8 64-bit ver.6.4 build 9841", "No Service Pack"},
        OsCase{nt(10, 0, 19045, ""), 64, false, "Windows post-Win8 64-bit ver.10.0 build 19045", "No Service Pack"},
        OsCase{nt(10, 0, 10240, ""), 32, false, "Windows post-Win8 32-bit ver.10.0 build 10240", "No Service Pack"},
        OsCase{nt(10, 0, 22631, ""), 64, false, "Windows post-Win8 64-bit ver.10.0 build 22631", "No Service Pack"},
        OsCase{nt(10, 0, 20348, "", 3), 64, false, "Windows post-Win8 64-bit ver.10.0 build 20348", "No Service Pack"},
        OsCase{nt(11, 2, 30000, ""), 64, false, "Windows post-Win8 64-bit ver.11.2 build 30000", "No Service Pack"},
        OsCase{nt(7, 0, 7000, ""), 64, false, "", "No Service Pack"},
        OsCase{nt(2, 0, 100, ""), 32, false, "", "No Service Pack"},
        OsCase{FakeMachine::version(7, 6, 1, 7601, "", 1), 32, false, "", nullptr}));

// machine is declared before caps, so it is installed before caps is built and outlives it.
class SystemFacts : public ::testing::Test {
protected:
    FakeMachine machine;
    std::unique_ptr<HardwareCaps> caps{new HardwareCaps()};

    // Vendor words are passed as EBX, ECX, EDX. Family goes to EAX bits 8-11, the logical count to
    // EBX bits 16-23, hyper-threading to EDX bit 28, and the leaf 4 core count minus one to EAX
    // bits 26-31.
    void intelCpu(std::uint32_t maxLeaf, bool hyperThreading, std::uint32_t family,
                  std::uint32_t logical, std::uint32_t leaf4Cores) {
        machine.setCpuid(0, maxLeaf, 0x756E6547, 0x6C65746E, 0x49656E69);
        machine.setCpuid(0x80000000u, 0x80000008u, 0, 0, 0);
        machine.setCpuid(1, family << 8, logical << 16, 0, hyperThreading ? 1u << 28 : 0);
        machine.setCpuid(4, (leaf4Cores - 1) << 26, 0, 0, 0);
    }
};

TEST_F(SystemFacts, IntelCoresFromLeafFour) {
    // Maximum leaf 0xD is at least 4, so leaf 4's four cores replace the eight logical ones.
    intelCpu(0xD, true, 6, 8, 4);
    ASSERT_TRUE(caps->_queryCPUInfo());
    EXPECT_EQ(caps->cpuPhysicalCores, 4);
}

TEST_F(SystemFacts, OldIntelWithoutLeafFourCountsLogicalProcessors) {
    // Maximum leaf 2 hides leaf 4, so the hyper-threading logical count of 2 is used.
    intelCpu(2, true, 6, 2, 1);
    ASSERT_TRUE(caps->_queryCPUInfo());
    EXPECT_EQ(caps->cpuPhysicalCores, 2);
    // A Pentium 4 (family 15) with hyper-threading is one core.
    intelCpu(2, true, 15, 2, 1);
    ASSERT_TRUE(caps->_queryCPUInfo());
    EXPECT_EQ(caps->cpuPhysicalCores, 1);
}

TEST_F(SystemFacts, AmdCoresFromExtendedLeaf) {
    machine.setCpuid(0, 0xD, 0x68747541, 0x444D4163, 0x69746E65);
    machine.setCpuid(0x80000000u, 0x80000008u, 0, 0, 0);
    // ECX 7 at the extended leaf gives 7 + 1 = 8 cores.
    machine.setCpuid(0x80000008u, 0, 0, 7, 0);
    ASSERT_TRUE(caps->_queryCPUInfo());
    EXPECT_EQ(caps->cpuPhysicalCores, 8);
}

TEST_F(SystemFacts, OtherVendorsCountOneCore) {
    machine.setCpuid(0, 0xD, 0x746E6543, 0x736C7561, 0x48727561);  // "CentaurHauls"
    // Leaf 4 claims eight cores, but leaf 4 is read only for the Intel vendor, so the count stays
    // 1.
    machine.setCpuid(4, 7u << 26, 0, 0, 0);
    ASSERT_TRUE(caps->_queryCPUInfo());
    EXPECT_EQ(caps->cpuPhysicalCores, 1);
}

TEST_F(SystemFacts, NameMemoryProcessorsAndSystem) {
    intelCpu(0xD, true, 6, 8, 4);
    machine.setString("HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", "ProcessorNameString",
                      "Intel(R) Core(TM) i7-4770K CPU @ 3.50GHz");
    // 16 GiB of bytes becomes 16 << 20 KB after the division by 1024.
    machine.memoryBytes = 16ull << 30;
    machine.processors = 8;
    // WOW64 makes the default 6.1.7601 SP1 record read as 64-bit.
    machine.wow64 = true;
    ASSERT_TRUE(caps->_queryCPUInfo());
    EXPECT_STREQ(caps->getCPUName(), "Intel(R) Core(TM) i7-4770K CPU @ 3.50GHz");
    EXPECT_EQ(caps->totalPhysicalMemoryKB, 16u << 20);
    EXPECT_EQ(caps->cpuLogicalProcessors, 8u);
    EXPECT_STREQ(caps->getOSName(), "Windows 7 64-bit build 7601 [Service Pack 1]");
}

TEST_F(SystemFacts, MissingProcessorNameReadsNa) {
    // No name value is set, and the zero vendor words match neither vendor, yet the call still
    // succeeds.
    ASSERT_TRUE(caps->_queryCPUInfo());
    EXPECT_STREQ(caps->getCPUName(), "n.a");
}

TEST_F(SystemFacts, NoCpuidFillsNothing) {
    machine.hasCpuid = false;
    // Memory is set but never read, because the missing CPUID ends the call first.
    machine.memoryBytes = 1ull << 30;
    EXPECT_FALSE(caps->_queryCPUInfo());
    EXPECT_EQ(caps->totalPhysicalMemoryKB, 0u);
    EXPECT_STREQ(caps->getOSName(), "");
}

TEST_F(SystemFacts, VersionComesFromRtlGetVersionAlone) {
    // A program without a manifest on Windows 10: GetVersionExA answers 6.2.
    machine.versionEx = nt(6, 2, 9200, "");
    // Only the rtlGetVersion record is used; the versionEx record is never consulted while this
    // one is present.
    machine.rtlVersion = nt(10, 0, 19045, "");
    machine.wow64 = true;
    caps->_queryOSName();
    EXPECT_STREQ(caps->getOSName(), "Windows post-Win8 64-bit ver.10.0 build 19045");

    machine.versionEx = nt(6, 2, 9200, "");
    machine.rtlVersion = nt(6, 3, 9600, "");
    caps->_queryOSName();
    EXPECT_STREQ(caps->getOSName(), "Windows 8.1 64-bit build 9600");
}

struct BitnessCase {
    const char* process;
    int processBits;
    bool wow64;
    const char* name;
};

class OsBitness : public ::testing::TestWithParam<BitnessCase> {};

// IsWow64Process is false both in a 32-bit process on a 32-bit system and
// in any 64-bit process: the process's own width tells the two apart.
TEST_P(OsBitness, SystemWidthFromTheProcessAndWow64) {
    const BitnessCase& c = GetParam();
    // A parameterised test has no fixture, so it builds its own fake before its HardwareCaps.
    FakeMachine machine;
    machine.rtlVersion = nt(6, 1, 7601, "Service Pack 1");
    machine.processBits = c.processBits;
    machine.wow64 = c.wow64;
    std::unique_ptr<HardwareCaps> caps(new HardwareCaps());
    caps->_queryOSName();
    EXPECT_STREQ(caps->getOSName(), c.name) << c.process;
}

INSTANTIATE_TEST_SUITE_P(
    Processes, OsBitness,
    ::testing::Values(
        BitnessCase{"32-bit process on a 32-bit system", 32, false, "Windows 7 32-bit build 7601 [Service Pack 1]"},
        BitnessCase{"32-bit process under WOW64", 32, true, "Windows 7 64-bit build 7601 [Service Pack 1]"},
        BitnessCase{"64-bit process", 64, false, "Windows 7 64-bit build 7601 [Service Pack 1]"}));

TEST(OsBitnessOfThisBuild, TheLibraryTellsItsOwnWidth) {
    // Uses the real platform table, whose answer must match this build's pointer width.
    EXPECT_EQ(gpuInfoWin32Platform().processBits(), static_cast<int>(sizeof(void*) * 8));
}

TEST_F(SystemFacts, WithoutRtlGetVersionTheBasicQueryAnswers) {
    machine.versionEx = nt(5, 1, 2600, "");
    // A value-initialised record has present false, which sends _queryOSName to the versionEx
    // record.
    machine.rtlVersion = GpuInfoVersion{};
    caps->_queryOSName();
    EXPECT_STREQ(caps->getOSName(), "Windows XP 32-bit build 2600 [No Service Pack]");
}

}  // namespace
