/*
 * Tests for the CPU burner dialog. Each test creates the dialog modelessly from template 150 with
 * cpuBurnerDlgProc, so the test's own calls and waits serve its messages. It swaps entries of
 * g_cpu_burner_platform for fakes (processor count, memory query and, in some tests, allocation
 * and thread creation) and drives the dialog with WM_COMMAND clicks. It then checks the edit's
 * count, the status line, whether Start is enabled, the progress bar and the burner's log lines.
 * SetUp and TearDown share the globals in g_app with the code under test: the thread count, the
 * dialog handle and the test size that sets the room the memory cap keeps.
 */
#include "cpu_burner_dialog.h"

#include "app_state.h"
#include "cpu_burner.h"
#include "cpu_burner_dialog_ids.h"
#include "cpu_burner_platform.h"
#include "cpu_burner_test_support.h"
#include "program_folder.h"
#include "test_fit.h"
#include "test_support.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
// The processor count fakeLogicalProcessors reports. SetUp puts it back to 8, and a test changes
// it before open() to vary the count first offered.
int s_logical_processors = 8;

int fakeLogicalProcessors()
{
    return s_logical_processors;
}

// A 32-bit process with 2 GB free and 2 MB stacks: 51 workers fit beside a
// test of 512 x 512.
bool twoGigabytesFree(CpuBurnerMemory* memory)
{
    memory->available_address_space = 2048 * kMiB;
    memory->available_commit = 16384 * kMiB;
    memory->stack_reserve_bytes = 2 * kMiB;
    return true;
}

// A 32-bit process with address space for three workers beside a test of
// 512 x 512, from which each worker takes, while it exists, its stack and
// each 8 MB buffer it holds, as the real process does.
namespace burner_memory {

constexpr uint64_t kStack = 1 * kMiB;
std::atomic<int> s_live_workers{0};
std::atomic<int> s_buffers{0};

uint64_t roomForThreeWorkers()
{
    // The 256 MiB headroom, the test's need, three whole workers (24,000,000 bytes of buffers and
    // a 1 MiB stack each) and one spare stack. The spare is smaller than a worker's share, so the
    // cap divides out to exactly 3.
    return 256 * kMiB + testAddressSpaceNeed(512, 512) + 3 * (24000000 + kStack) + kStack;
}

bool query(CpuBurnerMemory* memory)
{
    // The address space shrinks by 1 MiB for each live worker and by 8,000,000 bytes for each
    // buffer held. With three workers holding three buffers each, 3 MiB + 72,000,000 bytes are
    // gone, and counting that holding back gives the cap of 3 again.
    memory->available_address_space =
        roomForThreeWorkers() - s_live_workers.load() * kStack - s_buffers.load() * uint64_t(kCpuBurnerBufferBytes);
    memory->available_commit = 16384 * kMiB;
    memory->stack_reserve_bytes = kStack;
    return true;
}

// Each block carries its size before it, so its release knows what it was.
constexpr size_t kSizeField = 16;

void* allocate(size_t bytes)
{
    // The size is written in front of the block so that release can tell a burner buffer from any
    // other block. A 16-byte field keeps the returned pointer as aligned as malloc's own, up to 16
    // bytes.
    auto* block = static_cast<unsigned char*>(malloc(bytes + kSizeField));
    if (!block)
        return nullptr;
    memcpy(block, &bytes, sizeof(bytes));
    // Only blocks of exactly the buffer size count, so other allocations made through the platform
    // do not shrink the modelled space.
    if (bytes == kCpuBurnerBufferBytes)
        s_buffers.fetch_add(1);
    return block + kSizeField;
}

void release(void* memory)
{
    // Returning on null keeps the platform's rule that releasing null is allowed, as free allows
    // it.
    if (!memory)
        return;
    // This steps back to the size written by allocate. It holds only for blocks that came from
    // allocate.
    unsigned char* block = static_cast<unsigned char*>(memory) - kSizeField;
    size_t bytes = 0;
    memcpy(&bytes, block, sizeof(bytes));
    if (bytes == kCpuBurnerBufferBytes)
        s_buffers.fetch_sub(1);
    free(block);
}

// What runWorker needs to call the real worker. It lives on the heap because the new thread may
// run only after createThread has returned.
struct Start {
    LPTHREAD_START_ROUTINE routine;
    void* argument;
};

DWORD WINAPI runWorker(void* param)
{
    // The Start is copied and freed before the routine runs, so a worker that never returns holds
    // no copy. The live count drops only after the routine returns, and the worker's stack counts
    // as taken until then.
    Start start = *static_cast<Start*>(param);
    delete static_cast<Start*>(param);
    const DWORD result = start.routine(start.argument);
    s_live_workers.fetch_sub(1);
    return result;
}

HANDLE createThread(LPTHREAD_START_ROUTINE routine, void* argument, DWORD flags, DWORD* id)
{
    // Only burner workers are counted; any other thread is created as is.
    if (routine != cpuBurnerWorkerThread)
        return CreateThread(nullptr, 0, routine, argument, flags, id);
    // The count rises before the thread exists, so a query made while the thread is starting
    // already sees its stack. A failed creation undoes the increase.
    s_live_workers.fetch_add(1);
    HANDLE thread = CreateThread(nullptr, 0, runWorker, new Start{routine, argument}, flags, id);
    if (!thread)
        s_live_workers.fetch_sub(1);
    return thread;
}

void install()
{
    // The fake processor count from SetUp stays; this replaces only the memory query, the
    // allocation pair and thread creation. It must run after SetUp, which sets queryMemory itself.
    g_cpu_burner_platform.queryMemory = query;
    g_cpu_burner_platform.allocate = allocate;
    g_cpu_burner_platform.release = release;
    g_cpu_burner_platform.createThread = createThread;
}

} // namespace burner_memory

