/*
 * Reads a JSON scenario, from the file an environment variable names or from text handed over, and
 * evaluates its value nodes on demand. refresh and refreshIfDue decide when the file is read
 * again, by comparing its path, write time and size with the last read. parse installs a new root
 * only when the text is a JSON object, so a bad read leaves the earlier scenario in force. number
 * and integer turn a node into a value, advancing sequences and stepping timelines as they go.
 * Every public entry takes the recursive mutex, so callers may nest them while already holding
 * mutex().
 */
#include "sim_scenario.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace simcommon {

namespace {

using json = nlohmann::json;

// One shared null node lets child return a reference for missing keys, and callers can chain child
// calls without checking each step.
const json& nullNode() {
  static const json null;
  return null;
}

bool parseNumberText(const std::string& text, double* out) {
  if (text.empty()) return false;
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtoull with base 16 accepts the 0x prefix itself. Decimal text goes through strtod, so
  // "-3.5" is read as well.
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  double value = hex ? static_cast<double>(std::strtoull(begin, &end, 16)) : std::strtod(begin, &end);
  // The whole string must be consumed: "12abc" stops at 'a' and is rejected rather than read as
  // 12.
  if (end == begin || *end != '\0') return false;
  *out = value;
  return true;
}

}  // namespace

Scenario::Scenario(const char* envVar) : envVar_(envVar ? envVar : "") {}

bool Scenario::parse(const std::string& text) {
  // The non-throwing parse marks bad text as discarded, so malformed input returns false instead
  // of raising an exception.
  json parsed = json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    error_ = "scenario is not a JSON object";
    return false;
  }
  root_ = std::move(parsed);
  // Sequence positions are keyed by node address, and those addresses die with the old root.
  // Clearing here restarts every sequence on each load.
  sequencePos_.clear();
  loadedAt_ = std::chrono::steady_clock::now();
  loaded_ = true;
  error_.clear();
  return true;
}

bool Scenario::refresh() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  everLooked_ = true;
  lastLook_ = std::chrono::steady_clock::now();
  // A scenario loaded as text is never replaced by the file until clear.
  if (fromText_) return loaded_;

  const char* path = envVar_.empty() ? nullptr : std::getenv(envVar_.c_str());
  if (!path || !*path) {
    root_ = json();
    loaded_ = false;
    error_ = "no scenario: " + envVar_ + " is not set";
    return false;
  }
  std::error_code ec;
  auto stamp = std::filesystem::last_write_time(path, ec);
  // The size is read only when the time stamp was read. Any error, such as a missing file, drops
  // the scenario.
  uintmax_t size = ec ? 0 : std::filesystem::file_size(path, ec);
  if (ec) {
    root_ = json();
    loaded_ = false;
    error_ = std::string("cannot read scenario ") + path;
    return false;
  }
  int64_t stampCount = static_cast<int64_t>(stamp.time_since_epoch().count());
  // The file is read again only when its path, stamp or size differs. Comparing the size catches a
  // rewrite that lands within one clock tick.
  if (loaded_ && filePath_ == path && fileStamp_ == stampCount && fileSize_ == size) return true;

  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // The stamp is recorded even when parsing then fails, so the same broken file is not parsed
  // again on every poll. It is read again only once it changes.
  filePath_ = path;
  fileStamp_ = stampCount;
  fileSize_ = size;
  if (!parse(text.str())) {
    // NOTE: a half-written file keeps the last good scenario in force, so a
    // test rewriting the file never leaves the driver without answers.
    return loaded_;
  }
  return true;
}

bool Scenario::refreshIfDue(uint32_t intervalMs) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // The first call always reads. After that, text mode never reads again, and file mode reads at
  // most once per intervalMs; between reads the last loaded state is returned.
  if (everLooked_ && (fromText_ || std::chrono::steady_clock::now() - lastLook_ < std::chrono::milliseconds(intervalMs)))
    return loaded_;
  return refresh();
}

bool Scenario::loadText(const std::string& text) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  fromText_ = true;
  everLooked_ = true;
  // Unlike a failed file read, bad text leaves no scenario at all. fromText_ stays set, so the
  // file is not consulted either.
  if (!parse(text)) {
    root_ = json();
    loaded_ = false;
    return false;
  }
  return true;
}

void Scenario::clear() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  root_ = json();
  loaded_ = false;
  fromText_ = false;
  everLooked_ = false;
  filePath_.clear();
  // A stamp of -1 together with loaded_ false makes the next refresh read the file whatever its
  // size.
  fileStamp_ = -1;
  sequencePos_.clear();
}

uint64_t Scenario::elapsedMs() const {
  auto span = std::chrono::steady_clock::now() - loadedAt_;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(span).count());
}

