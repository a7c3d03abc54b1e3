// One of Wine's text hives (user.reg, system.reg) held in memory as the
// bytes of the file plus an index of its key blocks, so that reading costs one
// pass over the file and an edit rewrites only the lines it changes.
//
// The format: a first line "WINE REGISTRY Version 2"; comment lines (";;"),
// "#arch=" options; then key blocks, each a line "[Path\\Of\\Key] <seconds>"
// followed by "#time=", "#class=" and "#link" lines and value lines
// ("name"= or @= then a quoted string, str(N):"...", dword:8 hex digits,
// hex: or hex(N): byte lists continued over lines ending in "\"). Texts are
// escaped: "\\", "\"", C escapes (\n, \t, ...), octal (up to 3 digits) and
// "\x" with up to 4 hex digits giving one UTF-16 unit ("\x" followed by no
// hex digit stands for "x"); "[" and "]" in key names are escaped too. Key
// paths are relative to the hive's root. A key whose only content is subkeys
// has no block of its own: its subkeys' paths imply it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/registry.h"

namespace qm::hive {

// One value line (with its continuation lines) of a key block.
struct ValueLine {
  RegValue value;
  size_t begin = 0, end = 0;  // its bytes in the file, line ends included
};

// A rewrite of the file: byte ranges taken out and texts put in at offsets.
struct Edit {
  std::vector<std::pair<size_t, size_t>> removals;        // [begin, end)
  std::vector<std::pair<size_t, std::string>> insertions;  // at an offset of the old bytes
  bool empty() const { return removals.empty() && insertions.empty(); }
};

class Hive {
 public:
  static constexpr int kRoot = 0;

  // Takes the file's bytes and indexes them. kNotWineHive for another first
  // line or a malformed key line, kTruncated for a file cut short (not ending
  // in a line break, or inside a continued value), kInvalidUtf8 for bytes that
  // are not UTF-8. The hive is empty after a failure.
  // The memory is the caller's choice, freed by the pointer's deleter.
  RegStatus Load(std::shared_ptr<const char> bytes, size_t size);
  // The same for a copy of `bytes`.
  RegStatus Load(std::string_view bytes);
  std::string_view bytes() const { return bytes_; }
  // Whether the file's lines end in CRLF; new lines are written alike.
  bool crlf() const { return crlf_; }

  // The key at the path below the root (components compared ignoring ASCII
  // case); kRoot for no components; -1 when missing.
  int Find(const std::vector<std::string>& components) const;
  // The key's direct subkeys, sorted by name ignoring case.
  std::vector<int> Children(int node) const;
  const std::string& Name(int node) const { return nodes_[node].name; }
  int Parent(int node) const { return nodes_[node].parent; }
  // The key's path below the root, components joined by "\".
  std::string Path(int node) const;
  // The key's values, in file order (the values of a key written in more
  // than one block, as a hand-edited file may hold, in all of them).
  // kNotWineHive when a line of its blocks cannot be read.
  RegStatus Values(int node, std::vector<ValueLine>* values) const;

  // Whether the key has a block of its own (else only its subkeys imply it,
  // and it vanishes with the last of them).
  bool HasBlock(int node) const { return nodes_[node].firstBlock >= 0; }
  // The key's blocks' byte ranges, and those of all below it.
  std::vector<std::pair<size_t, size_t>> TreeRanges(int node) const;
  // The byte offset where a new block for a key below `node` goes: after
  // the last block of `node`'s tree, or at the end of the file.
  size_t InsertionPoint(int node) const;
  // Where a new value line of the key goes: after its last value line (or
  // after its key line and option lines when it has none); npos for a key
  // without a block.
  size_t ValueInsertionPoint(int node) const;

  // The bytes with the edit applied, as pieces to be written one after the
  // other: ranges of the hive's bytes and the texts of `edit`, so that a
  // rewrite never copies the file in memory. Overlapping removals count once.
  std::vector<std::string_view> Apply(const Edit& edit) const;

 private:
  struct Node {
    std::string name;
    int parent = -1;
    int firstChild = -1, nextSibling = -1;
    int firstBlock = -1;  // -1: a key that only its subkeys' paths imply
    int lastBlock = -1;
  };
  struct Block {
    size_t begin = 0, end = 0;  // from its "[" line up to the next "[" line
    size_t bodyBegin = 0;       // the line after the "[" line
    int nextOfSameKey = -1;
  };

  int Child(int parent, std::string_view name) const;
  int AddChild(int parent, std::string name);
  bool Index();

  std::shared_ptr<const char> storage_;
  std::string_view bytes_;  // the whole of storage_
  std::vector<Node> nodes_;
  std::vector<Block> blocks_;
  // (parent, folded name hash) -> node, open addressing; -1 empty.
  std::vector<int> table_;
  std::vector<uint64_t> tableHash_;
  size_t tableUsed_ = 0;
  bool crlf_ = false;
};

// Wine's escaping of a text given as UTF-16 units: "\\", C escapes and
// octal for control characters, "\x" for units above 127 (four digits
// when a hex digit follows), and a backslash before each of `special`.
std::string Escape(std::u16string_view units, std::string_view special);
// Undoes Escape on `raw` (plain UTF-8 passes through). False for invalid
// UTF-8.
bool Unescape(std::string_view raw, std::u16string* units);

// A value line as Wine writes it, line break included ("\n", or "\r\n" for
// a file in CRLF lines).
std::string FormatValueLine(const RegValue& value, bool crlf);
// A key line and its "#time=" line for a new block, as Wine writes them.
std::string FormatKeyLines(const std::string& path, int64_t unixSeconds, bool crlf);

}  // namespace qm::hive
