// The simulator's shared state and its test controls: scripts, journal, clock.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "brelkccd_sim.h"
#include "sdk_operations.h"
#include "state.h"

namespace brelksim {

// The handle is the camera object's own address, so a pointer that is not one of the cameras gives
// null.
BrelkCcdCamera* Sim::camera(const BrelkCcdHandle* handle) {
  for (BrelkCcdCamera& c : cameras)
    if (&c == handle) return &c;
  return nullptr;
}

// The first camera whose model ID matches exactly, or null; the callers in this file make sure the
// ID is not null first.
BrelkCcdCamera* Sim::camera(const char* id) {
  for (BrelkCcdCamera& c : cameras)
    if (std::strcmp(c.model().id, id) == 0) return &c;
  return nullptr;
}

// A script for this exact control wins over one for every control. A callsLeft of 0 means the
// script never runs out. A counted script is erased when it reaches 0: with 2 calls left, the
// first call leaves 1, and the second returns its result and erases it, so the third falls back to
// the every-control script or to nullopt.
std::optional<double> Sim::answerScripted(const char* operation, int32_t control) {
  auto it = scripts.find({operation, control});
  if (it == scripts.end()) it = scripts.find({operation, BRELKSIM_ANY_CONTROL});
  if (it == scripts.end()) return std::nullopt;
  const double result = it->second.result;
  if (it->second.callsLeft != 0 && --it->second.callsLeft == 0) scripts.erase(it);
  return result;
}

// The pointer is into the map and holds only until that operation's outputs are replaced or
// removed.
const ScriptedOutputs* Sim::scriptedOutputs(const char* operation) const {
  auto it = outputs.find(operation);
  return it == outputs.end() ? nullptr : &it->second;
}

// One shared instance, built on first use.
Sim& sim() {
  static Sim instance;
  return instance;
}

// When the journal is off, nothing is formatted. A line is cut to 511 characters. Beyond
// BRELKSIM_JOURNAL_LIMIT lines, the oldest is dropped.
void record(const char* format, ...) {
  if (!sim().journalOn) return;
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  sim().journal.emplace_back(line);
  if (sim().journal.size() > BRELKSIM_JOURNAL_LIMIT) sim().journal.pop_front();
}

// NaN and values outside -2^31..2^32-1 give BRELKCCD_ERROR. Fractions are truncated toward zero,
// and negatives wrap through int32: 2.9 gives 2, while -1.5 gives -1, that is 0xFFFFFFFF.
uint32_t asResult(double value) {
  if (!(value >= -2147483648.0 && value <= 4294967295.0)) return BRELKCCD_ERROR;
  return value < 0 ? static_cast<uint32_t>(static_cast<int32_t>(value)) : static_cast<uint32_t>(value);
}

}  // namespace brelksim

using brelksim::sim;

namespace {

// Replaces any script already held for the same operation and control; calls 0 means unlimited.
int setScript(const char* operation, int32_t control, double result, uint32_t calls) {
  std::lock_guard<std::mutex> g(sim().lock);
  if (!operation || !brelksim::knownOperation(operation)) return -1;
  sim().scripts[{operation, control}] = brelksim::Script{result, calls};
  return 0;
}

}  // namespace

extern "C" {

// Recording is switched back on as well.
void BrelkSimReset(void) {
  std::lock_guard<std::mutex> g(sim().lock);
  sim().journal.clear();
  sim().journalOn = true;
  sim().scripts.clear();
  sim().outputs.clear();
  for (BrelkCcdCamera& c : sim().cameras) c.reset();
  sim().clock.reset();
}

int BrelkSimScript(const char* operation, int32_t control, double result) {
  return setScript(operation, control, result, 0);
}

// A count of 0 is refused here, because setScript would read it as unlimited.
int BrelkSimScriptNext(const char* operation, int32_t control, double result, uint32_t count) {
  return count == 0 ? -1 : setScript(operation, control, result, count);
}

int BrelkSimUnscript(const char* operation, int32_t control) {
  std::lock_guard<std::mutex> g(sim().lock);
  if (!operation || !brelksim::knownOperation(operation)) return -1;
  sim().scripts.erase({operation, control});
  return 0;
}

// Starting the scan at INT32_MIN reaches every control of the operation, the every-control entry
// among them. Unlike BrelkSimUnscript, this also drops the operation's scripted outputs.
int BrelkSimUnscriptAll(const char* operation) {
  std::lock_guard<std::mutex> g(sim().lock);
  if (!operation || !brelksim::knownOperation(operation)) return -1;
  auto& scripts = sim().scripts;
  for (auto it = scripts.lower_bound({operation, INT32_MIN}); it != scripts.end() && it->first.first == operation;)
    it = scripts.erase(it);
  sim().outputs.erase(operation);
  return 0;
}

// The values are copied. A count of 0 with null values is accepted, and a new call replaces the
// previous one.
int BrelkSimScriptOutputs(const char* operation, size_t count, const double* values, uint32_t writtenMask) {
  std::lock_guard<std::mutex> g(sim().lock);
  if (!operation || !brelksim::knownOperation(operation) || (count && !values)) return -1;
  sim().outputs[operation] = brelksim::ScriptedOutputs{std::vector<double>(values, values + count), writtenMask};
  return 0;
}

// The range is checked again here for C callers; the new ambient takes effect at the clock's
// current time.
int BrelkSimSetAmbient(const char* id, double celsius) {
  std::lock_guard<std::mutex> g(sim().lock);
  BrelkCcdCamera* c = id ? sim().camera(id) : nullptr;
  if (!c || !(celsius >= BRELKSIM_AMBIENT_MIN && celsius <= BRELKSIM_AMBIENT_MAX)) return -1;
  c->setAmbient(celsius, sim().clock.now());
  return 0;
}

int BrelkSimSetHumidity(const char* id, double percent) {
  std::lock_guard<std::mutex> g(sim().lock);
  BrelkCcdCamera* c = id ? sim().camera(id) : nullptr;
  if (!c || !(percent >= 0 && percent <= 100)) return -1;
  return c->setHumidity(percent) ? 0 : -1;
}

void BrelkSimSetManualClock(int manual) {
  std::lock_guard<std::mutex> g(sim().lock);
  sim().clock.setManual(manual != 0);
}

// Zero, negative or non-finite seconds are ignored without an error.
void BrelkSimAdvance(double seconds) {
  std::lock_guard<std::mutex> g(sim().lock);
  if (std::isfinite(seconds) && seconds > 0) sim().clock.advance(seconds);
}

void BrelkSimSetTimeScale(double factor) {
  std::lock_guard<std::mutex> g(sim().lock);
  if (std::isfinite(factor) && factor > 0) sim().clock.setScale(factor);
}

double BrelkSimNow(void) {
  std::lock_guard<std::mutex> g(sim().lock);
  return sim().clock.now();
}

size_t BrelkSimJournalSize(void) {
  std::lock_guard<std::mutex> g(sim().lock);
  return sim().journal.size();
}

// The pointer points into the journal and holds only until that entry is dropped or the journal is
// cleared.
const char* BrelkSimJournalEntry(size_t index) {
  std::lock_guard<std::mutex> g(sim().lock);
  return index < sim().journal.size() ? sim().journal[index].c_str() : nullptr;
}

void BrelkSimJournalClear(void) {
  std::lock_guard<std::mutex> g(sim().lock);
  sim().journal.clear();
}

void BrelkSimSetJournal(int on) {
  std::lock_guard<std::mutex> g(sim().lock);
  sim().journalOn = on != 0;
}

}  // extern "C"
