// Nodes.Add and the collection: display order, links, generated keys, failures, memory.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../frame/heap_in_use.h"
#include "hx/class_builder.h"
#include "hx/memory_page.h"
#include "tree_internal.h"

namespace {

using hx::ASPNode;
using hx::ASPNodes;
using hx::ErrorCode;
using hx::Variant;

const Variant kMissing = Variant::Missing();

// Adds a root (parent empty) or a child keyed and labelled `key`.
std::shared_ptr<ASPNode> Add(ASPNodes& nodes, const std::string& parent, const std::string& key) {
  return parent.empty() ? nodes.Add(kMissing, kMissing, key, key)
                        : nodes.Add(parent, hx::tvwChild, key, key);
}

std::string Order(const ASPNodes& nodes) {
  std::string order;
  for (const auto& node : nodes) order += (order.empty() ? "" : " ") + node->Text();
  return order;
}

ErrorCode FailureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const hx::AutomationError& e) {
    return e.Code();
  }
  ADD_FAILURE() << "no error";
  return ErrorCode::InvalidArgument;
}

TEST(NodesAdd, KeepsDisplayOrder) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> adds;  // parent key, key
    std::string order;
  } cases[] = {
      {"children after a later root",
       {{"", "A"}, {"", "B"}, {"A", "A1"}, {"A", "A2"}},
       "A A1 A2 B"},
      {"sibling after a grandchild",
       {{"", "A"}, {"A", "A1"}, {"A1", "X"}, {"A", "A2"}},
       "A A1 X A2"},
      {"second grandchild",
       {{"", "A"}, {"A", "A1"}, {"A1", "X"}, {"A", "A2"}, {"A1", "Y"}},
       "A A1 X Y A2"},
      {"child of an earlier root",
       {{"", "A"}, {"A", "A1"}, {"", "B"}, {"B", "B1"}, {"A", "A2"}},
       "A A1 A2 B B1"},
      {"deep subtree then sibling",
       {{"", "A"}, {"A", "A1"}, {"A1", "X"}, {"X", "X1"}, {"", "B"}, {"A", "A2"}},
       "A A1 X X1 A2 B"},
      // Sibling search compares Relative exactly: "a" is not taken for the siblings' "A",
      // so the new child goes directly after the parent, before its earlier children.
      {"letter case of Relative", {{"", "A"}, {"A", "A1"}, {"A1", "X"}, {"a", "A2"}}, "A A2 A1 X"},
  };
  for (const auto& c : cases) {
    ASPNodes nodes;
    for (const auto& [parent, key] : c.adds) Add(nodes, parent, key);
    EXPECT_EQ(Order(nodes), c.order) << c.name;
  }
}

TEST(NodesAdd, LinksIndexLevelAndRoot) {
  ASPNodes nodes;
  const auto a = Add(nodes, "", "A");
  const auto b = Add(nodes, "", "B");
  const auto a1 = Add(nodes, "A", "A1");
  const auto a2 = Add(nodes, "A", "A2");
  const auto x = Add(nodes, "a1", "X");  // the parent lookup ignores letter case

  EXPECT_EQ(Order(nodes), "A A1 X A2 B");
  std::vector<std::int32_t> indexes;
  for (const auto& node : nodes) indexes.push_back(node->Index());
  EXPECT_EQ(indexes, (std::vector<std::int32_t>{1, 3, 5, 4, 2}));

  EXPECT_EQ(a->Children(), 2);
  EXPECT_EQ(a->Child(), a1);  // the first child linked, not the first in order
  EXPECT_EQ(a1->Parent(), a);
  EXPECT_EQ(a2->Parent(), a);
  EXPECT_EQ(x->Parent(), a1);
  EXPECT_EQ(b->Parent(), nullptr);
  EXPECT_EQ(b->Child(), nullptr);
  EXPECT_EQ(hx::tree::Internal(*x).level, 2);
  EXPECT_EQ(hx::tree::Internal(*x).parentKey, "a1");
  EXPECT_EQ(hx::tree::Internal(*x).relationship, hx::tvwChild);

  // The first node has no Root; every later one has the collection's first node.
  EXPECT_EQ(a->Root(), nullptr);
  for (const auto& node : {b, a1, a2, x}) EXPECT_EQ(node->Root(), a) << node->Text();
  nodes.Remove(1);
  EXPECT_EQ(Add(nodes, "", "C")->Root(), a1);  // the first node at the time of the Add
}

