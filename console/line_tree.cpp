/*
 * Keeps a sequence of lines as a binary tree ordered by position, with the nodes in one pool and
 * handles as links. Split and Merge cut and join sequences by relinking nodes, and refresh the
 * counts of each relinked node on the way back up. The lookups steer by those counts, going down
 * one path without visiting the other lines. Released handles are reused before the pool grows.
 */
#include "console/line_tree.h"

namespace relay::console {

LineTree::Handle LineTree::Make(VisualLine line) {
  Node node;
  node.length = static_cast<std::int32_t>(line.length);
  node.end = line.end;
  Handle handle;
  if (free_.empty()) {
    handle = static_cast<Handle>(nodes_.size());
    nodes_.push_back(node);
  } else {
    handle = free_.back();
    free_.pop_back();
    // Overwriting the whole node also resets its child links, which still hold those of the
    // handle's former use.
    nodes_[handle] = node;
  }
  Update(handle);
  return handle;
}

void LineTree::Release(Handle tree) {
  if (tree == kEmpty) return;
  Release(nodes_[tree].left);
  Release(nodes_[tree].right);
  free_.push_back(tree);
}

void LineTree::Clear() {
  // Swapping with an empty vector gives up the capacity, which clear() would keep. Every handle
  // given out before is invalid afterwards.
  std::vector<Node>().swap(nodes_);
  std::vector<Handle>().swap(free_);
}

// All lines of `left` come before those of `right`. The root with the higher priority stays on
// top, so only the facing edges of the two trees are merged.
LineTree::Handle LineTree::Merge(Handle left, Handle right) {
  if (left == kEmpty) return right;
  if (right == kEmpty) return left;
  if (Priority(left) > Priority(right)) {
    nodes_[left].right = Merge(nodes_[left].right, right);
    Update(left);
    return left;
  }
  nodes_[right].left = Merge(left, nodes_[right].left);
  Update(right);
  return right;
}

std::pair<LineTree::Handle, LineTree::Handle> LineTree::Split(Handle tree, std::int64_t count) {
  if (tree == kEmpty) return {kEmpty, kEmpty};
  Node& node = nodes_[tree];
  const std::int64_t left_lines = Lines(node.left);
  if (count <= left_lines) {
    auto [first, rest] = Split(node.left, count);
    nodes_[tree].left = rest;
    Update(tree);
    return {first, tree};
  }
  // This node and its left subtree belong to the first part. With 2 lines on the left and a count
  // of 4, 4 - 2 - 1 = 1 line is still to come from the right.
  auto [first, rest] = Split(node.right, count - left_lines - 1);
  nodes_[tree].right = first;
  Update(tree);
  return {tree, rest};
}

VisualLine LineTree::At(Handle tree, std::int64_t index) const {
  while (tree != kEmpty) {
    const Node& node = nodes_[tree];
    const std::int64_t left_lines = Lines(node.left);
    if (index < left_lines) {
      tree = node.left;
    } else if (index == left_lines) {
      return {node.length, node.end};
    } else {
      index -= left_lines + 1;
      tree = node.right;
    }
  }
  return {};
}

// Needs a tree that holds `index`, since the last node on the path is the one changed.
LineTree::Handle LineTree::Set(Handle tree, std::int64_t index, VisualLine line) {
  path_.clear();
  for (Handle node = tree; node != kEmpty;) {
    path_.push_back(node);
    const std::int64_t left_lines = Lines(nodes_[node].left);
    if (index == left_lines) break;
    if (index < left_lines) {
      node = nodes_[node].left;
    } else {
      index -= left_lines + 1;
      node = nodes_[node].right;
    }
  }
  nodes_[path_.back()].length = static_cast<std::int32_t>(line.length);
  nodes_[path_.back()].end = line.end;
  // Deepest node first, because each Update sums the counts its children already hold.
  for (auto node = path_.rbegin(); node != path_.rend(); ++node) Update(*node);
  return tree;
}

// For lengths 5, 3 and 4, index 2 gives 8; index 3, one past the last line, gives the total of 12.
std::int64_t LineTree::StartOf(Handle tree, std::int64_t index) const {
  std::int64_t start = 0;
  while (tree != kEmpty) {
    const Node& node = nodes_[tree];
    const std::int64_t left_lines = Lines(node.left);
    if (index <= left_lines) {
      if (index == left_lines) return start + Chars(node.left);
      tree = node.left;
    } else {
      start += Chars(node.left) + node.length;
      index -= left_lines + 1;
      tree = node.right;
    }
  }
  return start;
}

// With lines starting at 0, 5 and 8, offset 5 gives 1 and offset 6 gives 2.
std::int64_t LineTree::StartingBefore(Handle tree, std::int64_t offset) const {
  std::int64_t count = 0;
  std::int64_t base = 0;
  while (tree != kEmpty) {
    const Node& node = nodes_[tree];
    const std::int64_t start = base + Chars(node.left);
    if (start < offset) {
      count += Lines(node.left) + 1;
      base = start + node.length;
      tree = node.right;
    } else {
      tree = node.left;
    }
  }
  return count;
}

std::int64_t LineTree::LeadingForced(Handle tree) const {
  std::int64_t count = 0;
  while (tree != kEmpty) {
    const Node& node = nodes_[tree];
    // An unforced line on the left ends the run before this node is reached.
    if (Unforced(node.left) > 0) {
      tree = node.left;
    } else if (node.end != LineEnd::kForced) {
      return count + Lines(node.left);
    } else {
      count += Lines(node.left) + 1;
      tree = node.right;
    }
  }
  return count;
}

// Reads only the direct children, so their counts must be current first.
void LineTree::Update(Handle handle) {
  Node& node = nodes_[handle];
  node.lines = static_cast<std::int32_t>(1 + Lines(node.left) + Lines(node.right));
  node.chars = node.length + Chars(node.left) + Chars(node.right);
  node.unforced = static_cast<std::int32_t>((node.end == LineEnd::kForced ? 0 : 1) +
                                            Unforced(node.left) + Unforced(node.right));
}

// A treap needs priorities that look random against the lines' order; the
// finaliser of MurmurHash3 gives that for consecutive handles.
std::uint32_t LineTree::Priority(Handle node) {
  auto h = static_cast<std::uint32_t>(node);
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

}  // namespace relay::console
