// Records, database, display devices, registry values, system facts and
// board names of the GPU monitor, on a machine chosen by each test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "display_devices.h"
#include "fake_machine.h"
#include "gpu_data.h"
#include "monitor_gpu_db.h"
#include "other_gpus.h"
#include "system_facts.h"

namespace {

// Reads a T from the record's raw bytes at a byte offset, so the layout can be checked without
// naming fields; memcpy avoids a misaligned or type-punned load.
template <class T>
T read_at(const GpuData& gpu, size_t offset) {
  T value;
  std::memcpy(&value, reinterpret_cast<const unsigned char*>(&gpu) + offset, sizeof(value));
  return value;
}

// A full device-key path as a display entry carries it; read_driver_registry opens only the part
// from "System" onward, which is kKeyPath.
const char kKey[] = "\\Registry\\Machine\\System\\CurrentControlSet\\Control\\Video\\{GUID}\\0000";
// The same key relative to HKEY_LOCAL_MACHINE, under which the fake machine stores the adapter's
// values.
const char kKeyPath[] = "System\\CurrentControlSet\\Control\\Video\\{GUID}\\0000";

}  // namespace

// The host keeps pointers to the records: a rebuilt list hands the same
// records out again, started afresh, and frees none of them.
TEST(GpuDataRecord, RebuiltListKeepsItsRecordsInPlace) {
  GpuList list;
  GpuData* first = list.append();
  GpuData* second = list.append();
  copy_text(first->fullname, "old GPU");
  first->core_temp = 70.0f;
  // The count drops to zero but the storage stays, and at() gives null past the count.
  list.clear_keeping_records();
  EXPECT_EQ(list.size(), 0u);
  EXPECT_EQ(list.at(0), nullptr);
  // append hands back the kept records in their old order, each reset by gpu_data_construct, so
  // the old name and temperature are gone and bus_id is -1 again.
  EXPECT_EQ(list.append(), first);
  EXPECT_STREQ(first->fullname, "");
  EXPECT_EQ(first->core_temp, 0.0f);
  EXPECT_EQ(first->bus_id, -1);
  EXPECT_EQ(list.append(), second);
  // A new record is allocated only once the kept ones are used up.
  GpuData* third = list.append();
  EXPECT_NE(third, first);
  EXPECT_NE(third, second);
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(list.at(2), third);
}

TEST(GpuDataRecord, FreshRecordHoldsItsStartValuesAtTheHostsOffsets) {
  GpuList list;
  GpuData* gpu = list.append();
  // These offsets are the ones the host reads, so moving or resizing a field in GpuData fails
  // here.
  EXPECT_EQ(read_at<int32_t>(*gpu, 416), -1);   // bus_id
  EXPECT_EQ(read_at<int32_t>(*gpu, 420), -1);   // bus_slot_id
  EXPECT_EQ(read_at<int32_t>(*gpu, 424), -1);   // reserved word
  // display_index starts at kNoDisplayEntry, which the record holds as 1000.
  EXPECT_EQ(read_at<uint64_t>(*gpu, 592), 1000u);  // display_index
  // Four minimum/maximum pairs at 12-byte steps, with each minimum at 1000 and each maximum at
  // -1000.
  for (size_t minimum : {1708u, 1720u, 1732u, 1744u}) EXPECT_EQ(read_at<float>(*gpu, minimum), 1000.0f) << minimum;
  for (size_t maximum : {1712u, 1724u, 1736u, 1748u}) EXPECT_EQ(read_at<float>(*gpu, maximum), -1000.0f) << maximum;
  // curve_color starts as the four floats 0, 1, 0, 1.
  EXPECT_EQ(read_at<float>(*gpu, 1892), 0.0f);
  EXPECT_EQ(read_at<float>(*gpu, 1896), 1.0f);
  EXPECT_EQ(read_at<float>(*gpu, 1900), 0.0f);
  EXPECT_EQ(read_at<float>(*gpu, 1904), 1.0f);
  EXPECT_EQ(read_at<uint8_t>(*gpu, 2020), 1u);
  // Everything else is zero.
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(gpu);
  // Sample bytes between and after the set fields, up to byte 2047, must still hold the memset's
  // zero.
  for (size_t i : {0u, 32u, 428u, 448u, 528u, 1704u, 1752u, 1824u, 1908u, 2024u, 2040u, 2047u})
    EXPECT_EQ(bytes[i], 0u) << "byte " << i;
  EXPECT_EQ(list.size(), 1u);
  EXPECT_EQ(list.at(0), gpu);
  EXPECT_EQ(list.at(1), nullptr);
  // clear frees the records as well as dropping the count.
  list.clear();
  EXPECT_EQ(list.size(), 0u);
}

