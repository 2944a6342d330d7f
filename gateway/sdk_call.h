// sdk_call.h - what the modules make of the camera SDK, on the frame.
//
// The frame (frame.h) reads a call's inputs, makes its outputs and prints its
// lines; this header adds what is particular to brelkccd: the conversions of
// MATLAB's doubles to the SDK's integers, the tests of its results, the
// availability guards, opening the camera by its ID, and the shapes several
// modules share. Every module includes it and defines brelk::run:
//
//   void brelk::run(Call& call) {
//     const double value = call.number(1, "value");
//     setParam(call, BRELKCCD_GAIN, value, "Set camera gain successfully.\n",
//              "Set camera gain failed.\n");
//   }
//
// A module that returns values names them to open() by what they hold when
// the call ends before the SDK gave them (a refused input, a failed open or
// guard), so every output the caller asked for is assigned on every path:
//
//   if (!call.open(Guard::FilterWheel, Unread<int32_t>{-1})) return;
//   int32_t* slots = call.output<int32_t>(1);
//
// Inline, as the frame's steps are, so that each module still compiles to
// one straight function.
#ifndef BRELK_SDK_CALL_H
#define BRELK_SDK_CALL_H

#include <cstdint>

#include "brelkccd.h"
#include "frame.h"

namespace brelk {

// Doubles passed to the SDK as integers: truncated toward zero; NaN and
// values outside the signed 32-bit range become INT32_MIN (0x80000000).
inline int32_t toInt32(double value) noexcept {
  if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(value);
}
inline uint32_t toUint32(double value) noexcept { return static_cast<uint32_t>(toInt32(value)); }
inline uint8_t lowByte(double value) noexcept { return static_cast<uint8_t>(toInt32(value) & 0xFF); }

// The two tests of an SDK result.
inline bool isMinusOne(uint32_t result) noexcept { return result == BRELKCCD_ERROR; }
inline bool isZero(uint32_t result) noexcept { return result == 0; }

// The availability guards: each names a control and the line printed when
// the camera lacks it.
enum class Guard : int { None, FilterWheel, ColorCamera, Humidity, Pressure };

// A guard's control and its line; a constant once the guard is.
struct GuardEntry {
  uint32_t control;
  const char* missing;  // null for Guard::None
};

constexpr GuardEntry guardOf(Guard guard) noexcept {
  switch (guard) {
    case Guard::FilterWheel: return {BRELKCCD_CFW, "Camera don't support CFW control function.\n"};
    case Guard::ColorCamera: return {BRELKCCD_COLOR_CAMERA, "Camera don't support color function.\n"};
    case Guard::Humidity: return {BRELKCCD_HUMIDITY, "Camera don't support humidity function.\n"};
    case Guard::Pressure: return {BRELKCCD_PRESSURE, "Camera don't support pressure function.\n"};
    case Guard::None: break;
  }
  return {0, nullptr};
}

// Opening the camera.

inline bool Call::openCamera(Guard guard) noexcept {
  if (refused_) return false;
  camera_ = OpenBRELKCCD(id_);
  if (!camera_) {
    fail("Open BRELKCCD failed.\n");
    return false;
  }
  const GuardEntry g = guardOf(guard);
  if (g.missing && isMinusOne(IsBRELKCCDControlAvailable(camera_, g.control))) {
    fail(g.missing);
    return false;
  }
  return true;
}

inline bool Call::open() noexcept { return open(Guard::None); }

template <class... T, mwSize... Rows>
bool Call::open(Guard guard, Unread<T, Rows>... outputs) noexcept {
  if (openCamera(guard)) return true;
  int slot = 1;
  (assignUnread(slot++, outputs), ...);
  return false;
}

// The result tests, printed and stored.

inline bool Call::zeroTest(uint32_t result, const char* ok, const char* failed) noexcept {
  isZero(result) ? succeed(ok) : fail(failed);
  return isZero(result);
}

inline bool Call::minusOneTest(uint32_t result, const char* ok, const char* failed) noexcept {
  isMinusOne(result) ? fail(failed) : succeed(ok);
  return !isMinusOne(result);
}

// Shapes several modules share.

// Opens the camera and sets one control through SetBRELKCCDParam, zero test.
inline void setParam(Call& call, uint32_t control, double value, const char* ok, const char* failed) noexcept {
  if (call.open()) call.zeroTest(SetBRELKCCDParam(call.camera(), control, value), ok, failed);
}

// Opens the camera, passes the guard and reads one control into output 1
// (1x1 double), kept and printed with `format` as the SDK gave it: no test.
inline void getParam(Call& call, Guard guard, uint32_t control, const char* format) noexcept {
  if (!call.open(guard, Unread<double>{kNoReading})) return;
  double* value = call.output<double>(1);
  *value = GetBRELKCCDParam(call.camera(), control);
  call.succeed(format, *value);
}

// Opens the camera and reads an area into outputs 1 to 4 (start x, start y,
// size x, size y; 1x1 uint32 each) straight from the SDK, minus-one test.
using AreaOperation = uint32_t (*)(BrelkCcdHandle*, uint32_t*, uint32_t*, uint32_t*, uint32_t*);
inline void getArea(Call& call, AreaOperation operation, const char* ok, const char* failed) noexcept {
  const Unread<uint32_t> none{0};
  if (!call.open(Guard::None, none, none, none, none)) return;
  uint32_t* startX = call.output<uint32_t>(1);
  uint32_t* startY = call.output<uint32_t>(2);
  uint32_t* sizeX = call.output<uint32_t>(3);
  uint32_t* sizeY = call.output<uint32_t>(4);
  call.minusOneTest(operation(call.camera(), startX, startY, sizeX, sizeY), ok, failed);
}

enum class Test { Zero, MinusOne };
// Opens the camera and makes one SDK call that takes only the handle.
inline void handleCall(Call& call, uint32_t (*operation)(BrelkCcdHandle*), Test test, const char* ok,
                       const char* failed) noexcept {
  if (!call.open()) return;
  const uint32_t result = operation(call.camera());
  test == Test::Zero ? call.zeroTest(result, ok, failed) : call.minusOneTest(result, ok, failed);
}

}  // namespace brelk

#endif
