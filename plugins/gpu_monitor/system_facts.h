// The machine facts the GPU monitor reports: processor, memory and
// operating system.
#pragma once

#include <cstdint>

struct SystemFacts {
  char cpu_name[128];
  char os_description[128];
  uint64_t cpu_mhz;
  uint64_t total_memory_kb;
  uint64_t installed_memory_mb;
};

void clear_system_facts(SystemFacts* facts);

// Processor name and clock from the registry (NT systems only); an unread
// name is the empty text.
void query_cpu_info(SystemFacts* facts);

// Total physical memory in KB and, where the system offers it, the
// installed memory in MB.
void query_memory_info(SystemFacts* facts);

// The operating-system text; false (text empty) for a system it cannot name.
// NOTE: the version numbers come from one source, RtlGetVersion where the
// system has it, as in the GPU-information library: GetVersionEx reports
// Windows 8 to programs without a manifest on every later Windows.
bool query_os_description(SystemFacts* facts, bool is_64bit_app);
