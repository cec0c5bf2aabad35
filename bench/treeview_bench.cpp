// TreeView: Nodes.Add of 1k to 1M nodes in three orders beside std::map insertion of the same
// keys, the heap bytes per node, renders of large trees beside the copy floor, and a whole
// request (model built through the public API, then Show).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "hx/treeview.h"

namespace {

using hx::Variant;

enum class Order { DepthFirst, BreadthFirst, RandomParent };

struct Shape {
  std::vector<int> parent;  // -1 for a root
  std::vector<int> order;   // the order in which to add the nodes
};

// A random tree of n nodes where node i's parent is an earlier node (or none, one in ten).
std::vector<int> RandomParents(int n, std::mt19937& random) {
  std::vector<int> parent(static_cast<std::size_t>(n), -1);
  for (int i = 1; i < n; ++i) {
    if (random() % 10 != 0) parent[i] = static_cast<int>(random() % static_cast<unsigned>(i));
  }
  return parent;
}

std::vector<std::vector<int>> ChildrenOf(const std::vector<int>& parent, std::vector<int>& roots) {
  std::vector<std::vector<int>> children(parent.size());
  for (std::size_t i = 0; i < parent.size(); ++i) {
    (parent[i] < 0 ? roots : children[static_cast<std::size_t>(parent[i])])
        .push_back(static_cast<int>(i));
  }
  return children;
}

// Depth-first: the collection's own order.
std::vector<int> DepthFirst(const std::vector<int>& parent) {
  std::vector<int> roots;
  const auto children = ChildrenOf(parent, roots);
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

// Level by level.
std::vector<int> BreadthFirst(const std::vector<int>& parent) {
  std::vector<int> roots;
  const auto children = ChildrenOf(parent, roots);
  std::vector<int> order;
  std::deque<int> queue(roots.begin(), roots.end());
  while (!queue.empty()) {
    const int node = queue.front();
    queue.pop_front();
    order.push_back(node);
    for (int child : children[static_cast<std::size_t>(node)]) queue.push_back(child);
  }
  return order;
}

// Any order that adds each parent before its children, the next node drawn at random from
// those whose parent is in.
std::vector<int> RandomParentOrder(const std::vector<int>& parent, std::mt19937& random) {
  std::vector<int> ready;
  const auto children = ChildrenOf(parent, ready);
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

// Keys and texts of about ten characters.
std::string KeyOf(int i) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "key%07d", i);
  return buffer;
}
std::string TextOf(int i) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "Node %05d", i % 100000);
  return buffer;
}

struct AddInput {
  std::vector<Variant> relative, key, text;
};

AddInput MakeInput(int n, Order order) {
  std::mt19937 random(7);
  Shape shape;
  shape.parent = RandomParents(n, random);
  shape.order = order == Order::DepthFirst     ? DepthFirst(shape.parent)
                : order == Order::BreadthFirst ? BreadthFirst(shape.parent)
                                               : RandomParentOrder(shape.parent, random);
  AddInput input;
  for (const int i : shape.order) {
    const int p = shape.parent[static_cast<std::size_t>(i)];
    input.relative.push_back(p < 0 ? Variant::Missing() : Variant(KeyOf(p)));
    input.key.emplace_back(KeyOf(i));
    input.text.emplace_back(TextOf(i));
  }
  return input;
}

