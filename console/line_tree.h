#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace relay::console {

// How a visual line ends.
enum class LineEnd : std::uint8_t {
  kHard,    // with a line break, which the line's length counts
  kSpace,   // wrapped after a space
  kForced,  // wrapped inside a word too long for a line: exactly a full line
  kLast,    // the end of the text
};

struct VisualLine {
  std::int64_t length = 0;
  LineEnd end = LineEnd::kLast;
};

// A sequence of visual lines kept as an implicit treap whose subtrees know
// their line and character counts, so finding the line of an offset, the
// offset of a line, and cutting or splicing runs of lines all take O(log n)
// however long the text grows. Trees are handles into one node pool.
class LineTree {
 public:
  using Handle = std::int32_t;
  static constexpr Handle kEmpty = -1;

  Handle Make(VisualLine line);
  void Release(Handle tree);
  void Clear();

  Handle Merge(Handle left, Handle right);
  // {first `count` lines, the rest}
  std::pair<Handle, Handle> Split(Handle tree, std::int64_t count);

  std::int64_t Lines(Handle tree) const { return tree == kEmpty ? 0 : nodes_[tree].lines; }
  std::int64_t Chars(Handle tree) const { return tree == kEmpty ? 0 : nodes_[tree].chars; }
  VisualLine At(Handle tree, std::int64_t index) const;
  // Changes one line in place, returning the (unchanged) root.
  Handle Set(Handle tree, std::int64_t index, VisualLine line);
  std::int64_t StartOf(Handle tree, std::int64_t index) const;
  // How many lines start before `offset`.
  std::int64_t StartingBefore(Handle tree, std::int64_t offset) const;
  // How many lines at the front end in a forced wrap.
  std::int64_t LeadingForced(Handle tree) const;

 private:
  // One per visual line of a long log, so kept to 32 bytes: the heap
  // priority is not stored but hashed from the handle.
  struct Node {
    std::int64_t chars = 0;
    Handle left = kEmpty;
    Handle right = kEmpty;
    std::int32_t length = 0;
    std::int32_t lines = 1;
    std::int32_t unforced = 0;
    LineEnd end = LineEnd::kLast;
  };

  void Update(Handle node);
  static std::uint32_t Priority(Handle node);
  std::int64_t Unforced(Handle tree) const { return tree == kEmpty ? 0 : nodes_[tree].unforced; }

  std::vector<Node> nodes_;
  std::vector<Handle> free_;
  std::vector<Handle> path_;  // reused by Set
};

}  // namespace relay::console
