// brelkfile, the record's file operations, called as MATLAB calls it: each
// operation happened on disk or says the system's reason; misuse raises.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mex_fixture.h"
#include "mexhost_loader.h"

#if defined(_WIN32)
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  include <process.h>
#  include <windows.h>
#else
#  include <unistd.h>
#endif

namespace {

using mextest::bytes;
using mextest::number;
using mextest::text;

// Holds the output slots of one gateway call, all starting null, and destroys every slot when it
// goes out of scope, so a test can read outputs without freeing them.
struct Answer {
  std::vector<mxArray*> outputs;
  explicit Answer(size_t n) : outputs(n, nullptr) {}
  // call returns an Answer by value; after a vector move the source is empty, so its destructor
  // frees nothing and each array is destroyed once.
  Answer(Answer&& other) noexcept : outputs(std::move(other.outputs)) {}
  Answer& operator=(Answer&&) = delete;
  ~Answer() {
    for (mxArray* a : outputs) mxDestroyArray(a);
  }
  // Records a test failure unless output i is a 1-by-1 logical, and returns false for a null slot
  // rather than reading through it.
  bool flag(size_t i = 0) const {
    EXPECT_TRUE(outputs[i] && mxIsLogical(outputs[i]) && mxGetNumberOfElements(outputs[i]) == 1);
    return outputs[i] && *static_cast<const mxLogical*>(mxGetData(outputs[i]));
  }
  // A char row as UTF-8.
  std::string str(size_t i) const {
    const mxArray* a = outputs[i];
    // Accepts a 1-by-N row or any empty char array, whatever its shape.
    EXPECT_TRUE(a && mxIsChar(a) && (mxGetM(a) == 1 || mxGetNumberOfElements(a) == 0));
    std::string out;
    if (!a) return out;
    const mxChar* c = mxGetChars(a);
    for (size_t k = 0; k < mxGetNumberOfElements(a); ++k) {
      const unsigned u = c[k];
      // Each 16-bit unit is encoded on its own: for example é, 0xE9, is below 0x800 and becomes
      // 0xC0|(0xE9>>6)=0xC3 then 0x80|(0xE9&0x3F)=0xA9.
      if (u < 0x80) {
        out += static_cast<char>(u);
      } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
      } else {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
      }
    }
    return out;
  }
};

// Loads the gateway once, on first use, from the build's module folder; a failed load is reported
// once and the null gateway is kept, so every later call runs nothing.
mexhost::Gateway gateway() {
  static mexhost::Gateway entry = [] {
    std::string error;
    const std::string path = std::string(BRELK_MEX_DIR) + "/brelkfile." + BRELK_MEX_EXT;
    mexhost::Gateway g = mexhost::loadGateway(path, error);
    if (!g) ADD_FAILURE() << "cannot load " << path << ": " << error;
    return g;
  }();
  return entry;
}