TEST(NodesAdd, FreshNodeHasOnlyWhatWasGiven) {
  ASPNodes nodes;
  const auto node = nodes.Add(kMissing, kMissing, kMissing, "Home");
  EXPECT_EQ(node->Text(), "Home");
  for (const std::string* text :
       {&node->Image(), &node->ExpandedImage(), &node->URL(), &node->Target(), &node->ToolTipText(),
        &node->ForeColor(), &node->FullPath(), &node->DHTML()}) {
    EXPECT_EQ(*text, "");
  }
  EXPECT_FALSE(node->Bold());
  EXPECT_FALSE(node->Expanded());
  EXPECT_EQ(node->Children(), 0);
  EXPECT_EQ(node->Parent(), nullptr);
  EXPECT_EQ(node->Child(), nullptr);
}

TEST(NodesAdd, GeneratesKeysFromTheCount) {
  ASPNodes nodes;
  const auto first = nodes.Add(kMissing, kMissing, "", "one");
  const auto second = nodes.Add();  // every argument left out
  EXPECT_EQ(first->Key(), "1");
  EXPECT_EQ(first->Index(), 1);
  EXPECT_EQ(second->Key(), "2");
  EXPECT_EQ(second->Index(), 2);
  EXPECT_EQ(nodes.Item("2"), second);

  // A key given as "4" and a later generated "4" collide.
  nodes.Add(kMissing, kMissing, "4");
  EXPECT_EQ(FailureOf([&] { nodes.Add(kMissing, kMissing, ""); }), ErrorCode::DuplicateKey);
  EXPECT_EQ(nodes.Count(), 3);
}

TEST(NodesAdd, SkipsArgumentsThatDoNotConvert) {
  ASPNodes nodes;
  const auto a = nodes.Add(kMissing, kMissing, "A", "parent text");
  // A Relationship that is no number stays 0 and the node is still placed as a child.
  const auto child = nodes.Add("A", "beside", "C", Variant::Null(), 5, true);
  EXPECT_EQ(hx::tree::Internal(*child).relationship, 0);
  EXPECT_EQ(child->Text(), "");
  EXPECT_EQ(child->Image(), "5");
  EXPECT_EQ(child->ExpandedImage(), "True");
  EXPECT_EQ(child->Parent(), a);
  EXPECT_EQ(Order(nodes), "parent text ");

  // A node given as Relative stands for its Text, not its Key.
  const auto named = nodes.Add(kMissing, kMissing, "parent text", "named by a text");
  const auto viaObject = nodes.Add(Variant(a), hx::tvwChild, "D", "D");
  EXPECT_EQ(viaObject->Parent(), named);
  EXPECT_EQ(hx::tree::Internal(*viaObject).parentKey, "parent text");
}

TEST(NodesAdd, KeyThatDoesNotConvertFails) {
  // The generated-key test reads the Key argument itself, where a failed conversion is no
  // longer skipped: only an omitted Key counts as empty.
  ASPNodes nodes;
  const auto a = nodes.Add(kMissing, kMissing, "A", "A");
  EXPECT_EQ(FailureOf([&] { nodes.Add(kMissing, kMissing, Variant::Null(), "root"); }),
            ErrorCode::InvalidUseOfNull);
  // A child fails before its parent counts it.
  EXPECT_EQ(FailureOf([&] { nodes.Add("A", hx::tvwChild, Variant::Null(), "child"); }),
            ErrorCode::InvalidUseOfNull);
  EXPECT_EQ(a->Children(), 0);
  EXPECT_EQ(a->Child(), nullptr);
  EXPECT_EQ(nodes.Count(), 1);
  EXPECT_EQ(nodes.Add("A", hx::tvwChild, kMissing, "omitted")->Key(), "2");
}

// A script object whose default value adds a node of its own to the same collection before
// answering: Add reads the collection only after converting its arguments.
class AddsWhenRead : public hx::Object {
 public:
  AddsWhenRead(ASPNodes& nodes, std::string answer) : nodes_(nodes), answer_(std::move(answer)) {}
  std::string Value() const {
    nodes_.Add(kMissing, kMissing, "inner", "inner");
    return answer_;
  }
  const hx::ClassInfo& Describe() const override {
    static const hx::ClassInfo info =
        hx::ClassBuilder<AddsWhenRead>("AddsWhenRead", "{3E569788-0E21-456D-877D-63D999B8E298}",
                                       "{5DD055DA-540B-4F36-B2F1-5641D346E6C0}")
            .Get("Value", &AddsWhenRead::Value)
            .Default()
            .Build();
    return info;
  }

 private:
  ASPNodes& nodes_;
  std::string answer_;
};

