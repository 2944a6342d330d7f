/*
 * Loads each module once from mexDir(), calls its gateway with a chosen nlhs and inputs, and packs
 * the status, printed text, simulator journal and output arrays into a Result that owns and frees
 * those outputs. call() clears the journal and the printed buffer before each call, so a Result
 * holds only that call's traces. It fills the slots past those supplied with a marker to catch any
 * write beyond what the module was given. The input helpers build the uint8, char and double
 * arrays that call() destroys afterwards, and element() reads back outputs of the toolbox's
 * classes. freshCamera() and ModuleTest give each test an initialised camera and check at the end
 * that no array outlived it.
 */
#include "mex_fixture.h"

#include <cmath>
#include <cstdlib>
#include <map>

#include "mexhost_loader.h"

namespace mextest {

namespace {
using mexhost::Gateway;
using mexhost::takePrinted;

// Only successful loads are stored in the map, so a module that failed to load is attempted again,
// and reported again, on each later call.
Gateway gateway(const std::string& module) {
  static std::map<std::string, Gateway> loaded;
  auto it = loaded.find(module);
  if (it != loaded.end()) return it->second;
  const std::string path = mexDir() + "/" + module + "." + BRELK_MEX_EXT;
  std::string error;
  Gateway entry = mexhost::loadGateway(path, error);
  if (!entry) {
    ADD_FAILURE() << "cannot load " << path << ": " << error;  // in every test that calls it
    return nullptr;
  }
  return loaded[module] = entry;
}

// Marks slots the module must not touch.
mxArray* const kUntouched = reinterpret_cast<mxArray*>(static_cast<uintptr_t>(0xDEAD0));
}  // namespace

// The environment variable counts only when it is set and non-empty. The folder is fixed at the
// first call and kept for the rest of the process.
const std::string& mexDir() {
  static const std::string dir = [] {
    const char* given = std::getenv("BRELK_TEST_MEX_DIR");
    return std::string(given && *given ? given : BRELK_MEX_DIR);
  }();
  return dir;
}

mxArray* bytes(const std::string& s, bool terminated) {
  // With terminated, the row is one byte longer than the text, and that last byte keeps the zero
  // that mxCreateNumericMatrix gives every element. For example, bytes("SIM-MONO") is a 1x9 row.
  mxArray* a = mxCreateNumericMatrix(1, s.size() + (terminated ? 1 : 0), mxUINT8_CLASS, mxREAL);
  if (!s.empty()) std::copy(s.begin(), s.end(), static_cast<char*>(mxGetData(a)));
  return a;
}

mxArray* text(const std::u16string& s) {
  const mwSize dims[2] = {1, s.size()};
  mxArray* a = mxCreateCharArray(2, dims);
  if (!s.empty()) std::copy(s.begin(), s.end(), mxGetChars(a));
  return a;
}

mxArray* number(double value) { return mxCreateDoubleScalar(value); }

mxArray* empty(mxClassID id) { return mxCreateNumericMatrix(0, 0, id, mxREAL); }

double element(const mxArray* a, size_t i) {
  const void* data = mxGetData(a);
  switch (mxGetClassID(a)) {
    case mxDOUBLE_CLASS: return static_cast<const double*>(data)[i];
    case mxUINT32_CLASS: return static_cast<const uint32_t*>(data)[i];
    case mxINT32_CLASS: return static_cast<const int32_t*>(data)[i];
    case mxUINT8_CLASS: return static_cast<const uint8_t*>(data)[i];
    default: ADD_FAILURE() << "unexpected output class " << mxGetClassID(a); return NAN;
  }
}

Result::Result(Result&& other) noexcept
    : status(other.status),
      printed(std::move(other.printed)),
      journal(std::move(other.journal)),
      outputs(std::move(other.outputs)) {
  // Clearing the source's vector keeps its destructor from destroying arrays that the new Result
  // now owns; Result has no copy and no move assignment, so this is the only hand-over.
  other.outputs.clear();
}

Result::~Result() {
  for (mxArray* a : outputs) mxDestroyArray(a);
}

size_t Result::outputCount() const {
  size_t n = 0;
  for (const mxArray* a : outputs) n += a != nullptr;
  return n;
}

Result call(const std::string& module, int nlhs, std::vector<mxArray*> inputs) {
  Result r;
  Gateway entry = gateway(module);
  if (!entry) return r;
  BrelkSimJournalClear();
  takePrinted();
  // MATLAB supplies at least one output slot even for nlhs 0, so the status slot always exists.
  // For example, nlhs 0 or 1 gives one slot and nlhs 3 gives three, each followed by eight marker
  // slots.
  const size_t supplied = static_cast<size_t>(nlhs > 1 ? nlhs : 1);
  std::vector<mxArray*> slots(supplied + 8, kUntouched);
  for (size_t i = 0; i < supplied; ++i) slots[i] = nullptr;
  std::vector<const mxArray*> in(inputs.begin(), inputs.end());
  entry(nlhs, slots.data(), static_cast<int>(in.size()), in.data());
  // The inputs are destroyed whatever the module did, which is why tests hand over freshly made
  // arrays and never free them.
  for (mxArray* a : inputs) mxDestroyArray(a);

  for (size_t i = supplied; i < slots.size(); ++i)
    EXPECT_EQ(slots[i], kUntouched) << module << " wrote output slot " << i << " with nlhs " << nlhs;
  // Only the supplied slots pass to the Result. The marker slots are never destroyed, because they
  // hold no array.
  r.outputs.assign(slots.begin(), slots.begin() + static_cast<long>(supplied));
  r.printed = takePrinted();
  r.journal = brelksim::journal();
  const mxArray* status = r.output(0);
  // The status is read only from a real 1x1 int32. Anything else leaves status at 0 and fails the
  // test, and a readable status other than 0 or -1 fails it too.
  if (status && mxGetClassID(status) == mxINT32_CLASS && mxGetNumberOfElements(status) == 1 &&
      !mxIsComplex(status)) {
    r.status = *static_cast<const int32_t*>(mxGetData(status));
    EXPECT_TRUE(r.status == 0 || r.status == -1) << module << " status " << r.status;
  } else {
    ADD_FAILURE() << module << " left no 1x1 int32 status in slot 0";
  }
  return r;
}

// The simulator needs open, read mode, stream mode and init in this order before a camera can be
// used. The journal and printed text are cleared last, so a test sees only the calls it makes
// itself.
void freshCamera(const char* id) {
  BrelkSimReset();
  BrelkCcdHandle* h = OpenBRELKCCD(id);
  ASSERT_NE(h, nullptr) << id;
  ASSERT_EQ(SetBRELKCCDReadMode(h, 0), 0u);
  ASSERT_EQ(SetBRELKCCDStreamMode(h, 0), 0u);
  ASSERT_EQ(InitBRELKCCD(h), 0u);
  BrelkSimJournalClear();
  takePrinted();
}

void script(const char* operation, int32_t control, double result) {
  ASSERT_EQ(BrelkSimScript(operation, control, result), 0) << operation;
}

void script(const char* operation, double result) { script(operation, BRELKSIM_ANY_CONTROL, result); }

void ModuleTest::SetUp() {
  freshCamera();
  // The count is taken after the camera is prepared, and TearDown compares against it, so only an
  // array left alive by the test or a module fails the check.
  liveArrays_ = mexhost_live_arrays();
}

void ModuleTest::TearDown() {
  EXPECT_EQ(mexhost_live_arrays(), liveArrays_) << "arrays leaked";
}

}  // namespace mextest
