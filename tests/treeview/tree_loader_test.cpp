// The TreeView as a page script reaches it: created by programmatic identifier from the shared
// library and driven by member names only.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hx/loader.h"
#include "hx/memory_page.h"

namespace {

using hx::InvokeKind;
using hx::Variant;

// Fixture that knows the control only through names: the library is loaded at run time, the object
// comes from its programmatic identifier, and each member is reached through hx::Invoke. A renamed
// member therefore fails when a test runs, not when it compiles.
class TreeByName : public ::testing::Test {
 protected:
  void SetUp() override {
    loader.Load(HX_TREE_LIBRARY);
    // Written in lower case on purpose: the registered identifier is "HXTREE.ASPTreeView", so
    // creation has to ignore letter case.
    tree = loader.Create("hxtree.asptreeview");
    // Must run before a test touches the control, because it hands over the page context and sets
    // the defaults that PropertiesAndAShow reads. The context is shared, so tests can still change
    // its request afterwards.
    hx::Invoke(*tree, "OnStartPage", InvokeKind::Method, std::vector<Variant>{Variant(context)});
  }

  // Takes a Variant so that results can be chained: what one call returns can be the object of the
  // next.
  Variant Call(const Variant& object, std::string_view name, InvokeKind kind,
               std::vector<Variant> args = {}) {
    return hx::Invoke(object, name, kind, args);
  }