TEST(GpuDataRecord, TextCopiesStopAtTheFieldAndAtUnterminatedSources) {
  char field[8];
  // The field holds 8 bytes, so 7 characters fit before the terminator.
  copy_text(field, "a longer text");
  EXPECT_STREQ(field, "a longe");
  const char unterminated[4] = {'a', 'b', 'c', 'd'};
  // The source length bound stops the copy after 4 characters, even though no terminator follows
  // them.
  copy_text(field, unterminated, sizeof(unterminated));
  EXPECT_STREQ(field, "abcd");
  // A null source gives an empty text.
  copy_text(field, nullptr);
  EXPECT_STREQ(field, "");
}

TEST(MonitorGpuDb, TablesComeFromTheLibraryRowsWithTheMonitorsCorrections) {
  struct Case {
    uint64_t vendor, device;
    const char* full_name;
    const char* codename;
    int shaders, tmus, rops, tdp;
  };
  // Each case gives a vendor, a device and the row values the table must hold; -1 and 0 counts are
  // checked as stored.
  const Case cases[] = {
      {0x10DE, 0x1382, "NVIDIA GeForce GTX 745", "GM107", 384, 64, 16, 55},
      {0x10DE, 0x0FD5, "NVIDIA GeForce GT 650M", "GK107", 384, 32, 16, 45},
      {0x10DE, 0x1341, "NVIDIA GeForce 840M", "GM108M", 384, 24, 8, 30},
      {0x10DE, 0x1140, "GeForce 610M/710M/820M/GT 620M/625M/630M/720M", "GF117M", 96, 16, 4, 12},
      {0x10DE, 0x0E30, "NVIDIA GeForce GTX 480M", "GF100", 352, 0, 0, 100},
      {0x1002, 0x990C, "AMD Radeon HD 8670D", "Devastator", 384, 24, 8, 100},
      {0x1002, 0x68DE, "EG REDWOOD", "EG REDWOOD", 0, 0, 0, 0},
      {0x8086, 0x0412, "Intel HD Graphics 4600 (D)", "Haswell(GT2)", 20, 1, -1, 84},
      {0x8086, 0x0D22, "Intel Iris Pro Graphics 5200 (D)", "Haswell", 40, 1, -1, 84},
  };
  for (const Case& c : cases) {
    // gpu_db_find gives an index into the vendor's table and gpu_db_row turns it into the row; a
    // null row ends the whole test and names the device in hex.
    const int index = gpu_db_find(c.vendor, c.device);
    const MonitorGpuDbRow* row = gpu_db_row(c.vendor, index);
    ASSERT_NE(row, nullptr) << std::hex << c.device;
    EXPECT_STREQ(row->full_name, c.full_name);
    EXPECT_STREQ(row->codename, c.codename);
    EXPECT_EQ(row->unified_shaders, c.shaders) << std::hex << c.device;
    EXPECT_EQ(row->texture_units, c.tmus) << std::hex << c.device;
    EXPECT_EQ(row->rop_units, c.rops) << std::hex << c.device;
    EXPECT_EQ(row->tdp_watts, c.tdp) << std::hex << c.device;
  }
}