double Scenario::scalar(const json& node, double fallback) const {
  // Booleans read as 1 or 0, and strings go through parseNumberText. Arrays, objects and null fall
  // back.
  if (node.is_number()) return node.get<double>();
  if (node.is_boolean()) return node.get<bool>() ? 1.0 : 0.0;
  double value = fallback;
  if (node.is_string() && parseNumberText(node.get<std::string>(), &value)) return value;
  return fallback;
}

double Scenario::number(const json& node, double fallback) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!node.is_object()) return scalar(node, fallback);

  const json& sequence = child(node, "sequence");
  if (sequence.is_array() && !sequence.empty()) {
    // The position is created at 0 on first read. For [40, 60, 95], successive reads give 40, 60,
    // 95, then 95 for ever, because pos stops at 3 and the index is clamped to 2.
    size_t& pos = sequencePos_[&node];
    size_t index = pos < sequence.size() ? pos : sequence.size() - 1;
    if (pos < sequence.size()) ++pos;
    return scalar(sequence[index], fallback);
  }
  const json& timeline = child(node, "timeline");
  if (timeline.is_array()) {
    uint64_t now = elapsedMs();
    double value = fallback;
    for (const json& point : timeline) {
      if (!point.is_array() || point.size() != 2) continue;
      // Each point whose time has come overwrites the value, so the last such point listed wins.
      // For [[0, 40], [1500, 95]], a read at 1000 ms gives 40 and one at 2000 ms gives 95. Before
      // the first point is due, the fallback is returned.
      if (scalar(point[0], 0.0) <= static_cast<double>(now)) value = scalar(point[1], fallback);
    }
    return value;
  }
  // An object with neither a non-empty sequence nor a timeline array, such as {"sequence": []},
  // yields the fallback.
  return fallback;
}

int64_t Scenario::integer(const json& node, int64_t fallback) {
  double value = number(node, static_cast<double>(fallback));
  // NOTE: values beyond 64 bits are a scenario error; clamp rather than
  // invoke undefined conversions.
  if (!(value > -9.2e18 && value < 1.8e19)) return fallback;
  // Values from about 9.2e18 up to 1.8e19 are taken as unsigned, so a 64-bit handle such as
  // 0xFFFFFFFF80001000 keeps its bit pattern.
  if (value >= 9.2e18) return static_cast<int64_t>(static_cast<uint64_t>(value));
  return static_cast<int64_t>(value);
}

double Scenario::number(const json& obj, const char* key, double fallback) {
  return number(child(obj, key), fallback);
}

int64_t Scenario::integer(const json& obj, const char* key, int64_t fallback) {
  return integer(child(obj, key), fallback);
}

std::string Scenario::text(const json& obj, const char* key, const std::string& fallback) const {
  const json& node = child(obj, key);
  return node.is_string() ? node.get<std::string>() : fallback;
}

int64_t Scenario::status(uint32_t id, const char* name, int64_t fallback) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const json& statuses = child(root_, "status");
  if (!statuses.is_object()) return fallback;
  for (auto it = statuses.begin(); it != statuses.end(); ++it) {
    uint32_t keyId = 0;
    // An id of 0 disables matching by id, and a null name disables matching by name. Keys such as
    // "other" that parse as neither never match by id.
    bool byName = name && it.key() == name;
    bool byId = id != 0 && parseId(it.key(), &keyId) && keyId == id;
    // The first matching key in the object's iteration order wins. Its value may itself be a
    // sequence or timeline, evaluated on each call.
    if (byName || byId) return integer(it.value(), fallback);
  }
  return fallback;
}

const json& Scenario::child(const json& obj, const char* key) {
  // Non-objects, including arrays, never have children, so a key lookup on a list yields null.
  if (!obj.is_object()) return nullNode();
  auto it = obj.find(key);
  return it == obj.end() ? nullNode() : *it;
}

bool parseId(const std::string& text, uint32_t* out) {
  double value = 0;
  // Decimal text passes through strtod and is truncated, so "12.5" gives 12. Values below 0 or
  // above 0xFFFFFFFF are refused, and "0x1FFFFFFFF" fails.
  if (!parseNumberText(text, &value) || value < 0 || value > 4294967295.0) return false;
  *out = static_cast<uint32_t>(value);
  return true;
}

bool parseId(const nlohmann::json& node, uint32_t* out) {
  // Only integral JSON numbers within 0 to 0xFFFFFFFF are accepted. Floating numbers are refused,
  // and strings go through the text overload.
  if (node.is_number_unsigned() || node.is_number_integer()) {
    int64_t value = node.get<int64_t>();
    if (value < 0 || value > 0xFFFFFFFFLL) return false;
    *out = static_cast<uint32_t>(value);
    return true;
  }
  return node.is_string() && parseId(node.get<std::string>(), out);
}

}  // namespace simcommon
