// The CPU burner's numbers and texts as pure functions: the worker count
// read from the dialog, its memory cap, the first count offered and the
// status line.
#pragma once

#include <cstddef>
#include <cstdint>

// Each worker holds three buffers of this size.
constexpr size_t kCpuBurnerBufferBytes = 8000000;
constexpr int kCpuBurnerBufferCount = 3;
// Left to the rest of the program (render thread, scenes, driver libraries)
// when the worker count is capped by memory.
constexpr uint64_t kCpuBurnerMemoryHeadroomBytes = 256ull * 1024 * 1024;
// Assumed for both when the memory cannot be queried: a 32-bit process's
// address space.
constexpr uint64_t kCpuBurnerFallbackMemoryBytes = 2ull * 1024 * 1024 * 1024;

// The count typed in the dialog, converted like a decimal integer (leading
// blanks, a sign, digits up to the first other character; too large reads
// as the largest int); 1 when that is 0 or less, or when there is no number.
int parseCpuBurnerThreadCount(const char* text);

struct CpuBurnerMemory {
    uint64_t available_address_space;   // what the process can still reserve
    uint64_t available_commit;          // what the system can still commit
    uint64_t stack_reserve_bytes;       // address space a thread's default stack takes
};

// How many workers fit, each with its buffers and a thread stack, at least 1:
// in the address space less the headroom and `test_reserve_bytes` (what a
// GPU test at the chosen size needs, the GL driver's share included), and
// in the commit less the headroom.
// NOTE: a 32-bit process runs out of address space (about 2 GB) long before
// the system runs out of commit, and the GL driver takes its memory from
// that same space: without the reserve, a test started beside the burner
// dies inside the driver. A 64-bit process runs out of commit first, so its
// cap is the commit's.
int cpuBurnerThreadCap(const CpuBurnerMemory& memory, uint64_t test_reserve_bytes);

// What the running burner holds of the memory the cap is taken from.
struct CpuBurnerHolding {
    int running;              // workers the running burner was started with; 0 when stopped
    int live_workers;         // its worker threads that exist, each with a stack
    uint64_t buffer_bytes;    // the buffers its workers hold
};

// The largest count the dialog keeps: the cap above, with the memory the
// running burner's own workers hold counted as available, and never below
// the count that runs.
// NOTE: the memory query sees the running workers' buffers and stacks as
// taken, so without them the count that runs would be capped against
// itself. The floor keeps it when memory went elsewhere since the start: a
// test started beside the burner (from the main dialog while this one is
// open) holds the room the cap keeps for it a second time.
int cpuBurnerCountCap(const CpuBurnerMemory& memory, uint64_t test_reserve_bytes, const CpuBurnerHolding& holding);

// The count first offered: one less than the logical processors, at least 1.
int firstCpuBurnerThreadCount(int logical_processors);

enum CpuBurnerPhase {
    CpuBurnerPhase_Stopped,    // no controller thread
    CpuBurnerPhase_Starting,   // the controller is being created
    CpuBurnerPhase_Running,    // the controller exists (it may have ended on a failure)
    CpuBurnerPhase_Stopping,   // waiting for the controller to end
};

// What the status line is made from.
struct CpuBurnerSnapshot {
    CpuBurnerPhase phase;
    int asked;              // workers of this run
    int failed;             // workers without their thread or memory
    bool controller_done;   // the controller has ended
};

constexpr size_t kCpuBurnerStatusSize = 32;

// "Status: [ stopped ]" when stopped, else "Status: [ running ]";
// "Status: [ failed ]" when nothing burns any more and "Status: [ %d of %d ]"
// (workers burning, workers asked) when some failed.
void formatCpuBurnerStatus(const CpuBurnerSnapshot& snapshot, char* out, size_t size);

constexpr const char* kCpuBurnerStatusFailed = "Status: [ failed ]";
