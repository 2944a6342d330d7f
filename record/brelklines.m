%BRELKLINES Which lines of a record file are whole lines, by their bytes.
%   [bad, keys, signature, flat] = brelklines(bytes, starts, ends, raw, empty)
%   checks the lines of a record file (brelk.readLog and
%   brelk.Sequence.resume read them through it; see doc/record-format.md)
%   in one pass over its bytes, for the reader to decode only the lines
%   that can be whole lines of the format.
%
%   bytes is the file, a uint8 column. starts, ends and raw are double
%   columns, a row a line: each line's first and last byte of content (a
%   UTF-8 byte-order mark before line 1 and the CR before an LF are not
%   content; a line with none has ends below starts) and its last byte, its
%   CR included; empty is the logical column starts > ends. The lines follow
%   each other, an LF between two.
%
%   bad is true for a line with content that is not one JSON object whole:
%   not { first and } last, a NUL byte, bytes that are not UTF-8 (an
%   overlong form, a surrogate, a code above U+10FFFF), a string left open,
%   brackets outside strings nested deeper than 4 or closing the object
%   before its end, a key with no opening quote in the line, a key inside
%   that is not a field name (a letter, then letters, digits or _, 63 at
%   most), a key at the top longer than 63 bytes, no key, or other than one
%   comma outside strings at depth 1 between two top keys (one value a
%   key: a line short of a value and one with a value more, decoded
%   together, would make up for each other). A key is the
%   text before a quote that follows a letter, a digit or _ and comes before
%   a colon. Empty lines are not bad.
%
%   For a line that is not bad nor empty: keys is its number of keys at the
%   top of its object, and signature the number of its set of top keys, 1,
%   2, ... in the order the sets first come: lines with the same keys,
%   byte for byte, in the same order, have the same. flat is bytes with each
%   such line's braces and top keys, their quotes and colon, made spaces,
%   so that the line is the list of its values. Empty and bad lines have
%   keys and signature 0, and keep their bytes in flat.
%
%   [bad, keys, signature, flat, starts, ends] = brelklines(bytes) finds
%   the lines itself, as the reader takes them: the bytes split at each LF,
%   the last line without one; a CR before an LF, and a UTF-8 byte-order
%   mark before line 1, are not content. It returns their starts and ends
%   (empty is starts > ends) with the same results.
%
%   Inputs of another class or shape, or positions that are not lines of
%   the bytes, raise brelk:brelklines:invalidValue.
%
%   Example
%     bytes = uint8(['{"Time":1,"Event":"a"}' 10 'x' 10 '{"Time":2,"Event":"b"}'])';
%     [bad, keys, signature] = brelklines(bytes, [1; 24; 26], [22; 24; 47], [22; 24; 47], false(3, 1))
%
%   See also brelk.readLog, brelk.Sequence.