TEST(NodesAdd, ArgumentThatAddsANode) {
  {
    ASPNodes nodes;
    const auto node = nodes.Add(Variant(std::make_shared<AddsWhenRead>(nodes, "")));
    EXPECT_EQ(node->Key(), "2");
    EXPECT_EQ(node->Index(), 2);
    EXPECT_EQ(node->Root(), nodes.Item("inner"));
    EXPECT_EQ(Order(nodes), "inner ");
  }
  {
    // The Add fails; the node added meanwhile stays whole in the collection.
    ASPNodes nodes;
    EXPECT_EQ(FailureOf([&] {
                nodes.Add(Variant(std::make_shared<AddsWhenRead>(nodes, "nobody")), hx::tvwChild);
              }),
              ErrorCode::NotFound);
    ASSERT_EQ(nodes.Count(), 1);
    EXPECT_EQ(nodes.Item(1)->Text(), "inner");
    EXPECT_EQ(nodes.Add("inner", hx::tvwChild, "c", "c")->Parent(), nodes.Item(1));
  }
}

TEST(NodesAdd, FailuresAfterTheParentWasUpdated) {
  ASPNodes nodes;
  const auto a = Add(nodes, "", "A");
  const auto a1 = Add(nodes, "A", "A1");
  const auto b = Add(nodes, "", "B");

  // No such parent: nothing changes; an empty collection cannot take a child at all.
  EXPECT_EQ(FailureOf([&] { Add(nodes, "nobody", "N"); }), ErrorCode::NotFound);
  ASPNodes empty;
  EXPECT_EQ(FailureOf([&] { Add(empty, "A", "N"); }), ErrorCode::NotFound);
  EXPECT_EQ(empty.Count(), 0);

  // A duplicate key is found only after the parent counted the node.
  EXPECT_EQ(FailureOf([&] { Add(nodes, "A", "a1"); }), ErrorCode::DuplicateKey);
  EXPECT_EQ(a->Children(), 2);
  EXPECT_EQ(a->Child(), a1);
  // A parent without children even keeps the rejected node as its Child.
  EXPECT_EQ(FailureOf([&] { nodes.Add("B", hx::tvwChild, "a", "rejected"); }),
            ErrorCode::DuplicateKey);
  EXPECT_EQ(b->Children(), 1);
  ASSERT_NE(b->Child(), nullptr);
  EXPECT_EQ(b->Child()->Text(), "rejected");
  EXPECT_EQ(b->Child()->Parent(), b);
  EXPECT_EQ(Order(nodes), "A A1 B");
}

TEST(NodesAdd, KeyChangedAfterAdd) {
  ASPNodes nodes;
  const auto a = Add(nodes, "", "A");
  const auto a1 = Add(nodes, "A", "A1");
  a1->Key("Z");
  EXPECT_EQ(nodes.Item("a1"), a1);  // still stored under the key it was added with
  EXPECT_EQ(FailureOf([&] { nodes.Item("Z"); }), ErrorCode::NotFound);

  // The next sibling goes after A1, named by its current key, which the collection lacks.
  EXPECT_EQ(FailureOf([&] { Add(nodes, "A", "A2"); }), ErrorCode::NotFound);
  EXPECT_EQ(a->Children(), 2);
  EXPECT_EQ(Order(nodes), "A A1");
}

TEST(NodesCollection, LookupRemoveAndEnumeration) {
  ASPNodes nodes;
  EXPECT_EQ(nodes.Count(), 0);
  EXPECT_EQ(FailureOf([&] { nodes.Item(1); }), ErrorCode::OutOfRange);
  const auto a = Add(nodes, "", "A");
  EXPECT_EQ(nodes.Item("a"), a);
  EXPECT_EQ(FailureOf([&] { Add(nodes, "", "a"); }), ErrorCode::DuplicateKey);
  Add(nodes, "", "B");
  Add(nodes, "A", "A1");

  std::vector<std::string> seen;
  auto enumerator = nodes.NewEnum();
  while (auto element = enumerator->Next()) seen.push_back(element->ToText());
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "A1", "B"}));

  nodes.Remove("A1");
  EXPECT_EQ(nodes.Count(), 2);
  EXPECT_EQ(FailureOf([&] { nodes.Remove("A1"); }), ErrorCode::NotFound);
  EXPECT_EQ(FailureOf([&] { nodes.Remove(3); }), ErrorCode::OutOfRange);
}