// Nodes.Add of every node; bytes_per_node is the allocator's bytes in use after the build less
// those before, over the node count, every index included.
void BM_NodesAdd(benchmark::State& state, Order order) {
  const int n = static_cast<int>(state.range(0));
  const AddInput input = MakeInput(n, order);
  const Variant child(hx::tvwChild);
  double bytesPerNode = 0;
  for (auto _ : state) {
    const std::size_t before = bench::HeapInUse();
    auto nodes = std::make_shared<hx::ASPNodes>();
    for (std::size_t i = 0; i < input.key.size(); ++i) {
      nodes->Add(input.relative[i], child, input.key[i], input.text[i]);
    }
    benchmark::DoNotOptimize(nodes->Count());
    state.PauseTiming();
    bytesPerNode = static_cast<double>(bench::HeapInUse() - before) / n;
    nodes.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["bytes_per_node"] = bytesPerNode;
  state.counters["ns_per_node"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The yardstick: the same keys, each with its node's text, into a std::map in the same order.
void BM_MapInsert(benchmark::State& state, Order order) {
  const int n = static_cast<int>(state.range(0));
  const AddInput input = MakeInput(n, order);
  std::vector<std::string> keys, texts;
  for (std::size_t i = 0; i < input.key.size(); ++i) {
    keys.push_back(*input.key[i].Get<std::string>());
    texts.push_back(*input.text[i].Get<std::string>());
  }
  for (auto _ : state) {
    auto map = std::make_unique<std::map<std::string, std::string>>();
    for (std::size_t i = 0; i < keys.size(); ++i) map->emplace(keys[i], texts[i]);
    benchmark::DoNotOptimize(map->size());
    state.PauseTiming();
    map.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["ns_per_node"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 1k to 1M; a filter of "/1000000" picks the largest, "/1000$" the smallest.
void AddSizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}
BENCHMARK_CAPTURE(BM_NodesAdd, depth_first, Order::DepthFirst)->Apply(AddSizes);
BENCHMARK_CAPTURE(BM_MapInsert, depth_first, Order::DepthFirst)->Apply(AddSizes);
BENCHMARK_CAPTURE(BM_NodesAdd, breadth_first, Order::BreadthFirst)->Apply(AddSizes);
BENCHMARK_CAPTURE(BM_MapInsert, breadth_first, Order::BreadthFirst)->Apply(AddSizes);
BENCHMARK_CAPTURE(BM_NodesAdd, random_parent, Order::RandomParent)->Apply(AddSizes);
BENCHMARK_CAPTURE(BM_MapInsert, random_parent, Order::RandomParent)->Apply(AddSizes);

// Non-ASCII keys (German, Greek and Cyrillic letters in both cases) beside ASCII ones, so the
// cost of folding reads as a ratio.
void BM_NodesAddKeys(benchmark::State& state, const std::string& prefix) {
  const AddInput plain = MakeInput(10000, Order::DepthFirst);
  AddInput input;
  for (std::size_t i = 0; i < plain.key.size(); ++i) {
    const auto& relative = plain.relative[i];
    input.relative.push_back(relative.IsMissing() ? relative
                                                  : Variant(prefix + *relative.Get<std::string>()));
    input.key.emplace_back(prefix + *plain.key[i].Get<std::string>());
    input.text.push_back(plain.text[i]);
  }
  const Variant child(hx::tvwChild);
  for (auto _ : state) {
    hx::ASPNodes nodes;
    for (std::size_t i = 0; i < input.key.size(); ++i) {
      nodes.Add(input.relative[i], child, input.key[i], input.text[i]);
    }
    benchmark::DoNotOptimize(nodes.Count());
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
const std::string kAsciiPrefix = "Node";
const std::string kNonAsciiPrefix =
    "\xC3\x84rger-\xCE\xA3\xCF\x89\xCE\xBC\xCE\xB1-"
    "\xD0\xA3\xD0\xB7\xD0\xB5\xD0\xBB";  // Ärger-Σωμα-Узел
BENCHMARK_CAPTURE(BM_NodesAddKeys, ascii, kAsciiPrefix)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NodesAddKeys, non_ascii, kNonAsciiPrefix)->Unit(benchmark::kMillisecond);

// A control on a page at /app/tree.asp with every Write kept in one buffer.
struct TreePage {
  std::shared_ptr<bench::BufferContext> context = std::make_shared<bench::BufferContext>();
  hx::ASPTreeView tree;
  std::vector<std::shared_ptr<hx::ASPNode>> nodes;

  TreePage() {
    context->request->url = "/app/tree.asp";
    tree.OnStartPage(context);
    tree.ImagePath("images/tree");
  }
  std::shared_ptr<hx::ASPNode> Add(const std::string& parent, const std::string& key) {
    nodes.push_back(tree.Nodes()->Add(parent.empty() ? Variant::Missing() : Variant(parent),
                                      hx::tvwChild, key, "Text of " + key));
    return nodes.back();
  }
};

// 10 roots, 100 children each, 99 grandchildren under each child (100,010 nodes); the
// grandchildren link to a page.
void BuildWideTree(TreePage& page) {
  for (int r = 0; r < 10; ++r) {
    const std::string root = "r" + std::to_string(r);
    page.Add("", root);
    for (int c = 0; c < 100; ++c) {
      const std::string child = root + "c" + std::to_string(c);
      page.Add(root, child);
      for (int g = 0; g < 99; ++g) {
        page.Add(child, child + "g" + std::to_string(g))->URL("page.asp?id=" + std::to_string(g));
      }
    }
  }
}

// Every node marked open (the request-state pass closes each marked node that is not the
// clicked one and opens its ancestors, so every parent ends open).
void BM_TreeRender100kAllOpen(benchmark::State& state) {
  TreePage page;
  BuildWideTree(page);
  page.tree.Style(static_cast<std::int32_t>(state.range(0)));
  bench::TimeRenders(
      state, *page.context->response, page.nodes.size(),
      [&] {
        for (const auto& node : page.nodes) node->EnsureVisible();
      },
      [&] { page.tree.Show(); });
}
BENCHMARK(BM_TreeRender100kAllOpen)
    ->ArgName("style")
    ->Arg(7)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

// The same tree in the modern markup, beside the classic renders above: nested lists whose
// lines and signs the style sheet draws, so a line carries no images for its columns,
// connector or indent. Its texts are escaped by default (encoded:1); encoded:0 is the page
// that turned EncodeTexts off, as the classic renders above leave it.
void BM_TreeRender100kAllOpenModern(benchmark::State& state) {
  TreePage page;
  BuildWideTree(page);
  page.tree.Style(static_cast<std::int32_t>(state.range(0)));
  page.tree.Markup(hx::hxModern);
  if (state.range(1) == 0) page.tree.EncodeTexts(false);
  bench::TimeRenders(
      state, *page.context->response, page.nodes.size(),
      [&] {
        for (const auto& node : page.nodes) node->EnsureVisible();
      },
      [&] { page.tree.Show(); });
}
BENCHMARK(BM_TreeRender100kAllOpenModern)
    ->ArgNames({"style", "encoded"})
    ->Args({7, 1})
    ->Args({0, 1})
    ->Args({7, 0})
    ->Unit(benchmark::kMillisecond);

// The same with AccessibleMarkup: names, ALT texts and aria attributes on every line.
void BM_TreeRender100kAllOpenAccessible(benchmark::State& state) {
  TreePage page;
  BuildWideTree(page);
  page.tree.AccessibleMarkup(true);
  bench::TimeRenders(
      state, *page.context->response, page.nodes.size(),
      [&] {
        for (const auto& node : page.nodes) node->EnsureVisible();
      },
      [&] { page.tree.Show(); });
}
BENCHMARK(BM_TreeRender100kAllOpenAccessible)->Unit(benchmark::kMillisecond);

// Only the roots open (marked through one child each): the walk passes every node, draws 1,010.
void BM_TreeRender100kRootsOpen(benchmark::State& state) {
  TreePage page;
  BuildWideTree(page);
  std::vector<std::shared_ptr<hx::ASPNode>> firstChildren;
  for (const auto& node : page.nodes) {
    if (node->Parent() && !node->Parent()->Parent() && node->Parent()->Child() == node) {
      firstChildren.push_back(node);
    }
  }
  bench::TimeRenders(
      state, *page.context->response, page.nodes.size(),
      [&] {
        for (const auto& node : firstChildren) node->EnsureVisible();
      },
      [&] { page.tree.Show(); });
}
BENCHMARK(BM_TreeRender100kRootsOpen)->Unit(benchmark::kMillisecond);

// A complete ten-way tree six levels deep (111,111 nodes); the request carries the 1,000
// nodes of the fourth level as Node= values, so 11,111 nodes are drawn and every toggle link
// carries the 1,000 values.
void BM_TreeRender111kNodeValues(benchmark::State& state) {
  TreePage page;
  std::vector<std::string> level{""};
  std::vector<std::string> fourth;
  int next = 0;
  for (int depth = 0; depth < 6; ++depth) {
    std::vector<std::string> below;
    for (const std::string& parent : level) {
      for (int i = 0; i < (depth == 0 ? 1 : 10); ++i) {
        below.push_back("n" + std::to_string(next++));
        page.Add(parent, below.back());
      }
    }
    if (depth == 3) fourth = below;
    level = std::move(below);
  }
  for (const std::string& key : fourth) page.context->request->query.emplace_back("Node", key);
  bench::TimeRenders(
      state, *page.context->response, page.nodes.size(), [] {}, [&] { page.tree.Show(); });
}
BENCHMARK(BM_TreeRender111kNodeValues)->Unit(benchmark::kMillisecond);

// A whole request: a new control, 2,020 nodes added through the automation members, the
// request naming one clicked node and 200 open ones, then Show.
void BM_TreeViewRequest(benchmark::State& state) {
  std::size_t bytes = 0;
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) {
    auto context = std::make_shared<bench::BufferContext>();
    context->request->url = "/app/tree.asp";
    context->request->query = {{"sNode", "r3c4"}, {"Exp", "Y"}};
    hx::ASPTreeView tree;
    tree.OnStartPage(context);
    tree.ImagePath("images/tree");
    const auto nodes = tree.Nodes();
    for (int r = 0; r < 20; ++r) {
      const std::string root = "r" + std::to_string(r);
      nodes->Add(Variant::Missing(), Variant::Missing(), root, "Root " + root);
      for (int c = 0; c < 10; ++c) {
        const std::string child = root + "c" + std::to_string(c);
        nodes->Add(root, hx::tvwChild, child, "Child " + child);
        context->request->query.emplace_back("Node", child);
        for (int g = 0; g < 9; ++g) {
          const std::string grand = child + "g" + std::to_string(g);
          nodes->Add(child, hx::tvwChild, grand, "Leaf " + grand)->URL("page.asp?id=" + grand);
        }
      }
    }
    tree.Show();
    tree.OnEndPage();
    bytes = context->response->body.size();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  bench::ReportRender(state, bytes, 2020,
                      seconds / static_cast<double>(std::max<std::int64_t>(1, state.iterations())));
}
BENCHMARK(BM_TreeViewRequest)->Unit(benchmark::kMillisecond);

}  // namespace