// A UTF-8 path as a 16-bit char row, as MATLAB hands it over.
mxArray* path(const std::string& utf8) {
  std::u16string wide;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    // Decodes UTF-8 into 16-bit units: C3 A9 gives ((0xC3&0x1F)<<6)|(0xA9&0x3F)=0xE9, é, consuming
    // the second byte through ++i.
    if (b < 0x80) {
      wide += static_cast<char16_t>(b);
    } else {  // two-byte sequences are all these tests use
      wide += static_cast<char16_t>(((b & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    }
  }
  return text(wide);
}

// Always allocates at least one output slot, even for nlhs 0, then destroys every input, so each
// array passed in belongs to call.
Answer call(int nlhs, std::vector<mxArray*> inputs) {
  Answer answer(static_cast<size_t>(nlhs > 1 ? nlhs : 1));
  // The gateway takes const inputs, so a const-pointer copy of the list is passed.
  std::vector<const mxArray*> in(inputs.begin(), inputs.end());
  if (mexhost::Gateway g = gateway()) g(nlhs, answer.outputs.data(), static_cast<int>(in.size()), in.data());
  for (mxArray* a : inputs) mxDestroyArray(a);
  return answer;
}

// A 1-by-1 logical input, used as the sync argument.
mxArray* flag(bool value) {
  mxArray* a = mxCreateLogicalMatrix(1, 1);
  *static_cast<mxLogical*>(mxGetData(a)) = value;
  return a;
}

// A file's bytes, by its UTF-8 name (widened on Windows, as brelkfile does).
std::string contents(const std::string& file) {
#if defined(_WIN32)
  // Sized to the byte count, which is enough because UTF-8 never yields more UTF-16 units than
  // bytes; the resize then keeps only the units converted.
  std::wstring wide(file.size(), L'\0');
  wide.resize(static_cast<size_t>(
      MultiByteToWideChar(CP_UTF8, 0, file.data(), static_cast<int>(file.size()), &wide[0], static_cast<int>(wide.size()))));
  std::FILE* in = _wfopen(wide.c_str(), L"rb");
#else
  std::FILE* in = std::fopen(file.c_str(), "rb");
#endif
  std::string text;
  // A missing or unreadable file reads as the empty string, so tests compare contents rather than
  // check for errors.
  if (!in) return text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
  std::fclose(in);
  return text;
}

// The text strerror gives for the code, which brelkfile's failure messages are compared against
// off Windows.
std::string systemReason(int error) { return std::strerror(error); }

// Gives each test its own folder, named by process id and a counter, and checks that a test leaves
// no more live arrays than it found.
class BrelkfileTest : public testing::Test {
 protected:
  void SetUp() override {
    static int serial = 0;
#if defined(_WIN32)
    const int pid = _getpid();
#else
    const int pid = getpid();
#endif
    folder_ = testing::TempDir() + "brelkfile-" + std::to_string(pid) + "-" + std::to_string(++serial);
    // Asks brelkfile that the new name is missing before making it, so a leftover folder fails the
    // test instead of being reused.
    ASSERT_TRUE(call(2, {text(u"kind"), path(folder_)}).str(0) == "missing");
#if defined(_WIN32)
    ASSERT_EQ(std::system(("mkdir \"" + folder_ + "\"").c_str()), 0);
#else
    ASSERT_EQ(std::system(("mkdir '" + folder_ + "'").c_str()), 0);
#endif
    // Counted after the setup calls, whose Answers are already destroyed, so TearDown compares
    // against the arrays that existed before the test body.
    live_ = mexhost_live_arrays();
    // Clears any scripted failures so each test starts with real file operations.
    call(0, {text(u"unscript")});
  }
  void TearDown() override {
    // Clears scripting the test may have set before the count, so the script's own state is part
    // of what is compared.
    call(0, {text(u"unscript")});
    EXPECT_EQ(mexhost_live_arrays(), live_) << "arrays leaked";
#if defined(_WIN32)
    std::system(("rmdir /s /q \"" + folder_ + "\"").c_str());
#else
    std::system(("rm -rf '" + folder_ + "'").c_str());
#endif
  }
  // Joins with "/" on every platform.
  std::string in(const std::string& name) const { return folder_ + "/" + name; }

  std::string folder_;
  size_t live_ = 0;
};

TEST_F(BrelkfileTest, AppendsWriteEveryByteAtTheEndUnderTheNameGiven) {
  const std::string file = in("r\xC3\xA9sum\xC3\xA9.jsonl");  // "résumé": a UTF-16 name, a UTF-8 file name
  const std::string line1 = "{\"Name\":\"\xC3\xA9\"}\n", line2(70000, 'x');
  // Sync is on for the first line and off for the second, a 70000-byte line, so both settings are
  // exercised and each write is checked byte for byte.
  for (const auto& [line, sync] : {std::make_pair(line1, true), std::make_pair(line2, false)}) {
    Answer a = call(2, {text(u"append"), path(file), bytes(line, false), flag(sync)});
    // On failure the second output, the reason, is printed.
    EXPECT_TRUE(a.flag()) << a.str(1);
    EXPECT_EQ(a.str(1), "");
  }
  const std::string written = contents(file);
  // On mismatch only the size and the first 20 bytes are printed, not the whole 70000-byte line.
  EXPECT_TRUE(written == line1 + line2) << written.size() << " bytes, " << written.substr(0, 20);
  // An empty row writes nothing and creates the file; 1 and 0 stand for true and false.
  Answer empty = call(1, {text(u"append"), path(in("empty")), mextest::empty(mxUINT8_CLASS), number(1)});
  EXPECT_TRUE(empty.flag());
  EXPECT_EQ(call(1, {text(u"kind"), path(in("empty"))}).str(0), "file");
}

TEST_F(BrelkfileTest, FailuresSayTheSystemsReasonAndNeverRaise) {
  struct Case {
    const char* what;
    std::vector<mxArray*> inputs;
    int error;
  };
  // The parent folders do not exist, so opening the file fails with ENOENT.
  const std::string missing = in("no/such/folder/x.jsonl");
  std::vector<Case> cases;
  cases.push_back({"append in a missing folder", {text(u"append"), path(missing), bytes("x\n", false), flag(true)}, ENOENT});
  cases.push_back({"create in a missing folder", {text(u"create"), path(missing), bytes("x", false)}, ENOENT});
  cases.push_back({"rename of a missing file", {text(u"rename"), path(in("none")), path(in("other"))}, ENOENT});
  cases.push_back({"remove of a missing file", {text(u"remove"), path(in("none"))}, ENOENT});
#if !defined(_WIN32)
  // /dev/full opens but fails every write with ENOSPC, so this case reaches the write itself
  // rather than the open.
  cases.push_back({"a full device", {text(u"append"), path("/dev/full"), bytes("x\n", false), flag(false)}, ENOSPC});
#endif
  // Each case must return false; off Windows the reason must equal strerror's text for the listed
  // errno exactly.
  for (Case& c : cases) {
    Answer a = call(2, c.inputs);
    EXPECT_FALSE(a.flag()) << c.what;
#if defined(_WIN32)
    EXPECT_NE(a.str(1), "") << c.what;  // FormatMessage's words
#else
    EXPECT_EQ(a.str(1), systemReason(c.error)) << c.what;
#endif
  }
}

TEST_F(BrelkfileTest, CreateAndRenameNeverReplaceAFileAndReplaceAlwaysDoes) {
  const std::string lock = in("night.jsonl.lock"), aside = in("night.jsonl.lock.stale");
  // create refuses an existing name: the second create fails with EEXIST and the first content
  // stays.
  EXPECT_TRUE(call(1, {text(u"create"), path(lock), bytes("{\"PID\":1}\n", false)}).flag());
  Answer again = call(2, {text(u"create"), path(lock), bytes("{\"PID\":2}\n", false)});
  EXPECT_FALSE(again.flag());
#if !defined(_WIN32)
  EXPECT_EQ(again.str(1), systemReason(EEXIST));
#endif
  EXPECT_EQ(contents(lock), "{\"PID\":1}\n") << "the first one's, untouched";

  // Of two takers renaming the lock aside, the second finds it gone.
  EXPECT_TRUE(call(1, {text(u"rename"), path(lock), path(aside)}).flag());
  EXPECT_FALSE(call(1, {text(u"rename"), path(lock), path(in("another"))}).flag());
  EXPECT_EQ(contents(aside), "{\"PID\":1}\n");
  // A rename onto an existing file is refused and leaves both.
  EXPECT_TRUE(call(1, {text(u"create"), path(lock), bytes("new", false)}).flag());
  EXPECT_FALSE(call(1, {text(u"rename"), path(aside), path(lock)}).flag());
  // One comparison checks both files: the lock holds "new" and the aside file still holds the
  // first record.
  EXPECT_EQ(contents(lock) + contents(aside), "new{\"PID\":1}\n");

  const std::string beat = in("heartbeat");
  // replace overwrites an existing file; after each call the file holds exactly the new text.
  for (const char* text8 : {"first", "second, longer"}) {
    EXPECT_TRUE(call(1, {text(u"replace"), path(beat), bytes(text8, false)}).flag());
    EXPECT_EQ(contents(beat), text8);
  }
  EXPECT_TRUE(call(1, {text(u"remove"), path(beat)}).flag());
  EXPECT_EQ(call(1, {text(u"kind"), path(beat)}).str(0), "missing");
  Answer pid = call(1, {text(u"pid")});
  // The test expects no file named after the target, ".tmp-" and this process's id to remain, for
  // example heartbeat.tmp-4242.
  const std::string temporary = beat + ".tmp-" + std::to_string(static_cast<long>(*mxGetPr(pid.outputs[0])));
  EXPECT_EQ(call(1, {text(u"kind"), path(temporary)}).str(0), "missing") << "no temporary file left";
}

TEST_F(BrelkfileTest, KindTellsFilesFromFoldersDevicesAndNothing) {
  // An empty append still creates f.
  ASSERT_TRUE(call(1, {text(u"append"), path(in("f")), bytes("", false), flag(false)}).flag());
  struct Case {
    std::string path;
    const char* kind;
  };
  std::vector<Case> cases = {{in("f"), "file"}, {folder_, "folder"}, {in("none"), "missing"},
                             {in("none/deeper"), "missing"}};
#if defined(_WIN32)
  cases.push_back({"NUL", "other"});
#else
  cases.push_back({"/dev/null", "other"});
  // A path under a regular file reports "missing", like a path under a missing folder.
  cases.push_back({in("f/under-a-file"), "missing"});
#endif
  for (const Case& c : cases) {
    Answer a = call(2, {text(u"kind"), path(c.path)});
    EXPECT_EQ(a.str(0), c.kind) << c.path;
    // The reason is empty for every kind, missing included, so "missing" is an answer rather than
    // a failure.
    EXPECT_EQ(a.str(1), "") << c.path;
  }
}

TEST_F(BrelkfileTest, CanonicalNamesResolveDotsAndMissingOnesSayWhy) {
  ASSERT_TRUE(call(1, {text(u"append"), path(in("f")), bytes("", false), flag(false)}).flag());
  const std::string name = call(1, {text(u"canonical"), path(in("f"))}).str(0);
  EXPECT_NE(name, "");
  // Two other spellings of the same file: through "/./", and up to the parent and back down by the
  // folder's last name, found after either separator, e.g.
  // /tmp/brelkfile-42-3/../brelkfile-42-3/f.
  for (const std::string& other : {folder_ + "/./f", folder_ + "/../" + folder_.substr(folder_.find_last_of("/\\") + 1) + "/f"})
    EXPECT_EQ(call(1, {text(u"canonical"), path(other)}).str(0), name) << other;
  // A missing file gives an empty name and a non-empty reason.
  Answer missing = call(2, {text(u"canonical"), path(in("none"))});
  EXPECT_EQ(missing.str(0), "");
  EXPECT_NE(missing.str(1), "");
}

TEST_F(BrelkfileTest, TheProcessItsHostAndWhetherAProcessRuns) {
  Answer pid = call(1, {text(u"pid")});
  ASSERT_EQ(mxGetClassID(pid.outputs[0]), mxDOUBLE_CLASS);
#if defined(_WIN32)
  EXPECT_EQ(*mxGetPr(pid.outputs[0]), static_cast<double>(_getpid()));
#else
  EXPECT_EQ(*mxGetPr(pid.outputs[0]), static_cast<double>(getpid()));
#endif
  EXPECT_NE(call(1, {text(u"host")}).str(0), "");
  EXPECT_TRUE(call(1, {text(u"alive"), number(*mxGetPr(pid.outputs[0]))}).flag());
  // 2147483646 is a pid the test expects no process to hold.
  EXPECT_FALSE(call(1, {text(u"alive"), number(2147483646)}).flag()) << "no such process";
#if !defined(_WIN32)
  // Process 1 belongs to another user, yet the test expects it to count as running.
  EXPECT_TRUE(call(1, {text(u"alive"), number(1)}).flag()) << "init: another user's counts";
#endif
}

TEST_F(BrelkfileTest, ScriptedFailuresFailTheNextCallsAndTouchNoFile) {
  const std::string file = in("log.jsonl");
  // Scripts the next two appends to fail with ENOSPC: k=0 and k=1 fail with that reason, k=2
  // writes, so the file holds a single line.
  call(0, {text(u"script"), text(u"append"), text(u"ENOSPC"), number(2)});
  for (int k = 0; k < 3; ++k) {
    Answer a = call(2, {text(u"append"), path(file), bytes("line\n", false), flag(true)});
    EXPECT_EQ(a.flag(), k == 2) << k;
    EXPECT_EQ(a.str(1), k == 2 ? "" : systemReason(ENOSPC)) << k;
  }
  EXPECT_EQ(contents(file), "line\n");
  // Without a count, until unscripted; other operations untouched.
  call(0, {text(u"script"), text(u"create"), text(u"EACCES")});
  // The create stays refused on every try until unscripted, while the append below succeeds.
  for (int k = 0; k < 3; ++k) EXPECT_FALSE(call(1, {text(u"create"), path(in("lock")), bytes("", false)}).flag());
  EXPECT_TRUE(call(1, {text(u"append"), path(file), bytes("", false), flag(false)}).flag());
  call(0, {text(u"unscript")});
  EXPECT_TRUE(call(1, {text(u"create"), path(in("lock")), bytes("", false)}).flag());
}

// Misuse raises brelk:brelkfile:invalidValue (the stand-in host ends the
// program with the identifier); nothing is written.
TEST(BrelkfileDeathTest, MisuseRaisesInvalidValue) {
  // The threadsafe style re-runs the test binary for each death check, so each child starts from a
  // fresh process.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  // Inputs are built by functions called inside EXPECT_DEATH, so the arrays are made in the child
  // process that dies rather than in the parent.
  std::vector<std::pair<const char*, std::vector<mxArray*> (*)()>> cases = {
      {"no operation", [] { return std::vector<mxArray*>{}; }},
      {"a number as the operation", [] { return std::vector<mxArray*>{number(1)}; }},
      {"an unknown operation", [] { return std::vector<mxArray*>{text(u"open")}; }},
      {"too few inputs", [] { return std::vector<mxArray*>{text(u"append"), text(u"x")}; }},
      {"text as the bytes", [] { return std::vector<mxArray*>{text(u"append"), text(u"x"), text(u"abc"), number(0)}; }},
      {"a column of bytes", [] {
         return std::vector<mxArray*>{text(u"append"), text(u"x"), mxCreateNumericMatrix(3, 1, mxUINT8_CLASS, mxREAL),
                                      number(0)};
       }},
      {"sync 2", [] { return std::vector<mxArray*>{text(u"append"), text(u"x"), bytes("a"), number(2)}; }},
      {"an empty file name", [] { return std::vector<mxArray*>{text(u"remove"), text(u"")}; }},
      {"a NUL in the name", [] { return std::vector<mxArray*>{text(u"remove"), text(std::u16string(u"a\0b", 3))}; }},
      {"a lone surrogate", [] { return std::vector<mxArray*>{text(u"kind"), text(std::u16string(1, char16_t(0xD800)))}; }},
      {"pid 0", [] { return std::vector<mxArray*>{text(u"alive"), number(0)}; }},
      {"pid 1.5", [] { return std::vector<mxArray*>{text(u"alive"), number(1.5)}; }},
      {"an unknown error", [] { return std::vector<mxArray*>{text(u"script"), text(u"append"), text(u"EFOO")}; }},
      {"count 0", [] {
         return std::vector<mxArray*>{text(u"script"), text(u"append"), text(u"EIO"), number(0)};
       }},
  };
  for (auto& [what, inputs] : cases) {
    // Each case must end the child with the invalidValue identifier in its output.
    EXPECT_DEATH(call(1, inputs()), "brelk:brelkfile:invalidValue") << what;
  }
}

}  // namespace
