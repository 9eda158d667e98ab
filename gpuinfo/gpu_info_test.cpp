/*
 * Tests the GpuInfo record helpers: the unread values the constructor sets, freeGpuList emptying a
 * list, the stable bus-number sort and the cutting done by copyText. Each test allocates its
 * records with new, hands them to a PtrList and frees them with freeGpuList, the same ownership
 * the library uses.
 */
#include "gpu_info.h"

#include <gtest/gtest.h>

#include <vector>

#include "ptr_list.h"

namespace {

TEST(GpuInfo, StartsUnread) {
    PtrList list;
    GpuInfo* gpu = new GpuInfo();
    list.append(gpu);
    EXPECT_EQ(gpu->busId, -1);
    EXPECT_EQ(gpu->adlAdapterIndex, -1);
    EXPECT_EQ(gpu->backendKind, 0);
    EXPECT_FLOAT_EQ(gpu->gpuTemperature.current, 0.0f);
    EXPECT_FLOAT_EQ(gpu->boardTemperature.minimum, 1000.0f);
    EXPECT_FLOAT_EQ(gpu->memoryTemperature.maximum, -1000.0f);
    EXPECT_FLOAT_EQ(gpu->fanPercent, -1.0f);
    EXPECT_FLOAT_EQ(gpu->fanRPM, -1.0f);
    EXPECT_FLOAT_EQ(gpu->gpuUsage, -1.0f);
    EXPECT_FLOAT_EQ(gpu->frameBufferUsage, -1.0f);
    // Slot 4 must be empty, because only the first four policy slots carry names.
    const char* names[] = {"power", "temperature", "voltage", "overvoltage", ""};
    for (int k = 0; k < 5; ++k)
        EXPECT_STREQ(gpu->limitingPolicyName[k], names[k]);
    EXPECT_STREQ(gpu->limitingPolicyName[15], "");
    freeGpuList(list);
    EXPECT_EQ(list.getCount(), 0u);
}

// Builds a list of records with the given bus numbers; returns them in order.
std::vector<GpuInfo*> makeList(PtrList& list, std::initializer_list<int> buses) {
    std::vector<GpuInfo*> records;
    for (int bus : buses) {
        GpuInfo* gpu = new GpuInfo();
        gpu->busId = bus;
        list.append(gpu);
        records.push_back(gpu);
    }
    return records;
}

// Reads the list back in node order so a test can compare record identities, not bus numbers,
// after sorting.
std::vector<GpuInfo*> listed(const PtrList& list) {
    std::vector<GpuInfo*> out;
    for (PtrListNode* node = list.head; node; node = node->next)
        out.push_back(static_cast<GpuInfo*>(node->data));
    return out;
}

TEST(BusSort, EmptyListFailsAndSingleStays) {
    PtrList list;
    EXPECT_FALSE(sortGpuListByBusId(list));
    auto one = makeList(list, {5});
    EXPECT_TRUE(sortGpuListByBusId(list));
    EXPECT_EQ(listed(list), one);
    freeGpuList(list);
}

TEST(BusSort, AscendingWithUnknownBusFirst) {
    PtrList list;
    // -1 sorts first only because it is the smallest bus number; the sort has no special case for
    // unknown buses.
    auto r = makeList(list, {-1, 3, 1});
    ASSERT_TRUE(sortGpuListByBusId(list));
    EXPECT_EQ(listed(list), (std::vector<GpuInfo*>{r[0], r[2], r[1]}));
    freeGpuList(list);
}

TEST(BusSort, EqualBusNumbersKeepDetectionOrderAndAppearOnce) {
    PtrList list;
    auto r = makeList(list, {4, -1, 2, -1, 4, 2});
    ASSERT_TRUE(sortGpuListByBusId(list));
    // Expected order: the two -1 records (1, 3), the two bus-2 records (2, 5), then the two bus-4
    // records (0, 4), each pair in detection order.
    EXPECT_EQ(listed(list), (std::vector<GpuInfo*>{r[1], r[3], r[2], r[5], r[0], r[4]}));
    EXPECT_EQ(list.getCount(), 6u);
    freeGpuList(list);  // each record deleted once (a double delete would crash here)
}

TEST(CopyText, CutsAndTerminates) {
    char buffer[4];
    copyText(buffer, sizeof buffer, "abcdef");
    EXPECT_STREQ(buffer, "abc");
    // A null source empties the buffer rather than leaving "abc" in it.
    copyText(buffer, sizeof buffer, nullptr);
    EXPECT_STREQ(buffer, "");
}

}  // namespace