TEST(MonitorGpuDb, SearchCoversTheClosingRowAndUnknownVendorsHaveNoTable) {
  const MonitorGpuDbTable* s3 = gpu_db_table(0x5333);
  ASSERT_NE(s3, nullptr);
  // Device 0 in the 0x5333 table lands on that table's last row, so the search reaches its final
  // entry.
  EXPECT_EQ(gpu_db_find(0x5333, 0), static_cast<int>(s3->count - 1));
  // An unknown vendor and an unlisted device of a known vendor both give -1.
  EXPECT_EQ(gpu_db_find(0x1234, 0x0001), -1);
  EXPECT_EQ(gpu_db_find(0x10DE, 0xFFFE), -1);
  // Index -1 gives the codename "Unknown", and both -1 and the table's count are out of range for
  // gpu_db_row.
  EXPECT_STREQ(gpu_db_codename(0x10DE, -1), "Unknown");
  EXPECT_EQ(gpu_db_row(0x10DE, -1), nullptr);
  EXPECT_EQ(gpu_db_row(0x10DE, static_cast<int>(gpu_db_table(0x10DE)->count)), nullptr);
}

TEST(DisplayDevices, ParseHex4AndPciIdsOfDeviceIdTexts) {
  // Letters of either case are read: 'b' is upper-cased to 'B', which gives 11.
  EXPECT_EQ(parse_hex4("10DE"), 0x10DEu);
  EXPECT_EQ(parse_hex4("174b"), 0x174Bu);
  // The ids sit at fixed positions: vendor at 8 and device at 17, then the SUBSYS digits, with the
  // subsystem device at 29 and the subsystem vendor at 33.
  const PciIds ids = pci_ids_of("PCI_VEN_1002&DEV_6798&SUBSYS_3000174B&REV_00");
  EXPECT_EQ(ids.vendor, 0x1002u);
  EXPECT_EQ(ids.device, 0x6798u);
  EXPECT_EQ(ids.subsys_device, 0x3000u);
  EXPECT_EQ(ids.subsys_vendor, 0x174Bu);
  // The 12-character text still holds the vendor at 8, but the device at 17 does not fit, so its
  // id has all bits set.
  const PciIds short_ids = pci_ids_of("PCI\\VEN_10DE");
  EXPECT_EQ(short_ids.device, 0xFFFFFFFFu);
}

TEST(DisplayDevices, RepeatsInARowFillOneEntryAndIdenticalBoardsTakeEntriesOfTheirOwn) {
  FakeMachine machine;
  const char* gtx = "PCI\\VEN_10DE&DEV_13C0&SUBSYS_31701462&REV_A1";
  machine.addDisplay(gtx, "NVIDIA GeForce GTX 980", "\\\\.\\DISPLAY1", kKey);
  // DISPLAY2 repeats the id just stored and fills no entry; DISPLAY4 follows the Intel entry, so
  // it gets one, and DISPLAY5 repeats DISPLAY4 and is dropped.
  machine.addDisplay(gtx, "NVIDIA GeForce GTX 980", "\\\\.\\DISPLAY2", kKey);
  machine.addDisplay("PCI\\VEN_8086&DEV_0412&SUBSYS_00000000&REV_06", "Intel HD", "\\\\.\\DISPLAY3");
  machine.addDisplay(gtx, "NVIDIA GeForce GTX 980", "\\\\.\\DISPLAY4");
  machine.addDisplay(gtx, "NVIDIA GeForce GTX 980", "\\\\.\\DISPLAY5");
  DisplayDeviceTable table;
  clear_display_devices(&table);
  // The table becomes: 0 the GTX with kKey, 1 Intel, 2 the GTX without a key, 3 empty.
  query_display_devices(&table);
  EXPECT_STREQ(table.entries[1].device_string, "Intel HD");
  EXPECT_STREQ(table.entries[3].device_id, "");

  GpuList gpus;
  // Three identical boards: each attach skips the entries that the records before it hold.
  for (int i = 0; i < 3; ++i) {
    GpuData* gpu = gpus.append();
    gpu->vendor_id = 0x10DE;
    gpu->device_id = 0x13C0;
    attach_free_display_device(table, gpus, gpu);
  }
  // The first record takes entry 0, the second takes entry 2, and the third finds none and keeps
  // kNoDisplayEntry.
  EXPECT_EQ(gpus.at(0)->display_index, 0u);
  EXPECT_STREQ(gpus.at(0)->display_device_key, kKey);
  EXPECT_EQ(gpus.at(1)->display_index, 2u);
  EXPECT_EQ(gpus.at(2)->display_index, kNoDisplayEntry);
  // A skip of 1000 lies past the 25 entries, so nothing is skipped; skipping 0 gives 2; subsystem
  // vendor 0x1043 differs from the entries' 0x1462 and matches nothing.
  EXPECT_EQ(find_display_device(table, 0x10DE, 0x13C0, 0x1462, 0x3170, 1000), 0u);
  EXPECT_EQ(find_display_device(table, 0x10DE, 0x13C0, 0x1462, 0x3170, 0), 2u);
  EXPECT_EQ(find_display_device(table, 0x10DE, 0x13C0, 0x1043, 0x3170, 1000), kNoDisplayEntry);
}

