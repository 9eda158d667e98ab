// Scenario files of the simulated drivers.
//
// A simulated driver DLL answers from a JSON scenario named by an environment
// variable (or handed over as text by an in-process test). Any numeric leaf
// of a scenario may change over time:
//   42                                  a fixed value
//   "0x10DE"                            a number written in hex
//   {"sequence": [40, 60, 95]}          one element per read, the last repeats
//   {"timeline": [[0, 40], [1500, 95]]} a step function of the milliseconds
//                                       since the scenario was loaded
// so a test can heat a GPU past a threshold while a program polls it.
// The file is read again when its size or modification time changes.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace simcommon {

class Scenario {
 public:
  explicit Scenario(const char* envVar);

  // Loads the file named by the environment variable when it was never
  // loaded or has changed since. False when no scenario is in force.
  bool refresh();
  // As refresh, but looks at the file at most once per intervalMs.
  bool refreshIfDue(uint32_t intervalMs);
  // Replaces the scenario with a text; the file is then ignored until clear.
  bool loadText(const std::string& text);
  // Forgets the scenario (text and file): the next refresh reads the file.
  void clear();

  bool loaded() const { return loaded_; }
  const nlohmann::json& root() const { return root_; }
  const std::string& lastError() const { return error_; }
  // Guards the scenario and everything a driver derives from it.
  std::recursive_mutex& mutex() { return mutex_; }

  // Evaluates a value node (see above); fallback for a missing, null or
  // malformed node.
  double number(const nlohmann::json& node, double fallback);
  int64_t integer(const nlohmann::json& node, int64_t fallback);
  // The same for obj[key]; obj need not be an object.
  double number(const nlohmann::json& obj, const char* key, double fallback);
  int64_t integer(const nlohmann::json& obj, const char* key, int64_t fallback);
  std::string text(const nlohmann::json& obj, const char* key, const std::string& fallback) const;
  // The status a scenario sets for an operation: the member of the "status"
  // object whose key is the operation's name or its id ("0xE3640A56");
  // fallback when none is set.
  int64_t status(uint32_t id, const char* name, int64_t fallback);
  // obj[key] when obj is an object holding it, else a null node.
  static const nlohmann::json& child(const nlohmann::json& obj, const char* key);

  // Milliseconds since the scenario was loaded.
  uint64_t elapsedMs() const;

 private:
  bool parse(const std::string& text);
  double scalar(const nlohmann::json& node, double fallback) const;

  std::string envVar_;
  std::recursive_mutex mutex_;
  nlohmann::json root_;
  bool loaded_ = false;
  bool fromText_ = false;
  std::string error_;
  std::string filePath_;
  int64_t fileStamp_ = -1;
  uintmax_t fileSize_ = 0;
  std::chrono::steady_clock::time_point loadedAt_;
  std::chrono::steady_clock::time_point lastLook_;
  bool everLooked_ = false;
  // Read position of each sequence node, keyed by the node's address.
  std::map<const nlohmann::json*, size_t> sequencePos_;
};

// Parses "0x1A2B", "6699" or a JSON number into a 32-bit id.
bool parseId(const std::string& text, uint32_t* out);
bool parseId(const nlohmann::json& node, uint32_t* out);

}  // namespace simcommon
