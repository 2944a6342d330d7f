// brelklines, the record reader's checks of its lines by their bytes, called
// as MATLAB calls it: exact verdicts, keys, sets and flattened bytes; misuse
// and positions outside the bytes raise, never read past them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "mex_fixture.h"
#include "mexhost_loader.h"

namespace {

mexhost::Gateway gateway() {
  static mexhost::Gateway entry = [] {
    std::string error;
    const std::string path = mextest::mexDir() + "/brelklines." + BRELK_MEX_EXT;
    mexhost::Gateway g = mexhost::loadGateway(path, error);
    if (!g) ADD_FAILURE() << "cannot load " << path << ": " << error;
    return g;
  }();
  return entry;
}

mxArray* column(const std::string& s) {
  mxArray* a = mxCreateNumericMatrix(s.size(), 1, mxUINT8_CLASS, mxREAL);
  if (!s.empty()) std::copy(s.begin(), s.end(), static_cast<char*>(mxGetData(a)));
  return a;
}

mxArray* doubles(const std::vector<double>& v) {
  mxArray* a = mxCreateDoubleMatrix(v.size(), 1, mxREAL);
  std::copy(v.begin(), v.end(), mxGetPr(a));
  return a;
}

mxArray* logicals(const std::vector<bool>& v) {
  mxArray* a = mxCreateLogicalMatrix(v.size(), 1);
  for (size_t i = 0; i < v.size(); ++i) static_cast<mxLogical*>(mxGetData(a))[i] = v[i];
  return a;
}

// What one call gave: each output as doubles, flat as text.
struct Lines {
  std::vector<double> bad, keys, signature, starts, ends;
  std::string flat;
};

std::vector<double> values(const mxArray* a) {
  std::vector<double> out;
  EXPECT_TRUE(a && mxGetN(a) == 1) << "a column";
  if (!a) return out;
  for (size_t i = 0; i < mxGetNumberOfElements(a); ++i)
    out.push_back(mxIsLogical(a) ? static_cast<const mxLogical*>(mxGetData(a))[i] : mextest::element(a, i));
  return out;
}

Lines call(std::vector<mxArray*> inputs, int nlhs = 6) {
  std::vector<mxArray*> outputs(6, nullptr);
  std::vector<const mxArray*> in(inputs.begin(), inputs.end());
  if (mexhost::Gateway g = gateway()) g(nlhs, outputs.data(), static_cast<int>(in.size()), in.data());
  Lines lines;
  EXPECT_TRUE(outputs[0] && mxIsLogical(outputs[0]));
  lines.bad = values(outputs[0]);
  if (nlhs > 1) lines.keys = values(outputs[1]);
  if (nlhs > 2) lines.signature = values(outputs[2]);
  if (nlhs > 3) {
    EXPECT_EQ(mxGetClassID(outputs[3]), mxUINT8_CLASS);
    lines.flat.assign(static_cast<const char*>(mxGetData(outputs[3])), mxGetNumberOfElements(outputs[3]));
  }
  if (nlhs > 4) lines.starts = values(outputs[4]);
  if (nlhs > 5) lines.ends = values(outputs[5]);
  for (size_t i = static_cast<size_t>(nlhs > 1 ? nlhs : 1); i < outputs.size(); ++i)
    EXPECT_EQ(outputs[i], nullptr) << "output " << i + 1 << " not asked for";
  for (mxArray* a : outputs) mxDestroyArray(a);
  for (mxArray* a : inputs) mxDestroyArray(a);
  return lines;
}

Lines of(const std::string& file) { return call({column(file)}); }

class BrelklinesTest : public testing::Test {
 protected:
  void SetUp() override { live_ = mexhost_live_arrays(); }
  void TearDown() override { EXPECT_EQ(mexhost_live_arrays(), live_) << "arrays leaked"; }
  size_t live_ = 0;
};

// A file as a night leaves it: a BOM, CRLF, an empty line, a line cut, a
// last line without its LF. Its good lines' braces and top keys are
// spaces; the others keep their bytes.
TEST_F(BrelklinesTest, AFileItsLinesAndTheirSets) {
  const std::string file =
      "\xEF\xBB\xBF{\"a\":1,\"b\":{\"c\":[2]}}\r\n"  // 1: after a BOM, before a CR
      "\n"                                          // 2: empty
      "{\"a\":\"x\\\"y\",\"b\":3}\n"                 // 3: the same keys, an escaped quote
      "{\"b\":1,\"a\":2}\n"                         // 4: the same keys in another order
      "{\"a\":1,\"b\n"                               // 5: cut
      "{\"ab\":1}";                                 // 6: no LF
  const Lines lines = of(file);
  EXPECT_EQ(lines.bad, (std::vector<double>{0, 0, 0, 0, 1, 0}));
  EXPECT_EQ(lines.keys, (std::vector<double>{2, 0, 2, 2, 0, 1}));
  EXPECT_EQ(lines.signature, (std::vector<double>{1, 0, 1, 2, 0, 3}));
  EXPECT_EQ(lines.starts, (std::vector<double>{4, 27, 28, 47, 61, 71}));
  EXPECT_EQ(lines.ends, (std::vector<double>{24, 26, 45, 59, 69, 78}));
  EXPECT_EQ(lines.flat,
            "\xEF\xBB\xBF     1,    {\"c\":[2]} \r\n"
            "\n"
            "     \"x\\\"y\",    3 \n"
            "     1,    2 \n"
            "{\"a\":1,\"b\n"
            "      1 ");
  // The same lines given by their bounds: the same results.
  const Lines given = call({column(file), doubles({4, 27, 28, 47, 61, 71}), doubles({24, 26, 45, 59, 69, 78}),
                            doubles({25, 26, 45, 59, 69, 78}), logicals({false, true, false, false, false, false})},
                           4);
  EXPECT_EQ(given.bad, lines.bad);
  EXPECT_EQ(given.keys, lines.keys);
  EXPECT_EQ(given.signature, lines.signature);
  EXPECT_EQ(given.flat, lines.flat);
}

// One line alone, bad or not: each rule of the checks at its edge.
TEST_F(BrelklinesTest, EachRuleAtItsEdge) {
  const std::string head = "{\"Time\":1";
  const std::vector<std::pair<std::string, bool>> cases = {  // the line, bad
      {head + "}", false},
      {head + ",\"P\":[[[1]]]}", false},                     // depth 4
      {head + ",\"P\":[[[[1]]]]}", true},                    // depth 5
      {head + ",\"P\":\"[[[[{{{{\"}", false},                // brackets in a string
      {head + ",\"P\":\"a\\\\\"}", false},                  // an escaped backslash before the quote
      {head + ",\"P\":\"a\\\"}", true},                      // an escaped quote: the string left open
      {head + ",\"P\":\"\xF0\x9D\x9B\xBC\xE2\x98\x89\xC3\xA9\"}", false},
      {head + ",\"P\":\"\xED\xA0\x80\"}", true},             // a surrogate
      {head + ",\"P\":\"\xC0\xAF\"}", true},                 // an overlong form
      {head + ",\"P\":\"\xE0\x9F\xBF\"}", true},             // an overlong form of three bytes
      {head + ",\"P\":\"\xF4\x90\x80\x80\"}", true},         // above U+10FFFF
      {head + ",\"P\":\"\xF4\x8F\xBF\xBF\"}", false},        // U+10FFFF
      {head + ",\"P\":\"\xE2\x98\"}", true},                 // cut short
      {head + ",\"P\":\"\x80\"}", true},                     // a lone continuation byte
      {head + ",\"P\":\"a" + std::string(1, '\0') + "b\"}", true},
      {head + ",\"" + std::string(63, 'k') + "\":1}", false},
      {head + ",\"" + std::string(64, 'k') + "\":1}", true},
      {head + ",\"P\":{\"" + std::string(63, 'k') + "\":1}}", false},
      {head + ",\"P\":{\"" + std::string(64, 'k') + "\":1}}", true},
      {head + ",\"P\":{\"1b\":1}}", true},                   // a key inside: no field name
      {head + ",\"P\":{\"_b\":1}}", true},
      {head + ",\"P\":[{\"b1_\":1}]}", false},
      {head + ",\"P\":[\"a b\":1]}", true},                 // one object: every key at its top, a value short
      {head + ",\"P\":[\"a b\":1],2}", false},              // as many values: left to the decoding
      {"{}", true},                                          // no key
      {"{\"a\":1}}", true},                                  // closed before its end
      {"{\"a\":1}{\"b\":2}", true},                          // two objects
      {"{a\":\"b\"\",\"c\":1}", true},                      // a key with no opening quote
      {"\"a\":{\"b\":{}}", true},                            // a key before any bracket
      {"{\"a\":1,2}", true},                                 // a value more than its keys
      {"{\"a\":\"b\":1}", true},                            // a value less
      {"{\"a\":[1,2],\"b\":{\"c\":1,\"d\":[3,{\"e\":4}]}}", false},
      {"{\"a\":1,}", true},
      {" {\"a\":1}", true},
      {"{\"a\":1} ", true},
  };
  for (const auto& [line, bad] : cases) {
    const Lines lines = of(line);
    EXPECT_EQ(lines.bad, std::vector<double>{bad ? 1.0 : 0.0}) << line;
    if (bad) {
      EXPECT_EQ(lines.flat, line) << line;
    }
  }
}

// Misuse raises brelk:brelklines:invalidValue (the stand-in host ends the
// program with the identifier), positions outside the bytes among it.
TEST(BrelklinesDeathTest, MisuseRaisesInvalidValue) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  using Inputs = std::vector<mxArray*>;
  const std::string two = "{\"a\":1}\n{\"b\":2}";
  std::vector<std::pair<const char*, Inputs (*)()>> cases = {
      {"no inputs", [] { return Inputs{}; }},
      {"a row of bytes", [] { return Inputs{mextest::bytes("{}", false)}; }},
      {"text", [] { return Inputs{mextest::text(u"{}")}; }},
      {"doubles", [] { return Inputs{mextest::number(1)}; }},
      {"four inputs", [] { return Inputs{column("{}"), doubles({1}), doubles({2}), doubles({2})}; }},
      {"raw past the bytes", [] {
         return Inputs{column("{}"), doubles({1}), doubles({2}), doubles({3}), logicals({false})};
       }},
      {"starts before the line", [] {
         return Inputs{column("{}\n{}"), doubles({1, 2}), doubles({2, 5}), doubles({2, 5}), logicals({false, false})};
       }},
      {"starts 0", [] { return Inputs{column("{}"), doubles({0}), doubles({2}), doubles({2}), logicals({false})}; }},
      {"ends past raw", [] {
         return Inputs{column("{}\n"), doubles({1}), doubles({3}), doubles({2}), logicals({false})};
       }},
      {"a fraction", [] {
         return Inputs{column("{}"), doubles({1}), doubles({1.5}), doubles({2}), logicals({false})};
       }},
      {"empty not starts > ends", [] {
         return Inputs{column("{}"), doubles({1}), doubles({2}), doubles({2}), logicals({true})};
       }},
      {"ends shorter", [] {
         return Inputs{column("{}"), doubles({1}), doubles({}), doubles({2}), logicals({false})};
       }},
  };
  for (auto& [what, inputs] : cases) {
    EXPECT_DEATH(call(inputs(), 1), "brelk:brelklines:invalidValue") << what;
  }
}

}  // namespace