// A second start (initialize after terminate) enumerates into the same
// table: what the first start found past today's devices must be gone.
TEST(DisplayDevices, AnotherEnumerationLeavesNoEntryOfTheLastOne) {
  DisplayDeviceTable table;
  clear_display_devices(&table);
  {
    FakeMachine machine;
    machine.addDisplay("PCI\\VEN_10DE&DEV_13C0&SUBSYS_31701462&REV_A1", "NVIDIA GeForce GTX 980");
    machine.addDisplay("PCI\\VEN_8086&DEV_0412&SUBSYS_00000000&REV_06", "Intel HD", "\\\\.\\DISPLAY2");
    // The first enumeration puts the Intel adapter in entry 1.
    query_display_devices(&table);
  }
  ASSERT_STREQ(table.entries[1].device_string, "Intel HD");
  FakeMachine machine;
  machine.addDisplay("PCI\\VEN_10DE&DEV_13C0&SUBSYS_31701462&REV_A1", "NVIDIA GeForce GTX 980");
  // The second enumeration sees only the GTX, and the table is cleared first, so entry 1 must be
  // empty and no Intel record may come back.
  query_display_devices(&table);
  EXPECT_STREQ(table.entries[0].device_string, "NVIDIA GeForce GTX 980");
  EXPECT_STREQ(table.entries[1].device_id, "");
  EXPECT_STREQ(table.entries[1].device_string, "");
  GpuList gpus;
  add_other_gpus(&gpus, table);
  EXPECT_EQ(gpus.size(), 0u) << "the Intel adapter of the first start came back";
}

TEST(DriverRegistry, ReadsTheAdaptersValuesAndNarrowsWideBinaryTexts) {
  FakeMachine machine;
  // The lower-case text still reads as 0x10DE and 0x13C0, because parse_hex4 upper-cases letters.
  machine.setString(kKeyPath, "MatchingDeviceId", "pci\\ven_10de&dev_13c0");
  machine.setString(kKeyPath, "DriverVersion", "9.18.13.4452");
  machine.setString(kKeyPath, "DriverDate", "11-7-2014");
  // Both values are stored as byte arrays of wide text, and the zero bytes must be dropped.
  machine.setUtf16Binary(kKeyPath, "HardwareInformation.BiosString", "Version84.04.1F.00.02");
  machine.setUtf16Binary(kKeyPath, "HardwareInformation.AdapterString", "GeForce GTX 980");
  // 0x80000000 bytes shifted right by 20 gives 2048 MB.
  machine.setDword(kKeyPath, "HardwareInformation.MemorySize", 0x80000000u);
  GpuList gpus;
  GpuData* gpu = gpus.append();
  gpu->vendor_id = 0x10DE;
  gpu->device_id = 0x13C0;
  copy_text(gpu->display_device_key, kKey);
  ASSERT_TRUE(read_driver_registry(gpu));
  EXPECT_STREQ(gpu->reg_driver_version, "9.18.13.4452");
  EXPECT_STREQ(gpu->reg_driver_date, "11-7-2014");
  EXPECT_STREQ(gpu->reg_bios_string, "Version84.04.1F.00.02");
  EXPECT_STREQ(gpu->bios_version, "Version84.04.1F.00.02");
  EXPECT_STREQ(gpu->reg_adapter_string, "GeForce GTX 980");
  EXPECT_EQ(gpu->reg_memory_size_mb, 2048u);
  // Every key opened has been closed by the RegistryKey destructor.
  EXPECT_EQ(machine.openKeyCount, 0);

  // The key's MatchingDeviceId names device 0x13C0, so a record for 0x1380 is refused.
  gpu->device_id = 0x1380;  // the key belongs to another board
  EXPECT_FALSE(read_driver_registry(gpu));
  // A text without "System" gives no key to open.
  copy_text(gpu->display_device_key, "no key");
  EXPECT_FALSE(read_driver_registry(gpu));
}