// Counts how often a typed count was capped by memory. Each cap writes one such line.
int fitLines(const LogCapture& log)
{
    int count = 0;
    for (const std::string& line : log.lines())
        count += line.find("fit in the memory available") != std::string::npos;
    return count;
}

HANDLE noThreads(LPTHREAD_START_ROUTINE, void*, DWORD, DWORD*)
{
    // Fails as CreateThread does, with the last error set, as the platform's contract says.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

std::string controlText(HWND dialog, int id)
{
    char text[256] = {};
    GetDlgItemTextA(dialog, id, text, sizeof(text));
    return text;
}

bool enabled(HWND dialog, int id)
{
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

void command(HWND dialog, int id)
{
    // The click is sent rather than posted, so the dialog handles it before the test checks the
    // result. The control handle goes in lParam, as a real button click carries it.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

LRESULT barPosition(HWND dialog)
{
    return SendDlgItemMessageA(dialog, IDC_CPU_BURNER_PROGRESS, PBM_GETPOS, 0, 0);
}

class CpuBurnerDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The template's progress bar needs its window class registered before the dialog is
        // created.
        INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);
        if (!g_black_brush)
            g_black_brush = CreateSolidBrush(RGB(0, 0, 0));
        g_app.hinstance = GetModuleHandleA(nullptr);
        // A count of 0 makes the dialog offer one from the processor count, as the first test
        // checks.
        g_app.cpu_burner_dialog = nullptr;
        g_app.cpu_burner_thread_count = 0;
        s_logical_processors = 8;
        g_cpu_burner_platform.logicalProcessors = fakeLogicalProcessors;
        g_cpu_burner_platform.queryMemory = twoGigabytesFree;
        g_app.width = 512;
        g_app.height = 512;
    }

    void TearDown() override
    {
        // Stopping comes first, so no worker outlives the test however the test left the dialog.
        // Width and height go back to what they were before SetUp set 512 x 512.
        stopCpuBurner();
        closeDialog();
        g_app.cpu_burner_thread_count = 0;
        g_app.width = m_width;
        g_app.height = m_height;
    }

    // The dialog without its modal loop: the test's own loop serves it.
    HWND open()
    {
        // This is a modeless dialog with no owner, so no modal loop blocks the test.
        m_dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_CPU_BURNER), nullptr,
                                      cpuBurnerDlgProc, 0);
        EXPECT_NE(m_dialog, nullptr);
        return m_dialog;
    }

    void closeDialog()
    {
        if (!m_dialog)
            return;
        if (IsWindow(m_dialog)) {
            // WM_CLOSE goes through the dialog's own close handling, as the close box would.
            // DestroyWindow follows because that handling may leave the modeless window in
            // existence. IsWindow skips a window that is already gone.
            SendMessageA(m_dialog, WM_CLOSE, 0, 0);
            DestroyWindow(m_dialog);
        }
        m_dialog = nullptr;
    }

    // These are read when the fixture is constructed, before SetUp overwrites the size, so
    // TearDown can restore the size from before the test.
    const int m_width = g_app.width;   // the test size sets the room kept
    const int m_height = g_app.height;
    LogCapture m_log;
    CpuBurnerGuard m_burner;   // stops the burner before the log capture ends
    HWND m_dialog = nullptr;
};

