// An AMD Display Library whose every answer comes from the fuzz input, for
// the library's and the plug-in's AMD back ends.
#include "fake_adl_library.h"

#include <cstring>

DriverAnswers g_library;

namespace {


int status() { return g_library.succeeds() ? adl::kOk : -1; }

// What the library writes through each kind of argument.
template <class T>
void answer(T) {}
void answer(void*) {}  // a record of a kind the caller names: not asked for
void answer(int* value) {
  if (value) *value = g_library.value<int>();
}
template <class Record>
typename std::enable_if<std::is_class<Record>::value>::type answer(Record* record) {
  if (record) g_library.record(record);
}

template <class Fn>
struct FakeEntry;
template <class... Args>
struct FakeEntry<int (*)(Args...)> {
  static int call(Args... args) {
    (answer(args), ...);
    return status();
  }
};

// The adapter table: as many records as the caller's buffer holds, every
// byte from the input.
int adapter_info(adl::AdapterInfo* records, int bytes) {
  if (!records || bytes <= 0) return status();
  g_library.bytes(records, size_t(bytes));
  // Mostly AMD adapters that are there, so that the readers go on to them;
  // every other field stays as the input gave it.
  if (g_library.succeeds()) {
    for (size_t k = 0; k < size_t(bytes) / sizeof(adl::AdapterInfo); ++k) {
      records[k].vendorId = adl::kVendorAmd;
      records[k].present = records[k].exists = 1;
    }
  }
  return status();
}

template <class Fn>
FARPROC entry() {
  return reinterpret_cast<FARPROC>(&FakeEntry<Fn>::call);
}

int g_module;
HMODULE load_library(const char*) { return g_library.succeeds() ? reinterpret_cast<HMODULE>(&g_module) : nullptr; }
FARPROC get_proc_address(HMODULE, const char* name) {
  // A library may lack any export.
  if (!g_library.succeeds()) return nullptr;
  if (strcmp(name, "ADL_Adapter_AdapterInfo_Get") == 0) return reinterpret_cast<FARPROC>(&adapter_info);
#define ADL_ENTRY(export_name, type, required) \
  if (strcmp(name, #export_name) == 0) return entry<adl::type>();
#include "adl/adl_entry_points.inc"
#undef ADL_ENTRY
  return nullptr;
}
BOOL free_library(HMODULE) { return TRUE; }

}  // namespace

const adl::ModuleCalls& fakeAdlLibrary() {
  static const adl::ModuleCalls calls = {load_library, get_proc_address, free_library};
  return calls;
}

// The fuzz build loads no real library.
const adl::ModuleCalls adl::kWin32ModuleCalls = fakeAdlLibrary();
