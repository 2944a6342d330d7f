// [bad, keys, signature, flat] = brelklines(bytes, starts, ends, raw, empty):
// the record reader's checks of a record file's lines by their bytes, in one
// pass (brelk.internal.readRecord). Vectorised .m code needs several passes
// and arrays of positions for what is a byte state machine here: strings,
// escapes, depth. Not an SDK function: it needs no camera library.
//
//   bytes  the file, a uint8 column
//   starts, ends, raw  each line's first and last byte of content (a BOM and
//          the CR before an LF are not content) and its last byte, CR
//          included: double columns, one row a line
//   empty  starts > ends, a logical column
//
// A line that is not empty is bad when it is not one object { ... } whole,
// holds a NUL or bytes that are not UTF-8 (overlong forms, surrogates, codes
// above U+10FFFF), leaves a string open, nests brackets outside strings
// deeper than 4 or closes its object before its end, has a key with no
// opening quote in the line, a key inside that is not a field name, a key at
// its top longer than 63 bytes, no key, or other than a comma at its top
// between two top keys (one value a key). A key is the string before a
// quote that follows a letter, digit or _ and is followed by a colon. For a
// line that is not bad: keys, its number of top keys; signature, the number
// of its set of top keys (1, 2, ... in the order the sets first come; the
// same bytes in the same order are the same set); and in flat, a copy of
// the bytes, its braces and top keys with their colon made spaces, so that
// the line is the list of its values. Empty and bad lines have 0 and 0, and
// their bytes stay as they are. Misuse raises brelk:brelklines:invalidValue.
//
// [bad, keys, signature, flat, starts, ends] = brelklines(bytes) finds the
// lines itself (split at LF; a CR before it and a BOM before line 1 are not
// content), as the reader wants them: a pass over the bytes less in .m.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "mex.h"

#if defined(_WIN32)
#  define BRELKLINES_EXPORT __declspec(dllexport)
#else
#  define BRELKLINES_EXPORT __attribute__((visibility("default")))
#endif

namespace {

constexpr size_t kLongestKey = 63;  // a field name's limit in MATLAB
constexpr int64_t kDeepest = 4;

// What a byte is to the scan; most are nothing.
enum Kind : uint8_t { kPlain, kQuote, kBackslash, kOpen, kOpenBrace, kClose, kComma };

struct Table {
  Kind kind[256];
  bool name[256];  // a letter, digit or _
  constexpr Table() : kind(), name() {
    for (int c = 0; c < 256; ++c) {
      kind[c] = kPlain;
      name[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    }
    kind[static_cast<int>('"')] = kQuote;
    kind[static_cast<int>('\\')] = kBackslash;
    kind[static_cast<int>('[')] = kOpen;
    kind[static_cast<int>('{')] = kOpenBrace;
    kind[static_cast<int>(']')] = kClose;
    kind[static_cast<int>('}')] = kClose;
    kind[static_cast<int>(',')] = kComma;
  }
};
constexpr Table kTable;

// No NUL, and well-formed UTF-8: a lead byte followed by as many
// continuation bytes as it says, in the ranges of RFC 3629.
bool cleanText(const uint8_t* p, const uint8_t* end) {
  while (p < end) {
    // Eight bytes at a time where all are ASCII and none is NUL, as most are.
    constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
    while (end - p >= 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      if (((word | ((word - kOnes) & ~word)) & kHighs) != 0) break;
      p += 8;
    }
    if (p == end) break;
    const uint8_t c = *p;
    if (c != 0 && c < 0x80) {
      ++p;
      continue;
    }
    if (c == 0 || c < 0xC2 || c > 0xF4) return false;
    const ptrdiff_t need = c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    if (end - p <= need) return false;
    for (ptrdiff_t j = 1; j <= need; ++j)
      if ((p[j] & 0xC0) != 0x80) return false;
    const uint8_t second = p[1];
    if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second > 0x9F) || (c == 0xF0 && second < 0x90) ||
        (c == 0xF4 && second > 0x8F)) {
      return false;
    }
    p += need + 1;
  }
  return true;
}