TEST_F(CpuBurnerDialogTest, OpensStoppedWithItsCaptionAndOneThreadPerSpareProcessor)
{
    const struct {
        int logical;
        const char* offered;
    } cases[] = {{8, "7"}, {1, "1"}};
    for (const auto& c : cases) {
        g_app.cpu_burner_thread_count = 0;
        s_logical_processors = c.logical;
        HWND dialog = open();
        EXPECT_EQ(g_app.cpu_burner_dialog.load(), dialog);
        char caption[128] = {};
        GetWindowTextA(dialog, caption, sizeof(caption));
        EXPECT_STREQ(caption, "KOVA Torvane X - CPU burner 0.1.0");
        EXPECT_EQ(controlText(dialog, IDC_CPU_BURNER_THREAD_COUNT), c.offered);
        EXPECT_EQ(controlText(dialog, IDC_CPU_BURNER_STATUS), "Status: [ stopped ]");
        EXPECT_EQ(controlText(dialog, IDC_CPU_BURNER_THREADS_LABEL), "# threads");
        // While stopped, both Start and Stop are enabled.
        EXPECT_TRUE(enabled(dialog, IDC_CPU_BURNER_START));
        EXPECT_TRUE(enabled(dialog, IDC_CPU_BURNER_STOP));
        closeDialog();
        EXPECT_EQ(g_app.cpu_burner_dialog.load(), nullptr);
    }
}

TEST_F(CpuBurnerDialogTest, EveryStatusFitsItsLine)
{
    HWND dialog = open();
    HWND status = GetDlgItem(dialog, IDC_CPU_BURNER_STATUS);
    RECT line;
    GetClientRect(status, &line);
    HDC dc = GetDC(status);
    // A DC from GetDC starts with the system font, so the static's own font is selected before
    // measuring.
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(status, WM_GETFONT, 0, 0)));
    for (const char* text : {"Status: [ stopped ]", "Status: [ running ]", "Status: [ failed ]",
                             "Status: [ 71 of 72 ]"}) {
        SIZE size;
        ASSERT_TRUE(GetTextExtentPoint32A(dc, text, static_cast<int>(strlen(text)), &size));
        EXPECT_LE(size.cx, line.right) << text;
    }
    // The previous object is selected again before the DC is released.
    SelectObject(dc, previous);
    ReleaseDC(status, dc);
}

TEST_F(CpuBurnerDialogTest, ReadsTheCountAsOneWhenNotAPositiveNumberAndCapsItByMemory)
{
    const struct {
        const char* typed;
        int count;
        const char* shown;
    } cases[] = {
        {"", 1, ""},          {"0", 1, "0"},       {"-3", 1, "-3"},        {"abc", 1, "abc"},
        {"5", 5, "5"},        {"51", 51, "51"},    {"63", 51, "51"},
        {"1000", 51, "51"},   {"99999999", 51, "51"},
    };
    HWND dialog = open();
    for (const auto& c : cases) {
        SetDlgItemTextA(dialog, IDC_CPU_BURNER_THREAD_COUNT, c.typed);
        readCpuBurnerThreadCount(dialog);
        EXPECT_EQ(g_app.cpu_burner_thread_count, c.count) << '"' << c.typed << '"';
        EXPECT_EQ(controlText(dialog, IDC_CPU_BURNER_THREAD_COUNT), c.shown) << '"' << c.typed << '"';
    }
    EXPECT_TRUE(m_log.contains("CPU burner - 63 threads asked, 51 fit in the memory available"));
    EXPECT_TRUE(m_log.contains("CPU burner - 1000 threads asked, 51 fit in the memory available"));
    EXPECT_TRUE(m_log.contains("CPU burner - 99999999 threads asked, 51 fit in the memory available"));
    // A larger test keeps more room.
    g_app.width = 4096;
    g_app.height = 4096;
    SetDlgItemTextA(dialog, IDC_CPU_BURNER_THREAD_COUNT, "63");
    readCpuBurnerThreadCount(dialog);
    EXPECT_EQ(g_app.cpu_burner_thread_count, 30);
}