TEST(SystemFacts, OperatingSystemTextFromOneVersionSource) {
  struct Case {
    GpuInfoVersion rtl;
    bool wow64;
    const char* text;
  };
  const Case cases[] = {
      {FakeMachine::version(2, 10, 0, 19045, "", 1), false, "Windows post-Win8 64-bit ver.10.0 build 19045"},
      {FakeMachine::version(2, 10, 0, 22631, "", 1), false, "Windows post-Win8 64-bit ver.10.0 build 22631"},
      {FakeMachine::version(2, 6, 1, 7601, "Service Pack 1", 1), false,
       "Windows 7 64-bit build 7601 (Service Pack 1)"},
      {FakeMachine::version(2, 5, 1, 2600, "", 1), false, "Windows XP 64-bit build 2600 (No Service Pack)"},
  };
  for (const Case& c : cases) {
    FakeMachine machine;
    // GetVersionEx says Windows 8 to a program without a manifest.
    machine.versionEx = FakeMachine::version(2, 6, 2, 9200, "", 1);
    // Every case has versionEx report 6.2 build 9200, and no expected text says that, so each text
    // must come from rtlVersion.
    machine.rtlVersion = c.rtl;
    machine.wow64 = c.wow64;
    SystemFacts facts;
    clear_system_facts(&facts);
    EXPECT_TRUE(query_os_description(&facts, true));
    EXPECT_STREQ(facts.os_description, c.text);
  }
  FakeMachine unknown;
  // With neither version source present, the query fails and the text stays empty.
  unknown.versionEx.present = false;
  unknown.rtlVersion.present = false;
  SystemFacts facts;
  clear_system_facts(&facts);
  EXPECT_FALSE(query_os_description(&facts, true));
  EXPECT_STREQ(facts.os_description, "");
}

TEST(SystemFacts, ProcessorFromTheRegistryOnNtOnly) {
  FakeMachine machine;
  machine.versionEx = FakeMachine::version(2, 6, 2, 9200, "", 1);
  machine.setString("HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", "ProcessorNameString", "Sim CPU 3000");
  machine.setDword("HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", "~MHz", 3000);
  // 8 GiB in bytes is 8 << 20 kilobytes.
  machine.memoryBytes = 8ull << 30;
  SystemFacts facts;
  clear_system_facts(&facts);
  query_cpu_info(&facts);
  query_memory_info(&facts);
  EXPECT_STREQ(facts.cpu_name, "Sim CPU 3000");
  EXPECT_EQ(facts.cpu_mhz, 3000u);
  EXPECT_EQ(facts.total_memory_kb, 8ull << 20);

  // Under a version other than the first one, the processor name is not read and stays empty.
  machine.versionEx = FakeMachine::version(1, 4, 10, 2222, "", 1);
  clear_system_facts(&facts);
  query_cpu_info(&facts);
  EXPECT_STREQ(facts.cpu_name, "");
}