// A key inside: a letter, then letters, digits or _, 63 at most, as
// jsondecode keeps it without renaming.
bool fieldName(const uint8_t* p, size_t n) {
  if (n == 0 || n > kLongestKey) return false;
  if (!((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) return false;
  for (size_t i = 1; i < n; ++i)
    if (!kTable.name[p[i]]) return false;
  return true;
}

struct Key {
  size_t open;   // its opening quote
  size_t close;  // its closing quote, before the colon
  int64_t depth;  // the depth outside strings there (64 bits: long has 32 on Windows)
  bool top;
};

struct Lines {
  const uint8_t* bytes;
  const double* starts;  // 1-based, as the caller's
  const double* ends;
  const double* raw;
  const mxLogical* empty;
  size_t count;
};

struct Results {
  mxLogical* bad;
  double* keys;
  double* signature;
  uint8_t* flat;
};

// Whether a line is bad, by its content from..to (0-based, inclusive) and
// all its bytes head..before end, a BOM and a CR included; its keys, and
// how many are at its top.
bool scanLine(const uint8_t* b, size_t head, size_t end, size_t from, size_t to, std::vector<Key>& keys,
              size_t& top) {
  keys.clear();
  top = 0;
  bool bad = b[from] != '{' || b[to] != '}' || !cleanText(b + head, b + end);
  size_t quotes = 0, run = 0, brackets = 0, braces = 0, closed = 0, commas = 0;
  int64_t depth = 0;
  bool deep = false, orphan = false;
  size_t previous = 0;  // the last quote, valid once quotes > 0
  for (size_t i = from; i <= to; ++i) {
    if (kTable.kind[b[i]] == kPlain) {  // most bytes: to the next that is not, in a loop of its own
      run = 0;
      while (i < to && kTable.kind[b[i + 1]] == kPlain) ++i;
      continue;
    }
    const Kind kind = kTable.kind[b[i]];
    if (kind == kBackslash) {
      ++run;
      continue;
    }
    const bool escaped = run % 2 == 1;
    run = 0;
    if (kind == kQuote) {
      if (escaped) continue;
      // A key ends here: a quote after a name's byte, before a colon. The
      // string it closes began at the quote before, which must be in the line.
      if (i > from && i < to && b[i + 1] == ':' && kTable.name[b[i - 1]]) {
        if (quotes == 0) {
          orphan = true;
        } else {
          keys.push_back(Key{previous, i, depth, false});
        }
      }
      previous = i;
      ++quotes;
      continue;
    }
    if (quotes % 2 == 1) continue;  // inside a string
    if (kind == kComma) {
      commas += depth == 1;
      continue;
    }
    ++brackets;
    if (kind == kClose) {
      --depth;
    } else {
      ++depth;
      braces += kind == kOpenBrace;
    }
    deep = deep || depth > kDeepest;
    closed += depth <= 0;
  }
  bad = bad || quotes % 2 == 1 || brackets == 0 || closed != 1 || depth != 0 || deep || orphan;
  // A line with one object only has its keys at its top; in one with more,
  // a key is at the top where the depth before it is 1.
  for (Key& key : keys) {
    const size_t span = key.close - key.open - 1;
    key.top = braces <= 1 || key.depth == 1;
    if (key.top) {
      ++top;
      bad = bad || span > kLongestKey;
    } else {
      bad = bad || !fieldName(b + key.open + 1, span);
    }
  }
  // One value a top key: as many commas between them at the top. Else the
  // line's values, decoded with others', could make up for another line's.
  return bad || top == 0 || commas != top - 1;
}

// A hash of this file's own, so that the map's code made here is internal
// to it: with std::hash's alone it would be exported where a build has no
// version script (mkoctfile's).
struct SetHash {
  size_t operator()(const std::string& keys) const { return std::hash<std::string>()(keys); }
};

void scan(const Lines& in, const Results& out) {
  std::vector<Key> keys;
  std::string set;  // a line's top keys, each its length and its bytes
  std::unordered_map<std::string, double, SetHash> sets;
  const uint8_t* b = in.bytes;
  size_t head = 0;
  for (size_t k = 0; k < in.count; ++k) {
    const size_t end = static_cast<size_t>(in.raw[k]);  // the line's bytes end before it: its LF
    const size_t nextHead = end + 1;
    out.bad[k] = false;
    out.keys[k] = 0;
    out.signature[k] = 0;
    if (in.empty[k]) {
      head = nextHead;
      continue;
    }
    const size_t from = static_cast<size_t>(in.starts[k]) - 1;
    const size_t to = static_cast<size_t>(in.ends[k]) - 1;
    size_t top = 0;
    if (scanLine(b, head, end, from, to, keys, top)) {
      out.bad[k] = true;
      head = nextHead;
      continue;
    }
    set.clear();
    for (const Key& key : keys) {
      if (!key.top) continue;
      const size_t span = key.close - key.open - 1;
      set += static_cast<char>(span);
      set.append(reinterpret_cast<const char*>(b + key.open + 1), span);
      std::memset(out.flat + key.open, ' ', span + 3);  // quotes, key and colon
    }
    out.flat[from] = ' ';
    out.flat[to] = ' ';
    out.keys[k] = static_cast<double>(top);
    auto found = sets.find(set);
    if (found == sets.end()) found = sets.emplace(set, static_cast<double>(sets.size() + 1)).first;
    out.signature[k] = found->second;
    head = nextHead;
  }
}

// --- the inputs ------------------------------------------------------------------

bool column(const mxArray* a) {
  return mxGetNumberOfDimensions(a) == 2 && (mxGetN(a) == 1 || mxGetNumberOfElements(a) == 0);
}

bool whole(double v) { return std::isfinite(v) && v == std::floor(v); }

// The inputs checked, Lines filled; false with the refusal's text if they
// are not as they should be. No std::string: its templates made here would
// be exported where a build has no version script (mkoctfile's).
using Refusal = char[256];
bool refuse(Refusal& refusal, const char* text) {
  std::snprintf(refusal, sizeof refusal, "%s", text);
  return false;
}

bool check(int nlhs, int nrhs, const mxArray* prhs[], Lines& in, size_t& size, Refusal& refusal) {
  if (!(nrhs == 5 && nlhs <= 4) && !(nrhs == 1 && nlhs <= 6)) {
    return refuse(refusal, "usage: [bad, keys, signature, flat] = brelklines(bytes, starts, ends, raw, empty), or "
                           "[bad, keys, signature, flat, starts, ends] = brelklines(bytes)");
  }
  const mxArray* bytes = prhs[0];
  if (mxGetClassID(bytes) != mxUINT8_CLASS || mxIsComplex(bytes) || mxIsSparse(bytes) || !column(bytes))
    return refuse(refusal, "the bytes must be a uint8 column.");
  size = mxGetNumberOfElements(bytes);
  in.bytes = size ? static_cast<const uint8_t*>(mxGetData(bytes)) : nullptr;
  if (nrhs == 1) return true;  // the bounds are found here: lines of the bytes
  const char* names[3] = {"starts", "ends", "raw"};
  const double* positions[3] = {nullptr, nullptr, nullptr};
  in.count = mxGetNumberOfElements(prhs[1]);
  for (int j = 0; j < 3; ++j) {
    const mxArray* a = prhs[1 + j];
    if (mxGetClassID(a) != mxDOUBLE_CLASS || mxIsComplex(a) || mxIsSparse(a) || !column(a) ||
        mxGetNumberOfElements(a) != in.count) {
      std::snprintf(refusal, sizeof refusal, "%s must be a real double column, as long as starts.", names[j]);
      return false;
    }
    positions[j] = in.count ? mxGetPr(a) : nullptr;
  }
  const mxArray* empty = prhs[4];
  if (!mxIsLogical(empty) || mxIsSparse(empty) || !column(empty) || mxGetNumberOfElements(empty) != in.count)
    return refuse(refusal, "empty must be a logical column, as long as starts.");
  in.starts = positions[0];
  in.ends = positions[1];
  in.raw = positions[2];
  in.empty = in.count ? static_cast<const mxLogical*>(mxGetData(empty)) : nullptr;
  // Lines one after the other, an LF between: each line's bytes from the
  // byte after the last one's LF to raw, its content within them. So every
  // byte read is one of the bytes.
  double head = 1;
  const double last = static_cast<double>(size);
  for (size_t k = 0; k < in.count; ++k) {
    const double s = in.starts[k], e = in.ends[k], r = in.raw[k];
    if (!whole(s) || !whole(e) || !whole(r) || r < head - 1 || r > last || s < head || s > r + 1 || e < s - 1 ||
        e > r) {
      std::snprintf(refusal, sizeof refusal, "line %zu's starts, ends and raw are not a line of the bytes.", k + 1);
      return false;
    }
    if ((in.empty[k] != 0) != (s > e)) {
      std::snprintf(refusal, sizeof refusal, "line %zu's empty is not starts > ends.", k + 1);
      return false;
    }
    head = r + 2;
  }
  return true;
}

mxArray* makeColumn(size_t n, mxClassID id) {
  return id == mxLOGICAL_CLASS ? mxCreateLogicalMatrix(n, 1) : mxCreateNumericMatrix(n, 1, id, mxREAL);
}

// The lines of the bytes, as the reader takes them: split at each LF, the
// last one without its LF; a CR before an LF, and a UTF-8 byte-order mark
// before line 1, are not content. Filled in arrays made by the caller.
size_t lineCount(const uint8_t* b, size_t size) {
  if (size == 0) return 0;
  size_t count = b[size - 1] != '\n';
  for (const uint8_t* p = b; (p = static_cast<const uint8_t*>(std::memchr(p, '\n', b + size - p))) != nullptr; ++p)
    ++count;
  return count;
}

void findLines(const uint8_t* b, size_t size, double* starts, double* ends, double* raw, mxLogical* empty) {
  size_t head = 0, k = 0;  // 0-based
  while (head < size) {
    const uint8_t* lf = static_cast<const uint8_t*>(std::memchr(b + head, '\n', size - head));
    const size_t end = lf ? static_cast<size_t>(lf - b) : size;  // after the line's last byte
    size_t last = end;  // after its content
    if (last > head && b[last - 1] == '\r') --last;
    starts[k] = static_cast<double>(head + 1);
    ends[k] = static_cast<double>(last);
    raw[k] = static_cast<double>(end);
    ++k;
    head = end + 1;
  }
  if (k > 0 && size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) starts[0] = 4;
  for (size_t j = 0; j < k; ++j) empty[j] = starts[j] > ends[j];
}

// The work, its containers gone when it returns; false if memory ran out.
bool run(const Lines& in, const Results& out) {
  try {
    scan(in, out);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

extern "C" BRELKLINES_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  Lines in{};
  size_t size = 0;
  Refusal refusal = "";
  if (!check(nlhs, nrhs, prhs, in, size, refusal)) mexErrMsgIdAndTxt("brelk:brelklines:invalidValue", "%s", refusal);
  // Given only the bytes: the lines found here, their starts and ends
  // returned, raw and empty dropped after.
  mxArray* found[4] = {nullptr, nullptr, nullptr, nullptr};
  if (nrhs == 1) {
    in.count = lineCount(in.bytes, size);
    for (int j = 0; j < 3; ++j) found[j] = makeColumn(in.count, mxDOUBLE_CLASS);
    found[3] = makeColumn(in.count, mxLOGICAL_CLASS);
    findLines(in.bytes, size, mxGetPr(found[0]), mxGetPr(found[1]), mxGetPr(found[2]),
              static_cast<mxLogical*>(mxGetData(found[3])));
    in.starts = mxGetPr(found[0]);
    in.ends = mxGetPr(found[1]);
    in.raw = mxGetPr(found[2]);
    in.empty = static_cast<const mxLogical*>(mxGetData(found[3]));
  }
  mxArray* flat = mxCreateNumericArray(mxGetNumberOfDimensions(prhs[0]), mxGetDimensions(prhs[0]), mxUINT8_CLASS,
                                       mxREAL);
  mxArray* bad = makeColumn(in.count, mxLOGICAL_CLASS);
  mxArray* keys = makeColumn(in.count, mxDOUBLE_CLASS);
  mxArray* signature = makeColumn(in.count, mxDOUBLE_CLASS);
  Results out{static_cast<mxLogical*>(mxGetData(bad)), mxGetPr(keys), mxGetPr(signature),
              static_cast<uint8_t*>(mxGetData(flat))};
  if (size) std::memcpy(out.flat, in.bytes, size);
  const bool done = run(in, out);
  mxArray* results[6] = {bad, keys, signature, flat, found[0], found[1]};
  for (int j = 0; j < 6; ++j) {
    if (done && (j == 0 || j < nlhs)) {
      plhs[j] = results[j];
    } else if (results[j]) {
      mxDestroyArray(results[j]);
    }
  }
  for (mxArray* a : {found[2], found[3]})
    if (a) mxDestroyArray(a);
  if (!done) mexErrMsgIdAndTxt("brelk:brelklines:outOfMemory", "brelklines ran out of memory.");
}

#ifndef BRELK_HOST_ADDS_API_VERSION
extern "C" BRELKLINES_EXPORT void mexfilerequiredapiversion(unsigned int* builtByRelease,
                                                            unsigned int* targetApiVersion) {
  *builtByRelease = 0x0002020B;
  *targetApiVersion = 0x07300000;
}
#endif