TEST_F(CpuBurnerDialogTest, StartRunsTheWorkersAndMovesTheBarStopEndsThem)
{
    HWND dialog = open();
    SetDlgItemTextA(dialog, IDC_CPU_BURNER_THREAD_COUNT, "2");
    // The count is read from the edit when Start is pressed, so g_app.cpu_burner_thread_count
    // becomes 2.
    command(dialog, IDC_CPU_BURNER_START);
    EXPECT_EQ(g_app.cpu_burner_thread_count, 2);
    EXPECT_NE(g_app.cpu_burner_thread, nullptr);
    EXPECT_EQ(controlText(dialog, IDC_CPU_BURNER_STATUS), "Status: [ running ]");
    // While the burner runs, Start is disabled; Stop stays enabled.
    EXPECT_FALSE(enabled(dialog, IDC_CPU_BURNER_START));
    ASSERT_TRUE(waitUntil([] { return cpuBurnerWorkersBurning() == 2; }));
    EXPECT_TRUE(waitUntil([dialog] { return barPosition(dialog) > 0; }));

    // Together with expectOneCleanRun below, this checks that the second press did not begin
    // another run.
    command(dialog, IDC_CPU_BURNER_START);   // a second press starts nothing
    command(dialog, IDC_CPU_BURNER_STOP);
    EXPECT_EQ(cpuBurnerPhase(), CpuBurnerPhase_Stopped);
    EXPECT_EQ(g_app.cpu_burner_thread, nullptr);
    EXPECT_EQ(controlText(dialog, IDC_CPU_BURNER_STATUS), "Status: [ stopped ]");
    EXPECT_TRUE(enabled(dialog, IDC_CPU_BURNER_START));
    // Every message the burner's threads posted is handled before the check.
    waitUntil([] { return false; }, 300);
    // After the stop, the bar is back at 0 and stays there once the late messages are handled.
    EXPECT_EQ(barPosition(dialog), 0);
    EXPECT_EQ(controlText(dialog, IDC_CPU_BURNER_STATUS), "Status: [ stopped ]");
    expectOneCleanRun(burnerLines(m_log.lines()), 2);
}

TEST_F(CpuBurnerDialogTest, ClosingLeavesTheBurnerRunningAndReopeningShowsIt)
{
    HWND dialog = open();
    SetDlgItemTextA(dialog, IDC_CPU_BURNER_THREAD_COUNT, "1");
    command(dialog, IDC_CPU_BURNER_START);
    ASSERT_TRUE(waitUntil([] { return cpuBurnerWorkersBurning() == 1; }));
    // The edit changes while 1 worker runs. Closing stores 3 without changing the run.
    SetDlgItemTextA(dialog, IDC_CPU_BURNER_THREAD_COUNT, "3");
    closeDialog();
    EXPECT_EQ(g_app.cpu_burner_dialog.load(), nullptr);
    EXPECT_EQ(g_app.cpu_burner_thread_count, 3);   // kept for the next opening
    Sleep(200);
    EXPECT_EQ(cpuBurnerWorkersBurning(), 1);
    EXPECT_EQ(cpuBurnerPhase(), CpuBurnerPhase_Running);

    dialog = open();
    // Reopening shows the running status and the stored count, not the one that runs.
    EXPECT_EQ(controlText(dialog, IDC_CPU_BURNER_STATUS), "Status: [ running ]");
    EXPECT_EQ(controlText(dialog, IDC_CPU_BURNER_THREAD_COUNT), "3");
    EXPECT_FALSE(enabled(dialog, IDC_CPU_BURNER_START));
    EXPECT_TRUE(waitUntil([dialog] { return barPosition(dialog) > 0; }));
    command(dialog, IDC_CPU_BURNER_STOP);
    EXPECT_EQ(cpuBurnerWorkersBurning(), 0);
    expectOneCleanRun(burnerLines(m_log.lines()), 1);
}

// The memory the running workers hold is theirs: closing and reopening the
// dialog keeps the count that runs, without a "fit" line; a larger count is
// capped to what fits beside them, and a start after a stop caps as before.
TEST_F(CpuBurnerDialogTest, ClosingKeepsTheCountThatRunsInTheMemoryItsWorkersHold)
{
    burner_memory::install();
    HWND dialog = open();
    SetDlgItemTextA(dialog, IDC_CPU_BURNER_THREAD_COUNT, "5");
    command(dialog, IDC_CPU_BURNER_START);
    // Under the burner_memory fake, 5 is cut to 3, the three workers that fit.
    ASSERT_EQ(g_app.cpu_burner_thread_count, 3);
    ASSERT_TRUE(m_log.contains("CPU burner - 5 threads asked, 3 fit in the memory available"));
    ASSERT_TRUE(waitUntil([] { return cpuBurnerWorkersBurning() == 3; }));
    // Each of the three workers holds kCpuBurnerBufferCount buffers, so 9 buffers in all.
    EXPECT_EQ(burner_memory::s_buffers.load(), 3 * kCpuBurnerBufferCount);

    closeDialog();
    EXPECT_EQ(g_app.cpu_burner_thread_count, 3);
    dialog = open();
    // Reopening while 3 workers run adds no fit line: their stacks and buffers are counted back,
    // so 3 is not cut against itself.
    EXPECT_EQ(controlText(dialog, IDC_CPU_BURNER_THREAD_COUNT), "3");
    EXPECT_EQ(controlText(dialog, IDC_CPU_BURNER_STATUS), "Status: [ running ]");
    closeDialog();
    EXPECT_EQ(g_app.cpu_burner_thread_count, 3);
    EXPECT_EQ(fitLines(m_log), 1);

    dialog = open();
    SetDlgItemTextA(dialog, IDC_CPU_BURNER_THREAD_COUNT, "5");
    // A typed 5 is cut to what fits beside the running workers, which is 3 again, and logged a
    // second time.
    closeDialog();
    EXPECT_EQ(g_app.cpu_burner_thread_count, 3);
    EXPECT_EQ(fitLines(m_log), 2);

    dialog = open();
    // After a stop nothing is held, so the new start is capped from the bare memory and logs a
    // third line.
    command(dialog, IDC_CPU_BURNER_STOP);
    SetDlgItemTextA(dialog, IDC_CPU_BURNER_THREAD_COUNT, "5");
    command(dialog, IDC_CPU_BURNER_START);
    EXPECT_EQ(g_app.cpu_burner_thread_count, 3);
    EXPECT_EQ(fitLines(m_log), 3);
    EXPECT_TRUE(waitUntil([] { return cpuBurnerWorkersBurning() == 3; }));
}

