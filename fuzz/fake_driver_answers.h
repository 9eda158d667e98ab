// Driver answers taken from the fuzz input: every output argument of a
// driver call is filled with input bytes (records keep their version word,
// as a driver that answers fills the record of the version it was given),
// and every call's status is taken from the input too.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

class DriverAnswers {
 public:
  void start(FuzzedDataProvider* input) { m_input = input; }
  bool has_more() const { return m_input && m_input->remaining_bytes() > 0; }

  // Mostly success, so that the readers get past their first calls; once
  // the input is used up every call fails, so that no loop of the readers
  // runs on answers the input did not give.
  bool succeeds() { return has_more() && m_input->ConsumeIntegral<uint8_t>() < 224; }
  template <class T>
  T value() {
    return m_input->ConsumeIntegral<T>();
  }

  // `size` bytes over `at`: at most kMaxTaken from the input, so that one
  // large table does not use up the answers of every later call, and zeros
  // after them.
  void bytes(void* at, size_t size) {
    const size_t taken = m_input->ConsumeData(at, size < kMaxTaken ? size : kMaxTaken);
    memset(static_cast<uint8_t*>(at) + taken, 0, size - taken);
  }

  // A record the driver fills: everything after its first word.
  template <class Record>
  void record(Record* out) {
    static_assert(std::is_trivially_copyable<Record>::value, "driver records are plain data");
    if (sizeof(Record) > 4) bytes(reinterpret_cast<uint8_t*>(out) + 4, sizeof(Record) - 4);
  }

 private:
  static constexpr size_t kMaxTaken = 4096;
  FuzzedDataProvider* m_input = nullptr;
};