TEST(OtherGpus, DisplayEntriesOfOtherVendorsBecomeInactiveRecords) {
  FakeMachine machine;
  machine.addDisplay("PCI\\VEN_10DE&DEV_13C0&SUBSYS_31701462&REV_A1", "NVIDIA GeForce GTX 980");
  // The Intel entry carries kKey, whose driver values feed the record's driver text.
  machine.addDisplay("PCI\\VEN_8086&DEV_0412&SUBSYS_22121043&REV_06", "Intel(R) HD Graphics 4600", "\\\\.\\DISPLAY2",
                     kKey);
  machine.setString(kKeyPath, "MatchingDeviceId", "PCI\\VEN_8086&DEV_0412");
  machine.setString(kKeyPath, "DriverVersion", "10.18.14.4264");
  machine.setString(kKeyPath, "DriverDate", "8-4-2015");
  machine.setString(kKeyPath, "OpenGLDriverName", "ig75icd64.dll");
  DisplayDeviceTable table;
  clear_display_devices(&table);
  query_display_devices(&table);
  GpuList gpus;
  // Only the entry of the other vendor becomes a record; its codename and TMU count come from the
  // database row for 0x8086/0x0412, and it stays inactive.
  add_other_gpus(&gpus, table);
  ASSERT_EQ(gpus.size(), 1u);
  const GpuData* intel = gpus.at(0);
  EXPECT_STREQ(intel->fullname, "Intel(R) HD Graphics 4600");
  EXPECT_EQ(intel->vendor_id, 0x8086u);
  EXPECT_EQ(intel->subsys_vendor_id, 0x1043u);
  EXPECT_EQ(intel->display_index, 1u);
  EXPECT_STREQ(intel->codename, "Haswell(GT2)");
  EXPECT_EQ(intel->num_tmus, 1);
  // The driver text is the vendor name, the version, the date in parentheses and GL: with the
  // OpenGL driver name.
  EXPECT_STREQ(intel->driver_text, "Intel 10.18.14.4264 (8-4-2015) GL:ig75icd64.dll");
  EXPECT_EQ(intel->active, 0u);
}

TEST(OtherGpus, DriverTextStopsAtItsField) {
  GpuList gpus;
  GpuData* gpu = gpus.append();
  gpu->vendor_id = 0x5333;
  // Three 63-character values overflow the 128-byte driver text, so it is cut at 127 characters
  // plus the terminator.
  std::memset(gpu->reg_driver_version, 'v', 63);
  std::memset(gpu->reg_driver_date, 'd', 63);
  std::memset(gpu->reg_opengl_driver_name, 'g', 63);
  other_gpu_driver_text(gpu);
  EXPECT_EQ(std::strlen(gpu->driver_text), 127u);
  // The text starts with the name for vendor 0x5333.
  EXPECT_EQ(std::string(gpu->driver_text, 12), "S3 Graphics ");
}

TEST(BoardNameFixups, MatchingBoardsAreRenamedWhateverTheDriverSaid) {
  struct Case {
    uint64_t vendor, device, subsys_vendor, subsys_device;
    const char* name;
  };
  // The last case differs from the first only in its subsystem vendor, and it keeps the driver's
  // name.
  const Case cases[] = {
      {0x10DE, 0x11C0, ZENTRI_PCI_VENDOR_ID, 0x2880, "Zentri GTX 660 Varnok"},
      {0x10DE, 0x1199, 0x1458, 0xD001, "GIGABYTE BRIX GTX 760"},
      {0x1002, 0x68F9, 0x1787, 0x2126, "AMD Radeon HD 6350"},
      {0x10DE, 0x11C0, 0x1458, 0x2880, "driver name"},
  };
  GpuList gpus;
  for (const Case& c : cases) {
    GpuData* gpu = gpus.append();
    gpu->vendor_id = c.vendor;
    gpu->device_id = c.device;
    gpu->subsys_vendor_id = c.subsys_vendor;
    gpu->subsys_device_id = c.subsys_device;
    copy_text(gpu->fullname, "driver name");
  }
  apply_board_name_fixups(&gpus);
  for (uint64_t i = 0; i < gpus.size(); ++i) EXPECT_STREQ(gpus.at(i)->fullname, cases[i].name);
}