// Esc goes through the dialog manager as a running modal loop hands it over;
// the dialog stays, and only its close box ends it, the burner running on.
TEST_F(CpuBurnerDialogTest, EscLeavesTheDialogOpenOnlyTheCloseBoxClosesIt)
{
    HWND dialog = open();
    ShowWindow(dialog, SW_SHOW);
    SetDlgItemTextA(dialog, IDC_CPU_BURNER_THREAD_COUNT, "1");
    command(dialog, IDC_CPU_BURNER_START);
    ASSERT_TRUE(waitUntil([] { return cpuBurnerWorkersBurning() == 1; }));

    HWND edit = GetDlgItem(dialog, IDC_CPU_BURNER_THREAD_COUNT);
    SetFocus(edit);
    // lParam holds a repeat count of 1 and scan code 1, the Esc key's.
    MSG esc = {edit, WM_KEYDOWN, VK_ESCAPE, 0x00010001, 0, {0, 0}};
    // The dialog manager takes the key, so IsDialogMessageA returns true, yet the dialog stays
    // visible and registered.
    EXPECT_TRUE(IsDialogMessageA(dialog, &esc));
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(g_app.cpu_burner_dialog.load(), dialog);

    // The close box hides the dialog and clears g_app.cpu_burner_dialog; TearDown destroys the
    // window afterwards.
    SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_EQ(g_app.cpu_burner_dialog.load(), nullptr);
    EXPECT_EQ(cpuBurnerPhase(), CpuBurnerPhase_Running);
}

TEST_F(CpuBurnerDialogTest, FailuresShowInTheStatus)
{
    HWND dialog = open();
    // When no thread can be created, Start leaves the burner stopped and Start enabled again.
    g_cpu_burner_platform.createThread = noThreads;
    command(dialog, IDC_CPU_BURNER_START);
    EXPECT_EQ(controlText(dialog, IDC_CPU_BURNER_STATUS), "Status: [ stopped ]");
    EXPECT_TRUE(enabled(dialog, IDC_CPU_BURNER_START));
    EXPECT_EQ(cpuBurnerPhase(), CpuBurnerPhase_Stopped);

    // Workers without their memory end on their own; the status says so.
    g_cpu_burner_platform.createThread = kWin32CpuBurnerPlatform.createThread;
    // A captureless lambda converts to the function pointer. Only the workers' buffers fail, so
    // their threads start and then end on their own.
    g_cpu_burner_platform.allocate = [](size_t bytes) -> void* {
        return bytes == kCpuBurnerBufferBytes ? nullptr : malloc(bytes);
    };
    SetDlgItemTextA(dialog, IDC_CPU_BURNER_THREAD_COUNT, "2");
    command(dialog, IDC_CPU_BURNER_START);
    EXPECT_TRUE(waitUntil([dialog] { return controlText(dialog, IDC_CPU_BURNER_STATUS) == "Status: [ failed ]"; }));
    // The phase is still running after the failure, so Start stays disabled until Stop is pressed.
    EXPECT_FALSE(enabled(dialog, IDC_CPU_BURNER_START));
    command(dialog, IDC_CPU_BURNER_STOP);
    EXPECT_EQ(controlText(dialog, IDC_CPU_BURNER_STATUS), "Status: [ stopped ]");
    EXPECT_TRUE(enabled(dialog, IDC_CPU_BURNER_START));
}

} // namespace
