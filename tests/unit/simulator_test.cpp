// The simulated cameras through direct SDK calls, on the manual clock so that
// nothing waits: life cycle, ranges, geometry, cooling, the wheel, exposures,
// and scripts overriding all of it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "brelkccd_sim.h"

namespace {

// Every failing SDK call returns this value. The tests compare the unsigned result exactly as it
// is returned.
constexpr uint32_t kError = BRELKCCD_ERROR;
// While the wheel turns, its position reads as the character 'N' held in a double. An arrived
// wheel reads as a digit character such as '3'.
constexpr double kMoving = 'N';

class SimulatorTest : public testing::Test {
 protected:
  void SetUp() override {
    BrelkSimReset();
    // With the manual clock, time passes only through BrelkSimAdvance, so temperatures and
    // exposure ends can be checked exactly.
    BrelkSimSetManualClock(1);
  }
  // A second reset after each test keeps scripts, ambient air and camera state from reaching the
  // next test.
  void TearDown() override { BrelkSimReset(); }

  // A camera brought up the way the toolbox's stages do it.
  static BrelkCcdHandle* ready(const char* id = "SIM-MONO") {
    // This is a value-returning static helper, so it uses EXPECT rather than ASSERT, since gtest's
    // ASSERT macros only work in void functions. Open, read mode 0, stream mode 0 and init are the
    // steps the simulator needs before any other call.
    BrelkCcdHandle* h = OpenBRELKCCD(id);
    EXPECT_NE(h, nullptr) << id;
    EXPECT_EQ(SetBRELKCCDReadMode(h, 0), 0u) << id;
    EXPECT_EQ(SetBRELKCCDStreamMode(h, 0), 0u) << id;
    EXPECT_EQ(InitBRELKCCD(h), 0u) << id;
    return h;
  }
};

double temperature(BrelkCcdHandle* h) { return GetBRELKCCDParam(h, BRELKCCD_CURRENT_TEMPERATURE); }
double pwm(BrelkCcdHandle* h) { return GetBRELKCCDParam(h, BRELKCCD_COOLER_PWM); }
double wheel(BrelkCcdHandle* h) { return GetBRELKCCDParam(h, BRELKCCD_CFW); }
// Casting to int32_t turns kError into -1, so the answers of every call fit in one vector of
// doubles next to GetBRELKCCDParam's values.
double signedResult(uint32_t r) { return static_cast<int32_t>(r); }

// One use of every operation a ready camera offers, each answer as a signed
// number (GetBRELKCCDParam's as it is).
std::vector<double> use(BrelkCcdHandle* h) {
  // The geometry outputs are thrown away; only each call's return code is collected.
  uint32_t x = 0, y = 0, w = 0, hgt = 0, bits = 0;
  double chipW = 0, chipH = 0, pixW = 0, pixH = 0;
  // The order of the entries is fixed, and kUsed and kRefused are matched against it entry by
  // entry. The second entry reads back the gain of 30 set by the first.
  return {signedResult(SetBRELKCCDParam(h, BRELKCCD_GAIN, 30)),
          GetBRELKCCDParam(h, BRELKCCD_GAIN),
          signedResult(IsBRELKCCDControlAvailable(h, BRELKCCD_GAIN)),
          signedResult(SetBRELKCCDResolution(h, 0, 0, 100, 100)),
          signedResult(GetBRELKCCDEffectiveArea(h, &x, &y, &w, &hgt)),
          signedResult(GetBRELKCCDOverScanArea(h, &x, &y, &w, &hgt)),
          signedResult(GetBRELKCCDChipInfo(h, &chipW, &chipH, &w, &hgt, &pixW, &pixH, &bits)),
          signedResult(IsBRELKCCDCFWPlugged(h)),
          signedResult(ExpBRELKCCDSingleFrame(h)),
          signedResult(CancelBRELKCCDExposingAndReadout(h)),
          signedResult(BeginBRELKCCDLive(h)),
          signedResult(StopBRELKCCDLive(h))};
}
// On an initialised camera each call returns 0, except the gain read, which gives the 30 just set.
const std::vector<double> kUsed{0, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// A refusing camera answers -1 in all 12 places, including the gain read from GetBRELKCCDParam.
const std::vector<double> kRefused(12, -1);

TEST_F(SimulatorTest, OnlyKnownIdsOpenAndReopeningGivesTheSameCamera) {
  EXPECT_EQ(OpenBRELKCCD("NOSUCH"), nullptr);
  // IDs match case by case, so a lower-case spelling of a known ID opens nothing.
  EXPECT_EQ(OpenBRELKCCD("sim-mono"), nullptr);
  EXPECT_EQ(OpenBRELKCCD(nullptr), nullptr);
  BrelkCcdHandle* mono = ready("SIM-MONO");
  BrelkCcdHandle* colour = ready("SIM-COLOR");
  EXPECT_NE(mono, colour);
  ASSERT_EQ(SetBRELKCCDParam(mono, BRELKCCD_GAIN, 30), 0u);
  // Opening an ID that is already open gives back the same handle, and the camera keeps its state.
  EXPECT_EQ(OpenBRELKCCD("SIM-MONO"), mono);
  EXPECT_EQ(GetBRELKCCDParam(mono, BRELKCCD_GAIN), 30.0) << "reopening lost the state";
}

TEST_F(SimulatorTest, UseNeedsAnInitialisedCamera) {
  BrelkCcdHandle* h = OpenBRELKCCD("SIM-MONO");
  // Until InitBRELKCCD succeeds, a freshly opened handle refuses every use, just as a null handle
  // does.
  EXPECT_EQ(use(h), kRefused) << "before init";
  EXPECT_EQ(use(nullptr), kRefused) << "no handle";
  EXPECT_EQ(InitBRELKCCD(nullptr), kError);
  // SIM-MONO has four read modes, so mode 3 is its last valid one. Stream mode 1 is accepted
  // before init.
  EXPECT_EQ(SetBRELKCCDReadMode(h, 3), 0u);
  EXPECT_EQ(SetBRELKCCDStreamMode(h, 1), 0u);
  ASSERT_EQ(InitBRELKCCD(h), 0u);
  EXPECT_EQ(use(h), kUsed) << "initialised";
  // Initialising an initialised camera succeeds again.
  EXPECT_EQ(InitBRELKCCD(h), 0u) << "a second init";

  ASSERT_EQ(CloseBRELKCCD(h), 0u);
  EXPECT_EQ(use(h), kRefused) << "closed";
  // Closing an already closed camera fails.
  EXPECT_EQ(CloseBRELKCCD(h), kError) << "closing a closed camera";
  EXPECT_EQ(OpenBRELKCCD("SIM-MONO"), h);
  EXPECT_EQ(use(h), kRefused) << "reopened, not initialised";
  ASSERT_EQ(InitBRELKCCD(h), 0u);
  // Closing and reopening keeps the gain of 30 set before the close.
  EXPECT_EQ(GetBRELKCCDParam(h, BRELKCCD_GAIN), 30.0) << "close and reopen keep the settings";

  // Release closes whatever is open; the next open starts from power-on.
  ASSERT_EQ(ReleaseBRELKCCDResource(), 0u);
  EXPECT_EQ(use(h), kRefused) << "released";
  // A release with nothing open still returns 0.
  EXPECT_EQ(ReleaseBRELKCCDResource(), 0u);
  EXPECT_EQ(OpenBRELKCCD("SIM-MONO"), h);
  ASSERT_EQ(InitBRELKCCD(h), 0u);
  // After a release, the next open starts from power-on, where the gain is 0.
  EXPECT_EQ(GetBRELKCCDParam(h, BRELKCCD_GAIN), 0.0) << "release did not bring back power-on settings";
}

TEST_F(SimulatorTest, ReadAndStreamModesHaveTheirRangePerCamera) {
  struct Case {
    const char* id;
    uint32_t readModes;
  } cases[] = {{"SIM-MONO", 4}, {"SIM-COLOR", 2}};
  for (const Case& c : cases) {
    BrelkCcdHandle* h = OpenBRELKCCD(c.id);
    EXPECT_EQ(SetBRELKCCDReadMode(h, c.readModes - 1), 0u) << c.id;
    EXPECT_EQ(SetBRELKCCDReadMode(h, c.readModes), kError) << c.id;
    // The largest uint32 value is refused as a read mode as well.
    EXPECT_EQ(SetBRELKCCDReadMode(h, kError), kError) << c.id;
    // Both cameras accept only stream modes 0 and 1.
    EXPECT_EQ(SetBRELKCCDStreamMode(h, 1), 0u) << c.id;
    EXPECT_EQ(SetBRELKCCDStreamMode(h, 2), kError) << c.id;
    EXPECT_EQ(SetBRELKCCDStreamMode(h, 255), kError) << c.id;
  }
}

// Values at both ends are applied; a rejected value leaves the last applied one.
TEST_F(SimulatorTest, ControlsAcceptTheirRangeAndLeaveTheValueOnARefusal) {
  // The accepted values are applied in order, so the last one is the value every refusal must
  // leave in place. For example, SIM-MONO's gain stays 30 after -1 and 100.5 are refused.
  struct Case {
    const char* id;
    uint32_t control;
    std::vector<double> accepted, refused;
  } cases[] = {
      {"SIM-MONO", BRELKCCD_BRIGHTNESS, {-100, 100, 12.5}, {-100.5, 101}},
      {"SIM-MONO", BRELKCCD_CONTRAST, {-100, 100}, {-101, 100.01}},
      {"SIM-MONO", BRELKCCD_GAMMA, {0.1, 3, 2.2}, {0, 0.09, 3.01}},
      {"SIM-MONO", BRELKCCD_GAIN, {0, 100, 30}, {-1, 100.5}},
      {"SIM-MONO", BRELKCCD_OFFSET, {0, 255}, {-0.5, 256}},
      {"SIM-MONO", BRELKCCD_EXPOSURE, {1, 3.6e9, 20000}, {0, 0.5, -1, 3.6e9 + 1}},
      {"SIM-MONO", BRELKCCD_TRAFFIC, {0, 255}, {-1, 256}},
      {"SIM-MONO", BRELKCCD_DDR, {0, 1}, {0.5, 2, -1}},
      {"SIM-MONO", BRELKCCD_COOLER_PWM, {255, 127.5}, {-1, 255.5, 306}},
      {"SIM-MONO", BRELKCCD_COOLER_TARGET, {-50, 50, -10}, {-50.5, 51}},
      {"SIM-COLOR", BRELKCCD_WB_RED, {0, 255}, {-1, 256}},
      {"SIM-COLOR", BRELKCCD_WB_BLUE, {0, 255}, {-1, 256}},
      {"SIM-COLOR", BRELKCCD_WB_GREEN, {0, 255}, {-1, 256}},
      {"SIM-COLOR", BRELKCCD_GAIN, {0, 100}, {-1, 101}},
  };
  for (const Case& c : cases) {
    BrelkCcdHandle* h = ready(c.id);
    std::vector<double> refused = c.refused;
    // NaN and both infinities are added to every control's refusals.
    refused.insert(refused.end(), {NAN, INFINITY, -INFINITY});
    for (double value : c.accepted) {
      EXPECT_EQ(SetBRELKCCDParam(h, c.control, value), 0u) << c.id << " control " << c.control << " " << value;
      // An exact match shows the value is kept as given, fractions included: gamma 2.2, PWM 127.5,
      // brightness 12.5.
      EXPECT_EQ(GetBRELKCCDParam(h, c.control), value) << c.id << " control " << c.control;
    }
    const double applied = GetBRELKCCDParam(h, c.control);
    for (double value : refused) {
      EXPECT_EQ(SetBRELKCCDParam(h, c.control, value), kError) << c.id << " control " << c.control << " " << value;
      EXPECT_EQ(GetBRELKCCDParam(h, c.control), applied) << c.id << " control " << c.control << " " << value;
    }
  }
}

// Availability is 0 for a control the camera offers and -1 for one it lacks, and reading a missing
// control gives -1. The wheel's position reads as the character '0', and the mono camera's wheel
// has 7 slots.
TEST_F(SimulatorTest, EachCameraHasItsOwnControlsAndSensors) {
  struct Case {
    uint32_t control;
    double mono, colour;  // availability
    double monoValue, colourValue;
  } cases[] = {
      {BRELKCCD_CFW, 0, -1, '0', -1},
      {BRELKCCD_CFW_SLOTS, 0, -1, 7, -1},
      {BRELKCCD_COLOR_PATTERN, -1, 4, -1, 4},
      {BRELKCCD_COLOR_CAMERA, -1, 0, -1, 1},
      {BRELKCCD_HUMIDITY, -1, 0, -1, 45.0},
      {BRELKCCD_PRESSURE, -1, 0, -1, 1013.25},
      {BRELKCCD_WB_RED, -1, 0, -1, 128},
      {BRELKCCD_CURRENT_TEMPERATURE, 0, 0, 20.0, 20.0},
      {BRELKCCD_COOLER_PWM, 0, 0, 0, 0},
      {BRELKCCD_EXPOSURE, 0, 0, 1e6, 1e6},
      {9, -1, -1, -1, -1},
      {64, -1, -1, -1, -1},
  };
  BrelkCcdHandle* mono = ready("SIM-MONO");
  BrelkCcdHandle* colour = ready("SIM-COLOR");
  for (const Case& c : cases) {
    EXPECT_EQ(signedResult(IsBRELKCCDControlAvailable(mono, c.control)), c.mono) << c.control;
    EXPECT_EQ(signedResult(IsBRELKCCDControlAvailable(colour, c.control)), c.colour) << c.control;
    EXPECT_EQ(GetBRELKCCDParam(mono, c.control), c.monoValue) << c.control;
    EXPECT_EQ(GetBRELKCCDParam(colour, c.control), c.colourValue) << c.control;
  }
  // Only SIM-MONO reports a plugged wheel.
  EXPECT_EQ(IsBRELKCCDCFWPlugged(mono), 0u);
  EXPECT_EQ(IsBRELKCCDCFWPlugged(colour), kError);
  EXPECT_EQ(SetBRELKCCDParam(mono, BRELKCCD_WB_RED, 128), kError) << "a monochrome camera has no balance";
  // These controls can be read but not written, and each set fails even on the camera that offers
  // them.
  for (uint32_t readOnly : {BRELKCCD_CURRENT_TEMPERATURE, BRELKCCD_CFW_SLOTS, BRELKCCD_COLOR_PATTERN,
                            BRELKCCD_HUMIDITY, BRELKCCD_PRESSURE})
    EXPECT_EQ(SetBRELKCCDParam(colour, readOnly, 1), kError) << readOnly;
}

// Each chip size is the image size times the pixel size divided by 1000: 3072 × 3.75 / 1000 =
// 11.52 and 2760 × 3.8 / 1000 = 10.488. SIM-COLOR's overscan at x 4080, 16 wide, ends at 4096, its
// image width.
TEST_F(SimulatorTest, GeometryPerCamera) {
  struct Case {
    const char* id;
    std::vector<uint32_t> effective, overscan;
    double chipW, chipH;
    uint32_t imageW, imageH;
    double pixel;
    uint32_t bits;
  } cases[] = {
      {"SIM-MONO", {48, 24, 3008, 2008}, {8, 24, 32, 2008}, 11.52, 7.68, 3072, 2048, 3.75, 16},
      {"SIM-COLOR", {16, 8, 4064, 2744}, {4080, 8, 16, 2744}, 15.5648, 10.488, 4096, 2760, 3.8, 14},
  };
  for (const Case& c : cases) {
    BrelkCcdHandle* h = ready(c.id);
    std::vector<uint32_t> area(4);
    ASSERT_EQ(GetBRELKCCDEffectiveArea(h, &area[0], &area[1], &area[2], &area[3]), 0u);
    EXPECT_EQ(area, c.effective) << c.id;
    ASSERT_EQ(GetBRELKCCDOverScanArea(h, &area[0], &area[1], &area[2], &area[3]), 0u);
    EXPECT_EQ(area, c.overscan) << c.id;
    double chipW = 0, chipH = 0, pixW = 0, pixH = 0;
    uint32_t imageW = 0, imageH = 0, bits = 0;
    ASSERT_EQ(GetBRELKCCDChipInfo(h, &chipW, &chipH, &imageW, &imageH, &pixW, &pixH, &bits), 0u);
    // The chip sizes are computed products, so they get a tolerance of a few units in the last
    // place. The pixel sizes are compared exactly.
    EXPECT_DOUBLE_EQ(chipW, c.chipW) << c.id;
    EXPECT_DOUBLE_EQ(chipH, c.chipH) << c.id;
    EXPECT_EQ(imageW, c.imageW) << c.id;
    EXPECT_EQ(imageH, c.imageH) << c.id;
    EXPECT_EQ(pixW, c.pixel) << c.id;
    EXPECT_EQ(pixH, c.pixel) << c.id;
    EXPECT_EQ(bits, c.bits) << c.id;
  }
}

// x and y count from the effective area's corner, and x + sizeX must not exceed its width. On
// SIM-MONO, 3008 wide, (3007, 1) is the last column, and x 1 with width 3008 overshoots by one.
TEST_F(SimulatorTest, RoiMustLieWithinTheEffectiveArea) {
  struct Case {
    const char* id;
    uint32_t x, y, sizeX, sizeY;
    uint32_t result;
  } cases[] = {
      {"SIM-MONO", 0, 0, 3008, 2008, 0},       {"SIM-MONO", 8, 8, 3000, 2000, 0},
      {"SIM-MONO", 3007, 2007, 1, 1, 0},       {"SIM-MONO", 1, 0, 3008, 2008, kError},
      {"SIM-MONO", 0, 1, 3008, 2008, kError},  {"SIM-MONO", 0, 0, 0, 10, kError},
      {"SIM-MONO", 0, 0, 10, 0, kError},       {"SIM-MONO", 3008, 0, 1, 1, kError},
      {"SIM-MONO", 4294967295u, 0, 2, 1, kError}, {"SIM-MONO", 0, 4294967295u, 1, 2, kError},
      {"SIM-COLOR", 0, 0, 4064, 2744, 0},      {"SIM-COLOR", 0, 0, 4065, 1, kError},
      {"SIM-COLOR", 0, 0, 1, 2745, kError},
  };
  for (const Case& c : cases) {
    BrelkCcdHandle* h = ready(c.id);
    EXPECT_EQ(SetBRELKCCDResolution(h, c.x, c.y, c.sizeX, c.sizeY), c.result)
        << c.id << " " << c.x << " " << c.y << " " << c.sizeX << " " << c.sizeY;
  }
}

// SIM-MONO: ambient 20, 35 below it at the most, time constant 120 s.
TEST_F(SimulatorTest, CoolingPullsDownAtFullPowerThenHoldsTheTarget) {
  BrelkCcdHandle* h = ready();
  // Setting a colder target starts the cooler at full power at once, before any time passes, while
  // the sensor still reads ambient.
  ASSERT_EQ(SetBRELKCCDParam(h, BRELKCCD_COOLER_TARGET, -10), 0u);
  EXPECT_EQ(temperature(h), 20.0);
  EXPECT_EQ(pwm(h), 255.0);
  // At full power the sensor follows -15 + 35·e^(-t/120), toward 20 - 35, and reaches -10 when
  // 35·e^(-t/120) = 5, that is t = 120·ln 7.
  const double arrival = 120 * std::log(35.0 / 5.0);  // 233.5 s
  double previous = temperature(h);
  // The steps at 10 to 230 s all fall before the arrival, so each reading must be strictly lower
  // than the last and still above the target.
  for (double t = 10; t < arrival; t += 10) {
    BrelkSimAdvance(10);
    const double now = temperature(h);
    EXPECT_NEAR(now, -15 + 35 * std::exp(-t / 120), 1e-9) << t;
    EXPECT_LT(now, previous) << t;
    EXPECT_GT(now, -10.0) << t;
    EXPECT_EQ(pwm(h), 255.0) << t;
    previous = now;
  }
  BrelkSimAdvance(10);
  EXPECT_EQ(temperature(h), -10.0);
  // Holding -10 uses 30 of the 35 degrees of depth, so the PWM drops to 255 × 30 / 35, about
  // 218.6.
  EXPECT_DOUBLE_EQ(pwm(h), 255.0 * 30 / 35);
  BrelkSimAdvance(3600);
  EXPECT_EQ(temperature(h), -10.0);

  // A warmer target: the cooler idles while the sensor warms toward ambient.
  ASSERT_EQ(SetBRELKCCDParam(h, BRELKCCD_COOLER_TARGET, 0), 0u);
  // A target warmer than the sensor idles the cooler. The sensor then warms along 20 -
  // 30·e^(-t/120) from -10, so at 30 s it reads 20 - 30·e^(-0.25).
  EXPECT_EQ(pwm(h), 0.0);
  BrelkSimAdvance(30);
  EXPECT_NEAR(temperature(h), 20 - 30 * std::exp(-30.0 / 120), 1e-9);
  BrelkSimAdvance(3600);
  EXPECT_EQ(temperature(h), 0.0);
  // Once 0 is reached, it is held with 20 of the 35 degrees of depth, so the PWM is 255 × 20 / 35.
  EXPECT_DOUBLE_EQ(pwm(h), 255.0 * 20 / 35);
  EXPECT_EQ(GetBRELKCCDParam(h, BRELKCCD_COOLER_TARGET), 0.0);
}

TEST_F(SimulatorTest, ATargetBeyondTheCoolingDepthIsApproachedButNeverReached) {
  struct Case {
    const char* id;
    double coldest, tau;
  } cases[] = {{"SIM-MONO", -15, 120}, {"SIM-COLOR", -10, 90}};
  for (const Case& c : cases) {
    BrelkSimReset();
    // A reset puts back the real clock, so each case turns the manual clock on again.
    BrelkSimSetManualClock(1);
    BrelkCcdHandle* h = ready(c.id);
    ASSERT_EQ(SetBRELKCCDParam(h, BRELKCCD_COOLER_TARGET, -40), 0u);
    BrelkSimAdvance(5 * c.tau);
    // After five time constants, the gap left is (20 - coldest)·e^(-5). For SIM-MONO that is
    // 35·e^(-5), about 0.24 above -15.
    EXPECT_NEAR(temperature(h), c.coldest + (20 - c.coldest) * std::exp(-5.0), 1e-9) << c.id;
    double previous = temperature(h);
    for (int hour = 0; hour < 10; ++hour) {
      BrelkSimAdvance(3600);
      const double now = temperature(h);
      EXPECT_GE(now, c.coldest) << c.id << " went past the deepest cooling";
      EXPECT_LE(now, previous) << c.id;
      // A target out of reach keeps the cooler at full power for good.
      EXPECT_EQ(pwm(h), 255.0) << c.id;
      previous = now;
    }
    EXPECT_NEAR(previous, c.coldest, 1e-6) << c.id;
  }
}

TEST_F(SimulatorTest, FixedPowerSettlesPartWayAndOffDriftsBackToAmbient) {
  BrelkCcdHandle* h = ready();
  ASSERT_EQ(SetBRELKCCDParam(h, BRELKCCD_COOLER_PWM, 127.5), 0u);
  BrelkSimAdvance(120);
  // Half of 255 gives half of the 35 degrees of depth, so the sensor settles at 20 - 17.5 = 2.5.
  // After one time constant it reads 2.5 + 17.5·e^(-1).
  EXPECT_NEAR(temperature(h), 2.5 + 17.5 * std::exp(-1.0), 1e-9);  // toward 20 - 35 / 2
  EXPECT_EQ(pwm(h), 127.5);
  BrelkSimAdvance(7200);
  EXPECT_NEAR(temperature(h), 2.5, 1e-9);

  ASSERT_EQ(SetBRELKCCDParam(h, BRELKCCD_COOLER_PWM, 0), 0u);
  EXPECT_EQ(pwm(h), 0.0);
  BrelkSimAdvance(120);
  // With the cooler off, the sensor warms from 2.5 back toward 20, along 20 - 17.5·e^(-t/120).
  // Even after 36000 s it never passes ambient.
  EXPECT_NEAR(temperature(h), 20 - 17.5 * std::exp(-1.0), 1e-9);
  BrelkSimAdvance(36000);
  EXPECT_LE(temperature(h), 20.0);
  EXPECT_NEAR(temperature(h), 20.0, 1e-9);

  // Closing the camera switches the cooler off as well.
  ASSERT_EQ(SetBRELKCCDParam(h, BRELKCCD_COOLER_TARGET, -10), 0u);
  // 600 s is past the 120·ln 7 s arrival, so the sensor holds -10 when the camera closes.
  BrelkSimAdvance(600);
  ASSERT_EQ(CloseBRELKCCD(h), 0u);
  BrelkSimAdvance(120);
  ready();
  // From -10 with the cooler off, 120 s later the sensor reads 20 - 30·e^(-1). Reopening and init
  // do not restart the cooler, so the PWM still reads 0.
  EXPECT_NEAR(temperature(h), 20 - 30 * std::exp(-1.0), 1e-9);
  EXPECT_EQ(pwm(h), 0.0);
}

// SIM-MONO holds -10 C with 30 of its 35 C of depth. A warmer night asks for
// more power; past 25 C the target is out of reach and the sensor warms at
// full power toward ambient - 35; a cooler night brings it back.
TEST_F(SimulatorTest, AWarmerNightLeavesAHeldTargetOutOfReach) {
  BrelkCcdHandle* h = ready();
  ASSERT_EQ(SetBRELKCCDParam(h, BRELKCCD_COOLER_TARGET, -10), 0u);
  BrelkSimAdvance(3600);
  ASSERT_EQ(temperature(h), -10.0);
  const size_t calls = BrelkSimJournalSize();
  ASSERT_EQ(BrelkSimSetAmbient("SIM-MONO", 22), 0);
  // Changing the ambient adds no journal line.
  EXPECT_EQ(BrelkSimJournalSize(), calls) << "the air is no SDK call";
  // At 22, holding -10 takes 32 of the 35 degrees, so the PWM rises to 255 × 32 / 35 at once and
  // the target stays held.
  EXPECT_DOUBLE_EQ(pwm(h), 255.0 * 32 / 35);
  BrelkSimAdvance(600);
  EXPECT_EQ(temperature(h), -10.0);

  ASSERT_EQ(BrelkSimSetAmbient("SIM-MONO", 30), 0);
  EXPECT_EQ(temperature(h), -10.0);  // the air has changed, the sensor not yet
  // At 30, -10 would take 40 degrees, more than 35, so the cooler runs at full power. The sensor
  // warms toward 30 - 35 = -5 along -5 - 5·e^(-t/120).
  EXPECT_EQ(pwm(h), 255.0);
  double previous = -10;
  for (double t = 30; t <= 600; t += 30) {
    BrelkSimAdvance(30);
    const double now = temperature(h);
    EXPECT_NEAR(now, -5 - 5 * std::exp(-t / 120), 1e-9) << t;
    EXPECT_GT(now, previous) << t;
    EXPECT_EQ(pwm(h), 255.0) << t;
    previous = now;
  }
  BrelkSimAdvance(36000);
  EXPECT_NEAR(temperature(h), -5.0, 1e-9);
  // The target set is kept even though it cannot be reached.
  EXPECT_EQ(GetBRELKCCDParam(h, BRELKCCD_COOLER_TARGET), -10.0);

  // Back to 20 C: pulled down from -5 toward -15, -10 in 120 ln 2 s, then held.
  ASSERT_EQ(BrelkSimSetAmbient("SIM-MONO", 20), 0);
  // From -5 toward -15, the sensor follows -15 + 10·e^(-t/120) and reaches -10 when the
  // exponential is 1/2, at 120·ln 2 ≈ 83.2 s. The checks fall one second before that and one
  // second after.
  BrelkSimAdvance(120 * std::log(2.0) - 1);
  EXPECT_GT(temperature(h), -10.0);
  EXPECT_EQ(pwm(h), 255.0);
  BrelkSimAdvance(2);
  EXPECT_EQ(temperature(h), -10.0);
  EXPECT_DOUBLE_EQ(pwm(h), 255.0 * 30 / 35);

  // Cooler air than a held target: the cooler idles, the sensor follows the air.
  ASSERT_EQ(SetBRELKCCDParam(h, BRELKCCD_COOLER_TARGET, 10), 0u);
  BrelkSimAdvance(3600);
  ASSERT_EQ(temperature(h), 10.0);
  ASSERT_EQ(BrelkSimSetAmbient("SIM-MONO", 5), 0);
  // With the air at 5, below the held target of 10, the cooler idles and the sensor follows the
  // air, reading 5 + 5·e^(-1) after 120 s.
  EXPECT_EQ(pwm(h), 0.0);
  BrelkSimAdvance(120);
  EXPECT_NEAR(temperature(h), 5 + 5 * std::exp(-1.0), 1e-9);
}

// Without regulation the sensor drifts with the air, at fixed power and off,
// through close and release; a reset brings back the power-on air.
TEST_F(SimulatorTest, TheSensorFollowsTheAmbientUntilAReset) {
  BrelkCcdHandle* h = ready();
  ASSERT_EQ(BrelkSimSetAmbient("SIM-MONO", 30), 0);
  BrelkSimAdvance(120);
  // With the cooler off, the sensor moves from 20 toward the new air of 30 along 30 -
  // 10·e^(-t/120).
  EXPECT_NEAR(temperature(h), 30 - 10 * std::exp(-1.0), 1e-9);
  ASSERT_EQ(SetBRELKCCDParam(h, BRELKCCD_COOLER_PWM, 127.5), 0u);
  BrelkSimAdvance(36000);
  // Half power is 17.5 degrees below the air, so the sensor settles at 30 - 17.5 = 12.5.
  EXPECT_NEAR(temperature(h), 30 - 17.5, 1e-9);
  ReleaseBRELKCCDResource();
  BrelkSimAdvance(36000);
  h = ready();
  // The release switches the cooler off, and the ambient of 30 lasts through the release and the
  // reopen, so the sensor ends at 30.
  EXPECT_NEAR(temperature(h), 30.0, 1e-9);

  // The other camera's air is its own.
  BrelkCcdHandle* colour = ready("SIM-COLOR");
  // Only SIM-MONO's air was changed, so SIM-COLOR still reads 20.
  EXPECT_EQ(temperature(colour), 20.0);

  BrelkSimReset();
  BrelkSimSetManualClock(1);
  h = ready();
  // After a reset, SIM-MONO's air is back at 20.
  EXPECT_EQ(temperature(h), 20.0);
  ASSERT_EQ(SetBRELKCCDParam(h, BRELKCCD_COOLER_TARGET, -10), 0u);
  // The extra 1e-6 s puts the clock just past the 120·ln 7 arrival, so the reading is exactly the
  // target.
  BrelkSimAdvance(120 * std::log(35.0 / 5.0) + 1e-6);
  EXPECT_EQ(temperature(h), -10.0);
  EXPECT_DOUBLE_EQ(pwm(h), 255.0 * 30 / 35);
}

// Only SIM-COLOR has the humidity sensor, reading 45 at power-on. 0 and 100 are both accepted, and
// setting it on SIM-MONO fails and leaves that camera reading -1.
TEST_F(SimulatorTest, HumidityCanBeSetOnTheCameraWithTheSensor) {
  BrelkCcdHandle* colour = ready("SIM-COLOR");
  BrelkCcdHandle* mono = ready("SIM-MONO");
  EXPECT_EQ(GetBRELKCCDParam(colour, BRELKCCD_HUMIDITY), 45.0);
  ASSERT_EQ(BrelkSimSetHumidity("SIM-COLOR", 87.5), 0);
  EXPECT_EQ(GetBRELKCCDParam(colour, BRELKCCD_HUMIDITY), 87.5);
  for (double edge : {0.0, 100.0}) {
    ASSERT_EQ(BrelkSimSetHumidity("SIM-COLOR", edge), 0) << edge;
    EXPECT_EQ(GetBRELKCCDParam(colour, BRELKCCD_HUMIDITY), edge);
  }
  ASSERT_EQ(BrelkSimSetHumidity("SIM-COLOR", 87.5), 0);
  EXPECT_EQ(BrelkSimSetHumidity("SIM-MONO", 50), -1);
  EXPECT_EQ(GetBRELKCCDParam(mono, BRELKCCD_HUMIDITY), -1.0);
  ReleaseBRELKCCDResource();
  colour = ready("SIM-COLOR");
  // The value set lasts through a release; only a reset brings back 45.
  EXPECT_EQ(GetBRELKCCDParam(colour, BRELKCCD_HUMIDITY), 87.5) << "the air outlasts a release";
  BrelkSimReset();
  colour = ready("SIM-COLOR");
  EXPECT_EQ(GetBRELKCCDParam(colour, BRELKCCD_HUMIDITY), 45.0);
}

TEST_F(SimulatorTest, AirOutOfRangeOrOfNoCameraChangesNothing) {
  BrelkCcdHandle* mono = ready();
  BrelkCcdHandle* colour = ready("SIM-COLOR");
  const double nan = std::nan(""), inf = HUGE_VAL;
  // The ambient must lie between -40 and 50 inclusive and humidity between 0 and 100, and
  // non-finite values are refused. IDs match case by case, and a null ID is refused.
  for (double celsius : {-40.5, 50.5, nan, inf, -inf})
    EXPECT_EQ(BrelkSimSetAmbient("SIM-MONO", celsius), -1) << celsius;
  for (double percent : {-0.5, 100.5, nan, inf})
    EXPECT_EQ(BrelkSimSetHumidity("SIM-COLOR", percent), -1) << percent;
  EXPECT_EQ(BrelkSimSetAmbient("SIM-NONE", 10), -1);
  EXPECT_EQ(BrelkSimSetAmbient(nullptr, 10), -1);
  EXPECT_EQ(BrelkSimSetHumidity(nullptr, 10), -1);
  EXPECT_EQ(BrelkSimSetHumidity("sim-color", 10), -1);
  // An hour later nothing has moved, which shows every refused set left the air as it was.
  BrelkSimAdvance(3600);
  EXPECT_EQ(temperature(mono), 20.0);
  EXPECT_EQ(temperature(colour), 20.0);
  EXPECT_EQ(GetBRELKCCDParam(colour, BRELKCCD_HUMIDITY), 45.0);
  for (double celsius : {-40.0, 50.0}) {
    EXPECT_EQ(BrelkSimSetAmbient("SIM-COLOR", celsius), 0) << celsius;
    // 36000 s is 400 of SIM-COLOR's 90 s time constants, so the sensor reaches each edge within
    // 1e-9.
    BrelkSimAdvance(36000);
    EXPECT_NEAR(temperature(colour), celsius, 1e-9);
  }
}

TEST_F(SimulatorTest, WheelReportsMovingThenArrivesTheShorterWayRound) {
  BrelkCcdHandle* h = ready();
  EXPECT_EQ(wheel(h), '0');
  struct Move {
    double target;
    double seconds;  // slot steps times 1 s
    double arrived;
  } moves[] = {{'3', 3, '3'}, {6.0, 3, '6'}, {0.0, 1, '0'}, {'5', 2, '5'}};
  for (const Move& m : moves) {
    ASSERT_EQ(SetBRELKCCDParam(h, BRELKCCD_CFW, m.target), 0u) << m.target;
    EXPECT_EQ(wheel(h), kMoving) << m.target;
    // Any new target is refused while the wheel turns.
    EXPECT_EQ(SetBRELKCCDParam(h, BRELKCCD_CFW, '1'), kError) << "a new target while moving";
    // Half a second before the steps are done, the wheel still reads as moving. The last half
    // second brings it to the slot.
    BrelkSimAdvance(m.seconds - 0.5);
    EXPECT_EQ(wheel(h), kMoving) << m.target;
    BrelkSimAdvance(0.5);
    EXPECT_EQ(wheel(h), m.arrived) << m.target;
  }
  // Asking for the slot the wheel is on succeeds and starts no motion.
  EXPECT_EQ(SetBRELKCCDParam(h, BRELKCCD_CFW, 5), 0u) << "the present slot";
  EXPECT_EQ(wheel(h), '5');
  // Refused targets include values just outside '0'..'6' as characters (47, 55) and as numbers (7,
  // -1), fractions, 'N' itself (78), NaN and infinity. None of them moves the wheel.
  for (double refused : {7.0, -1.0, 47.0, 55.0, 2.5, 51.5, 78.0, double(NAN), double(INFINITY)}) {
    EXPECT_EQ(SetBRELKCCDParam(h, BRELKCCD_CFW, refused), kError) << refused;
    EXPECT_EQ(wheel(h), '5') << refused;
  }
  // SIM-COLOR has no wheel, so any target fails.
  EXPECT_EQ(SetBRELKCCDParam(ready("SIM-COLOR"), BRELKCCD_CFW, '3'), kError);
}

TEST_F(SimulatorTest, SingleExposureLastsTheExposureTimeUnlessCancelled) {
  BrelkCcdHandle* h = ready();
  // An exposure of 2e6 lasts 2 simulated seconds, as the checks at 1.5 s and 2 s show.
  ASSERT_EQ(SetBRELKCCDParam(h, BRELKCCD_EXPOSURE, 2e6), 0u);
  ASSERT_EQ(ExpBRELKCCDSingleFrame(h), 0u);
  // The exposure time can be changed during an exposure; it applies to the next one, which here
  // lasts 5 s.
  EXPECT_EQ(SetBRELKCCDParam(h, BRELKCCD_EXPOSURE, 5e6), 0u) << "the next exposure's time";
  // Changing the ROI, the read mode or the init is refused while an exposure runs.
  EXPECT_EQ(SetBRELKCCDResolution(h, 0, 0, 100, 100), kError) << "ROI while exposing";
  EXPECT_EQ(SetBRELKCCDReadMode(h, 1), kError) << "read mode while exposing";
  EXPECT_EQ(InitBRELKCCD(h), kError) << "init while exposing";
  BrelkSimAdvance(1.5);
  EXPECT_EQ(ExpBRELKCCDSingleFrame(h), kError) << "still exposing";
  BrelkSimAdvance(0.5);
  ASSERT_EQ(ExpBRELKCCDSingleFrame(h), 0u) << "the 2 s exposure is over";
  // The 5 s exposure started at the previous line, so at 4.5 s it is still running.
  BrelkSimAdvance(4.5);
  EXPECT_EQ(ExpBRELKCCDSingleFrame(h), kError) << "the 5 s exposure runs";
  EXPECT_EQ(CancelBRELKCCDExposingAndReadout(h), 0u);
  EXPECT_EQ(ExpBRELKCCDSingleFrame(h), 0u) << "cancelled";
  EXPECT_EQ(CancelBRELKCCDExposingAndReadout(h), 0u);
  // A cancel with nothing running still returns 0.
  EXPECT_EQ(CancelBRELKCCDExposingAndReadout(h), 0u) << "nothing to cancel";
  ASSERT_EQ(ExpBRELKCCDSingleFrame(h), 0u);
  ASSERT_EQ(CloseBRELKCCD(h), 0u);
  ready();
  // Closing ended the running exposure, so a new one can begin on the reopened camera.
  EXPECT_EQ(ExpBRELKCCDSingleFrame(h), 0u) << "close ended the exposure";
}

TEST_F(SimulatorTest, LiveAndSingleExcludeEachOther) {
  BrelkCcdHandle* h = ready();
  ASSERT_EQ(BeginBRELKCCDLive(h), 0u);
  EXPECT_EQ(BeginBRELKCCDLive(h), kError) << "live twice";
  EXPECT_EQ(ExpBRELKCCDSingleFrame(h), kError) << "single during live";
  // A cancel returns 0 during live, but live keeps running: a single frame stays refused, even an
  // hour later.
  EXPECT_EQ(CancelBRELKCCDExposingAndReadout(h), 0u);
  EXPECT_EQ(ExpBRELKCCDSingleFrame(h), kError) << "cancel stopped live";
  BrelkSimAdvance(3600);
  EXPECT_EQ(ExpBRELKCCDSingleFrame(h), kError) << "live ended by itself";
  ASSERT_EQ(StopBRELKCCDLive(h), 0u);
  // Stopping live twice returns 0 both times.
  EXPECT_EQ(StopBRELKCCDLive(h), 0u) << "nothing live to stop";
  ASSERT_EQ(ExpBRELKCCDSingleFrame(h), 0u);
  EXPECT_EQ(BeginBRELKCCDLive(h), kError) << "live during single";
  // Stopping live does not end a single exposure, so live stays refused until the cancel.
  EXPECT_EQ(StopBRELKCCDLive(h), 0u);
  EXPECT_EQ(BeginBRELKCCDLive(h), kError) << "stopping live ended the single exposure";
  ASSERT_EQ(CancelBRELKCCDExposingAndReadout(h), 0u);
  EXPECT_EQ(BeginBRELKCCDLive(h), 0u);
}

TEST_F(SimulatorTest, ScriptsOverrideTheCameraInAnyState) {
  // Nothing is open: the scripts answer all the same.
  ASSERT_EQ(BrelkSimScript("InitBRELKCCD", BRELKSIM_ANY_CONTROL, 0), 0);
  ASSERT_EQ(BrelkSimScript("GetBRELKCCDParam", BRELKCCD_CURRENT_TEMPERATURE, -12.5), 0);
  ASSERT_EQ(BrelkSimScript("SetBRELKCCDParam", BRELKSIM_ANY_CONTROL, 7), 0);
  EXPECT_EQ(InitBRELKCCD(nullptr), 0u);
  EXPECT_EQ(temperature(nullptr), -12.5);
  EXPECT_EQ(SetBRELKCCDParam(nullptr, BRELKCCD_GAIN, 999), 7u);
  const double written[] = {1, 2, 3, 4};
  // The mask's set bits pick which outputs are written: 0x5 sets bits 0 and 2, so only the first
  // and third outputs get 1 and 3 and the others keep 9. The call itself has no result script, so
  // it still fails on the null handle.
  ASSERT_EQ(BrelkSimScriptOutputs("GetBRELKCCDEffectiveArea", 4, written, 0x5), 0);
  std::vector<uint32_t> area{9, 9, 9, 9};
  EXPECT_EQ(GetBRELKCCDEffectiveArea(nullptr, &area[0], &area[1], &area[2], &area[3]), kError);
  EXPECT_EQ(area, (std::vector<uint32_t>{1, 9, 3, 9}));

  // A scripted -1 keeps the call from the camera; a control's script beats
  // the one for every control.
  BrelkSimReset();
  BrelkSimSetManualClock(1);
  BrelkCcdHandle* h = ready();
  // A control's own script takes precedence over the one for every control, so the gain is refused
  // and keeps its value of 0.
  ASSERT_EQ(BrelkSimScript("SetBRELKCCDParam", BRELKCCD_GAIN, -1), 0);
  ASSERT_EQ(BrelkSimScript("SetBRELKCCDParam", BRELKSIM_ANY_CONTROL, 0), 0);
  ASSERT_EQ(BrelkSimScript("ExpBRELKCCDSingleFrame", BRELKSIM_ANY_CONTROL, -1), 0);
  ASSERT_EQ(BrelkSimScript("IsBRELKCCDControlAvailable", BRELKCCD_HUMIDITY, 0), 0);
  EXPECT_EQ(SetBRELKCCDParam(h, BRELKCCD_GAIN, 30), kError);
  EXPECT_EQ(GetBRELKCCDParam(h, BRELKCCD_GAIN), 0.0) << "a scripted failure applied the value";
  // A scripted 0 still lets the camera act on a valid value, so '3' starts the wheel, and still
  // ignores an invalid one, so a PWM of 306 leaves 0.
  EXPECT_EQ(SetBRELKCCDParam(h, BRELKCCD_CFW, '3'), 0u);
  EXPECT_EQ(wheel(h), kMoving) << "a scripted success still moves the wheel";
  EXPECT_EQ(SetBRELKCCDParam(h, BRELKCCD_COOLER_PWM, 306), 0u) << "scripted success of a refused value";
  EXPECT_EQ(pwm(h), 0.0);
  EXPECT_EQ(ExpBRELKCCDSingleFrame(h), kError);
  // The scripted -1 refused the single frame without starting it, so live can begin.
  EXPECT_EQ(BeginBRELKCCDLive(h), 0u) << "a scripted failure started an exposure";
  EXPECT_EQ(IsBRELKCCDControlAvailable(h, BRELKCCD_HUMIDITY), 0u);
  // Only the humidity availability was scripted. SIM-MONO lacks pressure, so that call gets the
  // camera's own refusal.
  EXPECT_EQ(IsBRELKCCDControlAvailable(h, BRELKCCD_PRESSURE), kError);
  // Scripting an unknown operation returns -1.
  EXPECT_EQ(BrelkSimScript("NoSuchOperation", BRELKSIM_ANY_CONTROL, 0), -1);

  BrelkSimReset();
  // The reset removed the init script, so init on a null handle fails again. The reset also
  // emptied the journal, which now holds only this call.
  EXPECT_EQ(InitBRELKCCD(nullptr), kError) << "reset keeps a script";
  EXPECT_EQ(BrelkSimJournalSize(), 1u);
  EXPECT_STREQ(BrelkSimJournalEntry(0), "InitBRELKCCD()");
}

// A counted script answers only the calls it would answer anyway, that many
// times, and then leaves them to what answered before it.
TEST_F(SimulatorTest, CountedScriptsAnswerTheirNextCallsThenFallBack) {
  BrelkCcdHandle* h = ready();
  ASSERT_EQ(BrelkSimScriptNext("SetBRELKCCDParam", BRELKCCD_GAIN, -1, 2), 0);
  // The script counts only the calls for its own control, so the offset set leaves both gain
  // refusals to come.
  EXPECT_EQ(SetBRELKCCDParam(h, BRELKCCD_OFFSET, 40), 0u) << "another control used up the count";
  EXPECT_EQ(SetBRELKCCDParam(h, BRELKCCD_GAIN, 30), kError);
  EXPECT_EQ(GetBRELKCCDParam(h, BRELKCCD_GAIN), 0.0) << "a scripted failure applied the value";
  EXPECT_EQ(SetBRELKCCDParam(h, BRELKCCD_GAIN, 30), kError);
  // After two scripted answers, the third gain set gets the camera's own answer, and the value is
  // applied.
  EXPECT_EQ(SetBRELKCCDParam(h, BRELKCCD_GAIN, 30), 0u) << "the camera's own answer after the count";
  EXPECT_EQ(GetBRELKCCDParam(h, BRELKCCD_GAIN), 30.0);

  // After a control's counted script, the script for every control answers.
  ASSERT_EQ(BrelkSimScript("SetBRELKCCDParam", BRELKSIM_ANY_CONTROL, 7), 0);
  ASSERT_EQ(BrelkSimScriptNext("SetBRELKCCDParam", BRELKCCD_GAIN, -1, 1), 0);
  EXPECT_EQ(SetBRELKCCDParam(h, BRELKCCD_GAIN, 40), kError);
  // Once the gain's counted script is used up, the uncounted script for every control answers,
  // again and again.
  EXPECT_EQ(SetBRELKCCDParam(h, BRELKCCD_GAIN, 40), 7u);
  EXPECT_EQ(SetBRELKCCDParam(h, BRELKCCD_GAIN, 40), 7u);

  // A counted script for every control counts every control's calls; one
  // for the same key replaces it, counted or not.
  ASSERT_EQ(BrelkSimScriptNext("SetBRELKCCDParam", BRELKSIM_ANY_CONTROL, 5, 2), 0);
  // A counted script for every control replaces the uncounted 7 under the same key. It answers two
  // calls of any control, and after them the camera answers 0, not 7.
  EXPECT_EQ(SetBRELKCCDParam(h, BRELKCCD_OFFSET, 41), 5u);
  EXPECT_EQ(SetBRELKCCDParam(h, BRELKCCD_GAIN, 41), 5u);
  EXPECT_EQ(SetBRELKCCDParam(h, BRELKCCD_GAIN, 42), 0u);
  ASSERT_EQ(BrelkSimScriptNext("GetBRELKCCDParam", BRELKCCD_CURRENT_TEMPERATURE, -12.5, 1), 0);
  // An uncounted script for the same key replaces the counted one, so 99 answers every read.
  ASSERT_EQ(BrelkSimScript("GetBRELKCCDParam", BRELKCCD_CURRENT_TEMPERATURE, 99), 0);
  EXPECT_EQ(temperature(h), 99.0);
  EXPECT_EQ(temperature(h), 99.0);
  ASSERT_EQ(BrelkSimScriptNext("GetBRELKCCDParam", BRELKCCD_CURRENT_TEMPERATURE, -12.5, 1), 0);
  EXPECT_EQ(temperature(h), -12.5);
  // The counted -12.5 replaced the 99 as well, so after its one answer the sensor's own 20 comes
  // back.
  EXPECT_EQ(temperature(h), 20.0) << "the sensor's own reading after the count";

  // Calls with a null handle count too: the script answers them.
  ASSERT_EQ(BrelkSimScriptNext("ExpBRELKCCDSingleFrame", BRELKSIM_ANY_CONTROL, 0, 1), 0);
  EXPECT_EQ(ExpBRELKCCDSingleFrame(nullptr), 0u);
  // The two null-handle calls used up the count of one, so the second gets the camera's own
  // refusal.
  EXPECT_EQ(ExpBRELKCCDSingleFrame(nullptr), kError);

  EXPECT_EQ(BrelkSimScriptNext("SetBRELKCCDParam", BRELKCCD_GAIN, -1, 0), -1) << "a count of 0";
  EXPECT_EQ(BrelkSimScriptNext("NoSuchOperation", BRELKSIM_ANY_CONTROL, -1, 1), -1);
  // A count of 0 or an unknown operation sets no script, so the gain set is answered by the
  // camera.
  EXPECT_EQ(SetBRELKCCDParam(h, BRELKCCD_GAIN, 43), 0u) << "a refused script was set";
}

TEST_F(SimulatorTest, UnscriptingLeavesTheCamerasAsTheyAre) {
  BrelkCcdHandle* h = ready();
  ASSERT_EQ(SetBRELKCCDParam(h, BRELKCCD_GAIN, 30), 0u);
  ASSERT_EQ(SetBRELKCCDParam(h, BRELKCCD_CFW, '3'), 0u);
  BrelkSimAdvance(1);
  ASSERT_EQ(BrelkSimScript("SetBRELKCCDParam", BRELKCCD_GAIN, -1), 0);
  ASSERT_EQ(BrelkSimScript("SetBRELKCCDParam", BRELKSIM_ANY_CONTROL, 5), 0);
  ASSERT_EQ(BrelkSimScript("GetBRELKCCDEffectiveArea", BRELKSIM_ANY_CONTROL, -1), 0);
  const double written[] = {1, 2, 3, 4};
  ASSERT_EQ(BrelkSimScriptOutputs("GetBRELKCCDEffectiveArea", 4, written, 0xF), 0);

  // One control's script goes; the one for every control answers it now.
  ASSERT_EQ(BrelkSimUnscript("SetBRELKCCDParam", BRELKCCD_GAIN), 0);
  // With the gain's own script gone, the script for every control answers 5 instead.
  EXPECT_EQ(SetBRELKCCDParam(h, BRELKCCD_GAIN, 50), 5u);
  // Removing a script that was never set still returns 0.
  ASSERT_EQ(BrelkSimUnscript("SetBRELKCCDParam", BRELKCCD_OFFSET), 0) << "nothing to remove";
  ASSERT_EQ(BrelkSimUnscript("SetBRELKCCDParam", BRELKSIM_ANY_CONTROL), 0);
  EXPECT_EQ(SetBRELKCCDParam(h, BRELKCCD_GAIN, 60), 0u);
  EXPECT_EQ(GetBRELKCCDParam(h, BRELKCCD_GAIN), 60.0);

  // Every script of an operation and its scripted outputs go at once.
  std::vector<uint32_t> area{9, 9, 9, 9};
  // The -1 result and the outputs scripted with mask 0xF both apply: all four outputs are written
  // and the call fails.
  EXPECT_EQ(GetBRELKCCDEffectiveArea(h, &area[0], &area[1], &area[2], &area[3]), kError);
  EXPECT_EQ(area, (std::vector<uint32_t>{1, 2, 3, 4}));
  ASSERT_EQ(BrelkSimUnscriptAll("GetBRELKCCDEffectiveArea"), 0);
  EXPECT_EQ(GetBRELKCCDEffectiveArea(h, &area[0], &area[1], &area[2], &area[3]), 0u);
  // UnscriptAll removes the result script and the output script together, so the camera's own
  // effective area of SIM-MONO comes back.
  EXPECT_EQ(area, (std::vector<uint32_t>{48, 24, 3008, 2008}));
  ASSERT_EQ(BrelkSimScript("SetBRELKCCDParam", BRELKCCD_GAIN, -1), 0);
  ASSERT_EQ(BrelkSimScript("SetBRELKCCDParam", BRELKSIM_ANY_CONTROL, -1), 0);
  ASSERT_EQ(BrelkSimUnscriptAll("SetBRELKCCDParam"), 0);
  EXPECT_EQ(SetBRELKCCDParam(h, BRELKCCD_GAIN, 70), 0u);
  EXPECT_EQ(SetBRELKCCDParam(h, BRELKCCD_OFFSET, 70), 0u);

  // The camera carried on: still initialised, the wheel still on its way.
  EXPECT_EQ(wheel(h), kMoving);
  BrelkSimAdvance(2);
  // The wheel left '0' for '3' at the start, which takes 3 s. One second passed before the scripts
  // and two more here, so it has arrived, with no script disturbing it.
  EXPECT_EQ(wheel(h), '3');
  EXPECT_EQ(BrelkSimUnscript("NoSuchOperation", BRELKSIM_ANY_CONTROL), -1);
  EXPECT_EQ(BrelkSimUnscriptAll("NoSuchOperation"), -1);
  // An unknown operation name and a null name are both refused.
  EXPECT_EQ(BrelkSimUnscriptAll(nullptr), -1);
}

// Only 0 means anything for a handle. Any other scripted open must leave
// both cameras answering exactly as after an unscripted open.
TEST_F(SimulatorTest, AScriptedOpenOtherThanZeroOpensAsUsual) {
  // Each night starts from a reset and runs the same calls on both cameras. It returns every
  // answer together with the journal, so the scripted runs must match the unscripted one call by
  // call.
  auto night = [](double script, bool scripted) {
    BrelkSimReset();
    BrelkSimSetManualClock(1);
    if (scripted) {
      EXPECT_EQ(BrelkSimScript("OpenBRELKCCD", BRELKSIM_ANY_CONTROL, script), 0);
    }
    BrelkCcdHandle* mono = ready("SIM-MONO");
    BrelkCcdHandle* colour = ready("SIM-COLOR");
    std::vector<double> answers = use(mono);
    for (BrelkCcdHandle* h : {OpenBRELKCCD("SIM-MONO"), OpenBRELKCCD("SIM-COLOR")}) {
      answers.push_back(signedResult(IsBRELKCCDControlAvailable(h, BRELKCCD_HUMIDITY)));
      answers.push_back(GetBRELKCCDParam(h, BRELKCCD_HUMIDITY));
      answers.push_back(signedResult(IsBRELKCCDControlAvailable(h, BRELKCCD_CFW)));
      answers.push_back(signedResult(SetBRELKCCDParam(h, BRELKCCD_CFW, '3')));
      answers.push_back(wheel(h));
    }
    BrelkSimAdvance(3);
    answers.push_back(wheel(mono));
    answers.push_back(GetBRELKCCDParam(colour, BRELKCCD_PRESSURE));
    return std::make_pair(answers, brelksim::journal());
  };
  const auto unscripted = night(0, false);
  // use() gives 12 answers, SIM-MONO's loop adds five at positions 12 to 16, and SIM-COLOR's
  // humidity availability sits at 17. Position 18 is therefore SIM-COLOR's humidity reading, 45.
  ASSERT_EQ(unscripted.first[kUsed.size() + 6], 45.0) << "SIM-COLOR's humidity";
  // The scripted values 1, -1, 7 and NaN each leave the answers and the journal the same as the
  // unscripted run.
  for (double script : {1.0, -1.0, 7.0, double(NAN)}) EXPECT_EQ(night(script, true), unscripted) << script;

  // 0 fails the opens it answers, and only those when counted.
  BrelkSimReset();
  ASSERT_EQ(BrelkSimScriptNext("OpenBRELKCCD", BRELKSIM_ANY_CONTROL, 0, 1), 0);
  EXPECT_EQ(OpenBRELKCCD("SIM-MONO"), nullptr);
  // The count of one failed only the first open; the second opens as usual.
  EXPECT_NE(OpenBRELKCCD("SIM-MONO"), nullptr);
}

TEST_F(SimulatorTest, TheClockIsManualOnlyWhenAskedAndResetBringsBackTheRealOne) {
  // After the fixture's reset, the real clock ran briefly before the manual clock was switched on,
  // so the start time lies between 0 and 1 s.
  const double start = BrelkSimNow();  // the moments between the reset and the manual clock
  EXPECT_GE(start, 0.0);
  EXPECT_LT(start, 1.0);
  BrelkSimAdvance(1.5);
  // Non-positive, NaN and infinite steps are ignored, so only the 1.5 s step counts.
  for (double ignored : {-1.0, 0.0, double(NAN), double(INFINITY)}) BrelkSimAdvance(ignored);
  EXPECT_EQ(BrelkSimNow(), start + 1.5);

  // Back on the real clock, time goes on from where it stood.
  BrelkSimSetTimeScale(1e9);  // one simulated second per real nanosecond
  BrelkSimSetManualClock(0);
  // Switching back to the real clock continues from the time reached, without jumping back.
  EXPECT_GE(BrelkSimNow(), start + 1.5);
  double now = BrelkSimNow();
  // At 1e9 simulated seconds per real second, 1000 simulated seconds take about a real
  // microsecond. The loop stops after a million reads so a clock that does not run cannot hang the
  // test.
  for (int i = 0; i < 1000000 && now < 1000; ++i) now = BrelkSimNow();
  EXPECT_GE(now, 1000.0) << "the scaled real clock does not run";
  BrelkSimSetManualClock(1);
  now = BrelkSimNow();
  // The manual clock, once on again, stays where it stands between reads.
  EXPECT_EQ(BrelkSimNow(), now) << "the manual clock moved by itself";

  BrelkSimReset();
  // A reset puts back scale 1 and a time near 0.
  EXPECT_LT(BrelkSimNow(), 1.0) << "reset kept the scale or the time";
  EXPECT_GE(BrelkSimNow(), 0.0);
}

}  // namespace

namespace {

// A night of polling must not grow the simulator: the journal keeps only its
// newest lines, and can be switched off.
TEST_F(SimulatorTest, JournalKeepsItsNewestLinesAndCanBeSwitchedOff) {
  BrelkCcdHandle* h = ready();
  // Clearing first keeps ready()'s own calls out of the count.
  BrelkSimJournalClear();
  // Reading controls 0 to 7 in turn, LIMIT + 5 times, drops the oldest five (i = 0 to 4), so entry
  // 0 is the read of control 5. The last entry, i = LIMIT + 4, reads control 4 only when the limit
  // is a multiple of 8.
  for (uint32_t i = 0; i < BRELKSIM_JOURNAL_LIMIT + 5; ++i) GetBRELKCCDParam(h, i % 8);
  ASSERT_EQ(BrelkSimJournalSize(), static_cast<size_t>(BRELKSIM_JOURNAL_LIMIT));
  EXPECT_STREQ(BrelkSimJournalEntry(0), "GetBRELKCCDParam(5)");
  EXPECT_STREQ(BrelkSimJournalEntry(BRELKSIM_JOURNAL_LIMIT - 1), "GetBRELKCCDParam(4)");

  BrelkSimSetJournal(0);
  // With the journal switched off, this read adds no line, and the size stays at the limit.
  GetBRELKCCDParam(h, BRELKCCD_GAIN);
  EXPECT_EQ(BrelkSimJournalSize(), static_cast<size_t>(BRELKSIM_JOURNAL_LIMIT));
  BrelkSimReset();
  OpenBRELKCCD("SIM-MONO");
  // The reset emptied the journal and switched it back on, so the open is the only line.
  ASSERT_EQ(BrelkSimJournalSize(), 1u);
  EXPECT_STREQ(BrelkSimJournalEntry(0), "OpenBRELKCCD(\"SIM-MONO\")");
}

}  // namespace