TEST(NodesMemory, LinksOutliveRemovalAndTheCollection) {
  std::shared_ptr<ASPNode> x;
  std::weak_ptr<ASPNode> watch;
  {
    auto nodes = std::make_shared<ASPNodes>();
    Add(*nodes, "", "A");
    Add(*nodes, "A", "A1");
    x = Add(*nodes, "A1", "X");
    watch = nodes->Item("A");
    nodes->Remove("A");
    nodes->Remove("A1");
    // Removal changes no link.
    EXPECT_EQ(x->Parent()->Text(), "A1");
    EXPECT_EQ(x->Parent()->Parent()->Text(), "A");
    EXPECT_EQ(x->Parent()->Parent()->Child()->Text(), "A1");
  }
  // The collection is gone; the nodes X reaches live on with it.
  EXPECT_EQ(x->Root()->Text(), "A");
  EXPECT_EQ(x->Parent()->Parent()->Child()->Child(), x);
  EXPECT_FALSE(watch.expired());
  x.reset();
  EXPECT_TRUE(watch.expired());  // the last reference released the whole block
}

// Memory follows the live texts: a million replacements of one node's Text, in lengths that move
// between the store's size classes, leave the heap where it was; so do a million more after a
// read, which hands out a reference that follows every later write.
TEST(NodesMemory, ReplacingATextKeepsTheHeapFlat) {
  auto nodes = std::make_shared<ASPNodes>();
  const auto node = Add(*nodes, "", "A");
  const auto text = [](int i) { return std::string(1 + static_cast<std::size_t>(i % 50), 't'); };
  for (int i = 0; i < 1000; ++i) node->Text(text(i));
  const std::size_t before = hxtest::HeapInUse();
  for (int i = 0; i < 1000000; ++i) node->Text(text(i));
  EXPECT_LE(hxtest::HeapInUse(), before + 256);

  const std::string& read = node->Text();
  EXPECT_EQ(read, text(999999));
  const std::size_t afterRead = hxtest::HeapInUse();
  for (int i = 0; i < 1000000; ++i) node->Text(text(i));
  EXPECT_LE(hxtest::HeapInUse(), afterRead + 256);
  EXPECT_EQ(read, text(999999));
  EXPECT_EQ(&node->Text(), &read);
}

TEST(NodesAdd, KeyChangedTwiceThenRemoved) {
  ASPNodes nodes;
  Add(nodes, "", "A");
  const auto a1 = Add(nodes, "A", "A1");
  const std::string& key = a1->Key();
  a1->Key("Z");
  a1->Key("Y");
  EXPECT_EQ(key, "Y");
  EXPECT_EQ(nodes.Item("A1"), a1);
  nodes.Remove("a1");
  EXPECT_EQ(a1->Key(), "Y");
  // Its old key is free again.
  const auto again = Add(nodes, "", "A1");
  EXPECT_EQ(nodes.Item("A1"), again);
  EXPECT_EQ(FailureOf([&] { nodes.Item("Y"); }), ErrorCode::NotFound);
}

class TreeViewNodes : public ::testing::Test {
 protected:
  std::shared_ptr<hx::MemoryContext> context = std::make_shared<hx::MemoryContext>();
  hx::ASPTreeView tree;
};

TEST_F(TreeViewNodes, ReadCreatesAndBindingReplaces) {
  const auto created = tree.Nodes();
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(tree.Nodes(), created);
  Add(*created, "", "early");
  tree.OnStartPage(context);
  EXPECT_NE(tree.Nodes(), created);
  EXPECT_EQ(tree.Nodes()->Count(), 0);
  const auto bound = tree.Nodes();
  tree.OnEndPage();
  EXPECT_NE(tree.Nodes(), bound);  // dropped; the read made a new one
}

TEST_F(TreeViewNodes, AssignmentClearsRenderState) {
  auto nodes = std::make_shared<ASPNodes>();
  const auto a = Add(*nodes, "", "A");
  const auto a1 = Add(*nodes, "A", "A1");
  a->EnsureVisible();
  a1->EnsureVisible();
  hx::tree::Internal(*a).lastSibling = true;
  hx::tree::NodeFields& a1Fields = hx::tree::Internal(*a1);
  hx::tree::SetText(a1Fields, hx::tree::FullPathOf(a1Fields), "A\\A1");
  hx::tree::Internal(*a1).lastSibling = true;

  tree.Nodes(nodes);
  EXPECT_EQ(tree.Nodes(), nodes);
  for (const auto& node : {a, a1}) {
    EXPECT_FALSE(node->Expanded());
    EXPECT_FALSE(hx::tree::Internal(*node).lastSibling);
    EXPECT_EQ(node->FullPath(), "");
  }
  // Nothing is stored like any collection; clearing its nodes then finds no object. A later
  // read creates an empty collection.
  EXPECT_EQ(FailureOf([&] { tree.Nodes(nullptr); }), ErrorCode::ObjectNotSet);
  const auto after = tree.Nodes();
  EXPECT_NE(after, nodes);
  EXPECT_EQ(after->Count(), 0);
}

}  // namespace
