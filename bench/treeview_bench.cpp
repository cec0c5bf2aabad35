// Nodes.Add of a 10,000-node tree (in display order and in a random order that still adds
// every parent before its children), and a render of a 2,000-node fully open tree. Nodes.Add
// with ASCII and with non-ASCII keys stands beside std::map insertion of the same keys, so the
// cost of key comparison reads as a ratio that does not depend on the machine.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "hx/memory_page.h"
#include "hx/treeview.h"

namespace {

struct Shape {
  std::vector<int> parent;  // -1 for a root
  std::vector<int> order;   // the order in which to add the nodes
};

// A random tree of n nodes where node i's parent is an earlier node (or none).
std::vector<int> RandomParents(int n, std::mt19937& random) {
  std::vector<int> parent(static_cast<std::size_t>(n), -1);
  for (int i = 1; i < n; ++i) {
    if (random() % 10 != 0) parent[i] = static_cast<int>(random() % static_cast<unsigned>(i));
  }
  return parent;
}

// Depth-first: the collection's own order.
std::vector<int> DisplayOrder(const std::vector<int>& parent) {
  std::vector<std::vector<int>> children(parent.size());
  std::vector<int> roots;
  for (std::size_t i = 0; i < parent.size(); ++i) {
    (parent[i] < 0 ? roots : children[static_cast<std::size_t>(parent[i])])
        .push_back(static_cast<int>(i));
  }
  std::vector<int> order;
  std::vector<int> stack(roots.rbegin(), roots.rend());
  while (!stack.empty()) {
    const int node = stack.back();
    stack.pop_back();
    order.push_back(node);
    const auto& kids = children[static_cast<std::size_t>(node)];
    stack.insert(stack.end(), kids.rbegin(), kids.rend());
  }
  return order;
}

// Any order that adds each parent before its children.
std::vector<int> RandomOrder(const std::vector<int>& parent, std::mt19937& random) {
  std::vector<std::vector<int>> children(parent.size());
  std::vector<int> ready;
  for (std::size_t i = 0; i < parent.size(); ++i) {
    (parent[i] < 0 ? ready : children[static_cast<std::size_t>(parent[i])])
        .push_back(static_cast<int>(i));
  }
  std::vector<int> order;
  while (!ready.empty()) {
    std::swap(ready[random() % ready.size()], ready.back());
    const int node = ready.back();
    ready.pop_back();
    order.push_back(node);
    for (int child : children[static_cast<std::size_t>(node)]) ready.push_back(child);
  }
  return order;
}

// prefix followed by the number.
std::string Name(std::string prefix, int number) {
  prefix += std::to_string(number);
  return prefix;
}

void AddAll(hx::ASPNodes& nodes, const Shape& shape, const std::string& prefix = "n") {
  for (const int i : shape.order) {
    const std::string key = Name(prefix, i);
    const int p = shape.parent[static_cast<std::size_t>(i)];
    nodes.Add(p < 0 ? hx::Variant::Missing() : hx::Variant(Name(prefix, p)), hx::tvwChild, key,
              key);
  }
}

void BM_TreeAddDisplayOrder(benchmark::State& state) {
  std::mt19937 random(7);
  Shape shape;
  shape.parent = RandomParents(10000, random);
  shape.order = DisplayOrder(shape.parent);
  for (auto _ : state) {
    hx::ASPNodes nodes;
    AddAll(nodes, shape);
    benchmark::DoNotOptimize(nodes.Count());
  }
}
BENCHMARK(BM_TreeAddDisplayOrder)->Unit(benchmark::kMillisecond);

// The keys of the comparison pairs: plain ASCII, and German, Greek and Cyrillic letters in both
// cases, as a site's own folder or article names would be.
const std::string kAsciiPrefix = "Node";
const std::string kNonAsciiPrefix =
    "\xC3\x84rger-\xCE\xA3\xCF\x89\xCE\xBC\xCE\xB1-"
    "\xD0\xA3\xD0\xB7\xD0\xB5\xD0\xBB";  // Ärger-Σωμα-Узел

// Display order as above, with the keys built from prefix (the same keys as BM_MapInsert).
void BM_NodesAddKeys(benchmark::State& state, const std::string& prefix) {
  std::mt19937 random(7);
  Shape shape;
  shape.parent = RandomParents(10000, random);
  shape.order = DisplayOrder(shape.parent);
  for (auto _ : state) {
    hx::ASPNodes nodes;
    AddAll(nodes, shape, prefix);
    benchmark::DoNotOptimize(nodes.Count());
  }
}
BENCHMARK_CAPTURE(BM_NodesAddKeys, ascii, kAsciiPrefix)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NodesAddKeys, non_ascii, kNonAsciiPrefix)->Unit(benchmark::kMillisecond);

// The yardstick: the keys and texts of BM_NodesAddKeys into a std::map, in the same order.
void BM_MapInsertKeys(benchmark::State& state, const std::string& prefix) {
  std::mt19937 random(7);
  Shape shape;
  shape.parent = RandomParents(10000, random);
  shape.order = DisplayOrder(shape.parent);
  for (auto _ : state) {
    std::map<std::string, std::string> map;
    for (const int i : shape.order) {
      const std::string key = Name(prefix, i);
      map.emplace(key, key);
    }
    benchmark::DoNotOptimize(map.size());
  }
}
BENCHMARK_CAPTURE(BM_MapInsertKeys, ascii, kAsciiPrefix)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MapInsertKeys, non_ascii, kNonAsciiPrefix)->Unit(benchmark::kMillisecond);

void BM_TreeAddRandomOrder(benchmark::State& state) {
  std::mt19937 random(7);
  Shape shape;
  shape.parent = RandomParents(10000, random);
  shape.order = RandomOrder(shape.parent, random);
  for (auto _ : state) {
    hx::ASPNodes nodes;
    AddAll(nodes, shape);
    benchmark::DoNotOptimize(nodes.Count());
  }
}
BENCHMARK(BM_TreeAddRandomOrder)->Unit(benchmark::kMillisecond);

// 20 roots, 10 children each, 9 grandchildren under each child: 2,020 nodes, all open because
// the request names every child (which opens the roots too).
void BM_TreeRenderOpen2000(benchmark::State& state) {
  auto context = std::make_shared<hx::MemoryContext>();
  context->request->url = "/tree.asp";
  hx::ASPTreeView tree;
  tree.OnStartPage(context);
  tree.ImagePath("img/");
  hx::ASPNodes& nodes = *tree.Nodes();
  for (int r = 0; r < 20; ++r) {
    const std::string root = Name("r", r);
    nodes.Add(hx::Variant::Missing(), hx::Variant::Missing(), root, root);
    for (int c = 0; c < 10; ++c) {
      const std::string child = Name(root + "c", c);
      nodes.Add(root, hx::tvwChild, child, child);
      context->request->query.emplace_back("Node", child);
      for (int g = 0; g < 9; ++g) {
        const std::string grand = Name(child + "g", g);
        nodes.Add(child, hx::tvwChild, grand, grand)->URL(Name("page.asp?id=", g));
      }
    }
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string markup = tree.ViewSource();
    bytes = markup.size();
    benchmark::DoNotOptimize(markup.data());
  }
  state.counters["markup_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_TreeRenderOpen2000)->Unit(benchmark::kMillisecond);

}  // namespace