  // Declared before tree and so destroyed after it: the loader outlives this reference to an
  // object created from its library.
  hx::Loader loader;
  hx::ObjectRef tree;
  std::shared_ptr<hx::MemoryContext> context = std::make_shared<hx::MemoryContext>();
};

// Flattens a class description into one line per slot, in declaration order, such as "Item get
// default" or "Show method". Comparing the whole list catches a slot that was moved, as well as
// one added or dropped.
std::vector<std::string> Slots(const hx::ClassInfo& info) {
  // Indexed by the numeric value of the member's kind, so the words must stay in the order of that
  // enumeration, and a new kind needs a word here.
  static const char* const kinds[] = {"get", "let", "set", "method"};
  std::vector<std::string> slots;
  for (const auto& member : info.members) {
    slots.push_back(member.name + " " + kinds[static_cast<int>(member.kind)] +
                    (member.hidden ? " hidden" : "") + (member.isDefault ? " default" : ""));
  }
  return slots;
}

TEST_F(TreeByName, IsRegisteredAsTheTreeViewComponent) {
  // An assertion rather than an expectation, since front() below needs a non-empty list.
  ASSERT_EQ(loader.Classes().size(), 1u);
  const hx::ClassEntry& entry = loader.Classes().front();
  EXPECT_STREQ(entry.programmaticId, "HXTREE.ASPTreeView");
  EXPECT_STREQ(entry.typeLibrary, "HXTREE");
  EXPECT_STREQ(entry.helpString, "Halvex TreeView Component");
  EXPECT_EQ(tree->Describe().name, "ASPTreeView");
  EXPECT_EQ(tree->Describe().interfaceName, "_ASPTreeView");
  // The identifiers are given both in the library's class entry and in the object's own
  // description; the two have to agree.
  EXPECT_EQ(tree->Describe().classId, entry.classId);
  EXPECT_EQ(tree->Describe().interfaceId, entry.interfaceId);
}

TEST_F(TreeByName, ControlInterfaceInSlotOrder) {
  // Order counts here: a new member belongs at the end of the list. QueryString has a let slot and
  // no get, which is why reading it fails in PropertiesAndAShow.
  EXPECT_EQ(
      Slots(tree->Describe()),
      (std::vector<std::string>{
          "SingleSelect let", "SingleSelect get", "PathSeparator let", "PathSeparator get",
          "AutoScrolling let", "AutoScrolling get", "ImagePath let", "ImagePath get", "Class let",
          "Class get", "Style let", "Style get", "LineStyle let", "LineStyle get", "Nodes get",
          "Nodes set", "SelectedItem get", "OnStartPage method hidden", "OnEndPage method hidden",
          "Show method", "ViewSource method", "QueryString let",
          // Additions, after the rest.
          "RequestedKeys get", "StateQuery get", "LinkFor method", "AccessibleMarkup let",
          "AccessibleMarkup get", "ReadState method", "LinkState get", "StateParameters get",
          "StateName let", "StateName get", "NodeLinks let", "NodeLinks get", "PageState set",
          "PageState get", "EncodeTexts let", "EncodeTexts get", "Markup let", "Markup get",
          "Populate method"}));
}

TEST_F(TreeByName, NodeAndCollectionInterfacesInSlotOrder) {
  const Variant nodes = Call(tree, "Nodes", InvokeKind::Get);
  // Add works with no arguments at all, which is enough to get a node to describe.
  const Variant node = Call(nodes, "Add", InvokeKind::Method);
  const hx::ClassInfo& nodesClass = nodes.ToObject()->Describe();
  const hx::ClassInfo& nodeClass = node.ToObject()->Describe();
  EXPECT_EQ(nodesClass.interfaceName, "_ASPNodes");
  EXPECT_EQ(nodeClass.interfaceName, "_ASPNode");
  EXPECT_EQ(Slots(nodesClass),
            (std::vector<std::string>{"Add method", "Item get default", "Count get",
                                      "Remove method", "NewEnum method hidden",
                                      // Additions, after the rest.
                                      "CaseSensitiveKeys get", "CaseSensitiveKeys let"}));
  EXPECT_EQ(
      Slots(nodeClass),
      (std::vector<std::string>{
          "Index get", "Child get", "Parent get", "Root get", "Expanded get", "Bold get",
          "Bold let", "ExpandedImage let", "ExpandedImage get", "FullPath get", "ForeColor get",
          "ForeColor let", "Children get", "Target let", "Target get", "URL let", "URL get",
          "Image let", "Image get", "Text let default", "Text get default", "Key let", "Key get",
          "ToolTipText let", "ToolTipText get", "EnsureVisible method", "DHTML let", "DHTML get",
          // Additions, after the rest.
          "Expandable let", "Expandable get", "Expanded let", "Selected let", "Selected get",
          "Tag get", "Tag let", "Tag set"}));
  // Every class has identifiers of its own.
  EXPECT_NE(nodesClass.classId, nodeClass.classId);
  EXPECT_NE(nodesClass.classId, tree->Describe().classId);
  EXPECT_NE(nodesClass.interfaceId, nodeClass.interfaceId);
}

TEST_F(TreeByName, ScriptBuildsAndWalksATree) {
  const Variant nodes = Call(tree, "nodes", InvokeKind::Get);
  // Add(Relative, Relationship, Key, Text): leading and trailing arguments left out.
  Call(nodes, "Add", InvokeKind::Method, {Variant::Missing(), Variant::Missing(), "A", "Alpha"});
  Call(nodes, "Add", InvokeKind::Method, {Variant::Missing(), Variant::Missing(), "B", "Beta"});
  // The relative "a" finds the node keyed "A", and 4 makes the new node its child. Though added
  // last, it is placed before Beta, as the enumeration below shows.
  const Variant child = Call(nodes, "ADD", InvokeKind::Method, {"a", 4, "A1", "Alpha one"});

  EXPECT_EQ(Call(nodes, "Count", InvokeKind::Get).ToInt32(), 3);
  EXPECT_EQ(Call(nodes, "", InvokeKind::Get, {"b"}).ToText(), "Beta");  // Item, then Text
  EXPECT_EQ(Call(Call(child, "Parent", InvokeKind::Get), "Key", InvokeKind::Get).ToText(), "A");
  // A root's Parent is a null object reference, not a failure.
  EXPECT_TRUE(
      Call(Call(nodes, "Item", InvokeKind::Get, {"B"}), "Parent", InvokeKind::Get).ToObject() ==
      nullptr);

  std::vector<std::string> texts;
  // Each node turns into text through its default member, Text.
  hx::ForEach(nodes, [&](const Variant& node) { texts.push_back(node.ToText()); });
  EXPECT_EQ(texts, (std::vector<std::string>{"Alpha", "Alpha one", "Beta"}));

  // The integer is a position counted from 1, so this takes out Alpha and leaves its child behind.
  // The child must still reach its removed parent.
  Call(nodes, "Remove", InvokeKind::Method, {1});
  EXPECT_EQ(Call(Call(child, "Parent", InvokeKind::Get), "Text", InvokeKind::Get).ToText(),
            "Alpha");
}

TEST_F(TreeByName, PropertiesAndAShow) {
  // OnStartPage's defaults.
  EXPECT_EQ(Call(tree, "Style", InvokeKind::Get).ToInt32(), 7);
  EXPECT_EQ(Call(tree, "LineStyle", InvokeKind::Get).ToInt32(), 1);
  EXPECT_EQ(Call(tree, "PathSeparator", InvokeKind::Get).ToText(), "\\");
  EXPECT_FALSE(Call(tree, "SingleSelect", InvokeKind::Get).ToBool());
  // Nothing is selected until a render: the same property yields the Alpha node after Show below.
  EXPECT_TRUE(Call(tree, "SelectedItem", InvokeKind::Get).ToObject() == nullptr);

  // The missing trailing slash is added on assignment, so "images" reads back as "images/".
  Call(tree, "ImagePath", InvokeKind::Let, {"images"});
  EXPECT_EQ(Call(tree, "ImagePath", InvokeKind::Get).ToText(), "images/");
  Call(tree, "Class", InvokeKind::Let, {"menu"});
  EXPECT_EQ(Call(tree, "Class", InvokeKind::Get).ToText(), "menu");
  // Given as text and converted to a number. In style 0 this childless node is drawn without image
  // or link, so neither ImagePath nor QueryString shows in the expected output.
  Call(tree, "Style", InvokeKind::Let, {"0"});
  Call(tree, "QueryString", InvokeKind::Let, {"&id=5"});
  try {
    Call(tree, "QueryString", InvokeKind::Get);
    ADD_FAILURE() << "QueryString is write-only";
  } catch (const hx::AutomationError& e) {
    EXPECT_EQ(e.Code(), hx::ErrorCode::UnknownMember);
  }

  const Variant nodes = Call(tree, "Nodes", InvokeKind::Get);
  Call(nodes, "Add", InvokeKind::Method, {Variant::Missing(), Variant::Missing(), "A", "Alpha"});
  context->request->url = "/site/tree.asp";
  // Show returns an empty value; its markup goes to the response, one write per piece.
  EXPECT_TRUE(Call(tree, "Show", InvokeKind::Method).IsEmpty());
  EXPECT_EQ(context->response->writes,
            (std::vector<std::string>{R"(<NOBR><SPAN Class="menu" >)", "&nbsp;Alpha<BR>",
                                      "</SPAN></NOBR>"}));
  EXPECT_EQ(Call(Call(tree, "SelectedItem", InvokeKind::Get), "FullPath", InvokeKind::Get).ToText(),
            "Alpha");
  // ViewSource returns the same markup as a single string.
  EXPECT_EQ(Call(tree, "ViewSource", InvokeKind::Method).ToText(),
            R"(<NOBR><SPAN Class="menu" >&nbsp;Alpha<BR></SPAN></NOBR>)");
}

TEST_F(TreeByName, NodesAssignmentTakesOnlyANodeCollection) {
  const Variant nodes = Call(tree, "Nodes", InvokeKind::Get);
  // This control never receives OnStartPage, yet its node collection can be filled.
  const hx::ObjectRef other = loader.Create("HXTREE.ASPTreeView");
  const Variant otherNodes = Call(other, "Nodes", InvokeKind::Get);
  Call(otherNodes, "Add", InvokeKind::Method, {Variant::Missing(), Variant::Missing(), "X"});

  Call(tree, "Nodes", InvokeKind::Set, {otherNodes});
  // Compares object identity: the control must hold the very collection it was given, not a copy.
  EXPECT_EQ(Call(tree, "Nodes", InvokeKind::Get).ToObject(), otherNodes.ToObject());
  try {
    Call(tree, "Nodes", InvokeKind::Set, {Variant(other)});
    ADD_FAILURE() << "a control taken for a node collection";
  } catch (const hx::AutomationError& e) {
    EXPECT_EQ(e.Number(), 13);
  }
  // The refused assignment must leave the earlier collection in place.
  EXPECT_EQ(Call(tree, "Nodes", InvokeKind::Get).ToObject(), otherNodes.ToObject());
}

// A lazily built page by name: the requested keys as a collection of their own, Expandable,
// and the page's own link after the render.
TEST_F(TreeByName, LazyPageMembers) {
  // Set after OnStartPage, so the keys are read from the request when asked for. The sNode value
  // comes first, then the Node values without repeats: b, a, and the second b is dropped, leaving
  // two.
  context->SetQuery("Node=a&sNode=b&Exp=Y&Node=b");
  context->request->url = "/app/tree.asp";
  const Variant keys = Call(tree, "RequestedKeys", InvokeKind::Get);
  const hx::ClassInfo& keysClass = keys.ToObject()->Describe();
  EXPECT_EQ(keysClass.interfaceName, "_ASPRequestedKeys");
  EXPECT_EQ(Slots(keysClass),
            (std::vector<std::string>{"Item get default", "Count get", "NewEnum method hidden"}));
  EXPECT_NE(keysClass.classId, tree->Describe().classId);
  EXPECT_EQ(Call(keys, "Count", InvokeKind::Get).ToInt32(), 2);
  EXPECT_EQ(Call(keys, "", InvokeKind::Get, {1}).ToText(), "b");
  EXPECT_EQ(Call(keys, "Item", InvokeKind::Get, {2}).ToText(), "a");

  const Variant nodes = Call(tree, "Nodes", InvokeKind::Get);
  Call(nodes, "Add", InvokeKind::Method, {Variant::Missing(), Variant::Missing(), "a", "A"});
  const Variant b =
      Call(nodes, "Add", InvokeKind::Method, {Variant::Missing(), Variant::Missing(), "b", "B"});
  // Without this flag b would be an open leaf, and its link below would end in Exp=N.
  Call(b, "Expandable", InvokeKind::Let, {true});
  EXPECT_TRUE(Call(b, "Expandable", InvokeKind::Get).ToBool());
  // Empty until Show has worked out which nodes are open.
  EXPECT_EQ(Call(tree, "StateQuery", InvokeKind::Get).ToText(), "");
  Call(tree, "Show", InvokeKind::Method);
  EXPECT_EQ(Call(tree, "StateQuery", InvokeKind::Get).ToText(), "?Node=a&Node=b");
  // "B" finds the node, but the link carries its stored key "b". Of the request's "/app/tree.asp"
  // only the last segment is used, and Exp=Y keeps the open node open.
  EXPECT_EQ(Call(tree, "LinkFor", InvokeKind::Method, {"B"}).ToText(),
            "tree.asp?Node=a&Node=b&sNode=b&Exp=Y");
}

}  // namespace
