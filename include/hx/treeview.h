#pragma once

// The TreeView control: ASPTreeView, its node collection ASPNodes and the nodes, ASPNode.
// The collection keeps its nodes in depth-first display order as they are added; the control
// reads the request's query string into the nodes' open/selected state and writes the tree as
// HTML with toggle links that carry that state to the next request. Each class holds a pointer
// to its state, whose layout stays inside the library.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hx/api.h"
#include "hx/collection_base.h"
#include "hx/markup.h"
#include "hx/object.h"
#include "hx/page_context.h"
#include "hx/tree_source.h"
#include "hx/variant.h"

namespace hx {

/// Which parts a node line has.
enum HxTreeStyle : std::int32_t {
  tvwTextOnly = 0,                       ///< the text alone
  tvwPictureText = 1,                    ///< image and text
  tvwPlusMinusText = 2,                  ///< toggle and text
  tvwPlusPictureText = 3,                ///< toggle, image and text
  tvwTreelinesText = 4,                  ///< tree lines and text
  tvwTreelinesPictureText = 5,           ///< tree lines, image and text
  tvwTreelinesPlusMinusText = 6,         ///< tree lines, toggle and text
  tvwTreelinesPlusMinusPictureText = 7,  ///< tree lines, toggle, image and text
};

/// Whether root nodes get tree lines and toggles of their own.
enum HxTreeLineStyle : std::int32_t {
  tvwTreeLines = 0,  ///< root nodes have no tree lines or toggles
  tvwRootLines = 1,  ///< lines and toggles for the root nodes too
};

/// Where Nodes.Add places a node relative to another.
enum HxTreeRelationship : std::int32_t {
  tvwChild = 4,  ///< under the Relative node, after its last descendant
};

/// The arguments of ASPNodes::Add by name, in Add's order, for designated initialisers:
/// `nodes->Add(hx::NodeSpec{.relative = "guide", .key = "install", .text = "Installing"})`.
/// An empty text is passed as omitted, which Add treats alike.
struct NodeSpec {
  std::string relative{};                      ///< the parent's key; empty for a root node
  std::optional<std::int32_t> relationship{};  ///< tvwChild when omitted and relative is given
  std::string key{};                           ///< empty generates one
  std::string text{};                          ///< the node's Text
  std::string image{};                         ///< the node's Image
  std::string expandedImage{};                 ///< the node's ExpandedImage
  std::string url{};                           ///< the node's URL
  std::string target{};                        ///< the node's Target
  std::string toolTipText{};                   ///< the node's ToolTipText
};

/// One node of the tree, handed out by ASPNodes.Add; scripts cannot create one.
class HX_API ASPNode : public Object {
 public:
  /// The node's fields, kept in its collection's node block; defined inside the library.
  struct State;

  ~ASPNode() override;

  /// The 1-based position the node had in the collection when it was added.
  std::int32_t Index() const;
  /// The node's first child, or none.
  std::shared_ptr<ASPNode> Child() const;
  /// The node's parent, or none for a root node.
  std::shared_ptr<ASPNode> Parent() const;
  /// The collection's first node when this one was added, or none for the first node.
  std::shared_ptr<ASPNode> Root() const;
  /// Reading: whether the last request pass (ReadState or Show) left the node open. Writing: the
  /// page's default for a request that carries no tree state (no sNode and no Node value): the
  /// pass then reads the request as if it named every node written True as a Node value (the
  /// Selected one, when it is written True too, opens as sNode with Exp=Y). A request with tree
  /// state wins, so a visitor can close what the page opened. The value read changes with the
  /// pass, not with the write.
  ///@{
  bool Expanded() const;
  void Expanded(bool value);
  ///@}
  /// The page's default selection for a request that carries no tree state: the pass reads such
  /// a request as if its sNode named the node (Exp=Y when the node is written Expanded too, else
  /// Exp=N); the first node written True wins. Reading gives what the page wrote; the selection
  /// a pass made is the tree's SelectedItem.
  ///@{
  bool Selected() const;
  void Selected(bool value);
  ///@}
  /// The text is written bold.
  ///@{
  bool Bold() const;
  void Bold(bool value);
  ///@}
  /// Image file name shown while the node is open.
  ///@{
  void ExpandedImage(std::string value);
  const std::string& ExpandedImage() const;
  ///@}
  /// The texts from the root to the node, joined by the control's PathSeparator (set by a render).
  const std::string& FullPath() const;
  /// Colour of the text, written as given.
  ///@{
  const std::string& ForeColor() const;
  void ForeColor(std::string value);
  ///@}
  /// How many children the node has.
  std::int32_t Children() const;
  /// Frame the node's link opens in.
  ///@{
  void Target(std::string value);
  const std::string& Target() const;
  ///@}
  /// Address of the node's link; empty means a toggle link.
  ///@{
  void URL(std::string value);
  const std::string& URL() const;
  ///@}
  /// Image file name shown while the node is closed.
  ///@{
  void Image(std::string value);
  const std::string& Image() const;
  ///@}
  /// The node's text, its default member.
  ///@{
  void Text(std::string value);
  const std::string& Text() const;
  ///@}
  /// The collection's key; changing it does not re-key the collection, which finds the node
  /// under its old key.
  ///@{
  void Key(std::string value);
  const std::string& Key() const;
  ///@}
  /// Written as the link's TITLE.
  ///@{
  void ToolTipText(std::string value);
  const std::string& ToolTipText() const;
  ///@}
  /// Marks the node open; the next Show opens its ancestors (and closes it again unless clicked).
  void EnsureVisible();
  /// Attribute text written inside the node's link tag.
  ///@{
  void DHTML(std::string value);
  const std::string& DHTML() const;
  ///@}
  /// The node has children that the page has not added (yet): without children added it is
  /// drawn as a parent all the same (plus or minus box, toggle link, tree lines), and open it
  /// draws the minus box and nothing beneath. For trees built lazily: see ASPTreeView.
  ///@{
  void Expandable(bool value);
  bool Expandable() const;
  ///@}
  /// Any value the page keeps with the node (an object by reference); the tree never writes it.
  ///@{
  Variant Tag() const;
  void Tag(Variant value);
  ///@}
  /// The children in the collection, in collection order (C++ only; Children is the count).
  std::vector<std::shared_ptr<ASPNode>> ChildNodes() const;

  /// The class's names, identifiers and members, for late-bound callers.
  const ClassInfo& Describe() const override;

 private:
  friend struct State;

  explicit ASPNode(State& state) : state_(&state) {}

  State* state_;
};

/// The TreeView's nodes, in display order (the position order of its members): every node is
/// followed by its descendants.
class HX_API ASPNodes : public CollectionBase<ASPNodes, ASPNode> {
 public:
  /// The collection's node block, index and Add state; defined inside the library.
  struct State;

  /// An empty collection.
  ASPNodes();
  ~ASPNodes() override;

  /// Creates a node, links it under the node keyed Relative (if given) and inserts it after its
  /// parent's last descendant. Arguments that are missing or do not convert are left out, but
  /// a Key that does not convert fails the Add (an omitted one generates a key).
  std::shared_ptr<ASPNode> Add(
      const Variant& Relative = Variant::Missing(),
      const Variant& Relationship = Variant::Missing(), const Variant& Key = Variant::Missing(),
      const Variant& Text = Variant::Missing(), const Variant& Image = Variant::Missing(),
      const Variant& ExpandedImage = Variant::Missing(), const Variant& URL = Variant::Missing(),
      const Variant& Target = Variant::Missing(), const Variant& ToolTipText = Variant::Missing());
  /// The same Add with its arguments named; empty texts count as omitted, and the relationship
  /// is tvwChild when a relative is given without one. Fails as Add does.
  std::shared_ptr<ASPNode> Add(const NodeSpec& fields);
  /// False (the default): keys compare ignoring letter case (hx::KeysEqual), in Item, Remove,
  /// Add and the request's Node values. True: byte for byte, so `Docs` and `docs` are two
  /// nodes, each opened and selected by its own links. Switching to False fails with
  /// DuplicateKey when two keys would then agree, and changes nothing.
  ///@{
  bool CaseSensitiveKeys() const;
  void CaseSensitiveKeys(bool value);
  ///@}
  /// The class's names, identifiers and members, for late-bound callers.
  const ClassInfo& Describe() const override;

 private:
  friend struct State;

  std::unique_ptr<State> state_;
};

extern template class CollectionBase<ASPNodes, ASPNode>;

/// The keys a request may open or select, as a late-bound caller reads ASPTreeView's
/// RequestedKeys member: the sNode text, then every Node value in the order received; texts met
/// before (exactly) and empty ones left out.
class HX_API ASPRequestedKeys : public Object {
 public:
  /// The texts, in order.
  explicit ASPRequestedKeys(std::vector<std::string> keys);
  ~ASPRequestedKeys() override;

  /// The text at a 1-based position; outside 1 to Count fails with OutOfRange.
  const std::string& Item(std::int32_t position) const;
  /// How many texts there are.
  std::int32_t Count() const;
  /// A snapshot of the texts, for For Each.
  std::shared_ptr<Enumerator> NewEnum() const;

  /// The texts as a vector, in order.
  const std::vector<std::string>& Keys() const;
  /// The same, for code that takes a vector.
  operator const std::vector<std::string>&() const { return Keys(); }  // NOLINT: implicit
  /// The first text.
  std::vector<std::string>::const_iterator begin() const { return Keys().begin(); }
  /// Past the last text.
  std::vector<std::string>::const_iterator end() const { return Keys().end(); }

  /// The class's names, identifiers and members, for late-bound callers.
  const ClassInfo& Describe() const override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

/// The creatable TreeView control, HXTREE.ASPTreeView.
///
/// **Building only the open branches.** A page whose tree comes from a large hierarchy (folders,
/// a catalogue) need not add every node: it reads RequestedKeys before adding any, adds what
/// they need, marks the nodes whose children it left out Expandable, and writes the same
/// pieces as the page that adds the whole tree, provided that:
/// (a) every root is added;
/// (b) every node has an explicit Key, unique ignoring letter case and never changed after Add;
/// (c) siblings are added in the full tree's relative order;
/// (d) there is no Remove, no failed Add and no Relationship outside 1 to 4;
/// (e) EnsureVisible is called only on added nodes whose ancestors and the ancestors' children
///     are added too;
/// (f) the page resolves the requested keys ignoring letter case, as the request-state pass does;
/// (g) for every requested key that names a node, that node, its ancestors, and the children of
///     each of them are added;
/// (h) Expandable is set exactly on the added nodes that have children in the full tree but none
///     added.
/// Every node left out then lies under a node that is closed after the request-state pass.
/// Populate does all of this from a TreeSource that answers for one node at a time.
/// After ReadState or Show, LinkFor and StateQuery give the page's own links the tree's state.
class HX_API ASPTreeView : public Object {
 public:
  /// The control's properties, page binding and render state; defined inside the library.
  struct State;

  /// A control with no nodes; OnStartPage sets the page defaults.
  ASPTreeView();
  ~ASPTreeView() override;

  /// Only the clicked node's branch is open; Node query values open nothing.
  ///@{
  void SingleSelect(bool value);
  bool SingleSelect() const;
  ///@}
  /// Joins the texts of the selected node's FullPath.
  ///@{
  void PathSeparator(std::string value);
  const std::string& PathSeparator() const;
  ///@}
  /// Toggle links carry an anchor that brings the browser back to the clicked node.
  ///@{
  void AutoScrolling(bool value);
  bool AutoScrolling() const;
  ///@}
  /// Folder of every image; a "/" is appended when missing.
  ///@{
  void ImagePath(std::string value);
  const std::string& ImagePath() const;
  ///@}
  /// Style-sheet class written into the wrapper and the node links.
  ///@{
  void Class(std::string value);
  const std::string& Class() const;
  ///@}
  /// HxTreeStyle; any whole number is stored.
  ///@{
  void Style(std::int32_t value);
  std::int32_t Style() const;
  ///@}
  /// HxTreeLineStyle; any whole number is stored. A write also sets the line style renders use.
  ///@{
  void LineStyle(std::int32_t value);
  std::int32_t LineStyle() const;
  ///@}

  /// Adds what assistive technology and style sheets need to the same markup: names and
  /// aria-expanded on the toggle links, ALT on every image (on an image that is a toggle link's
  /// only content, the toggle's name, so that a text browser shows it), the selected node marked
  /// with aria-current and the class hx-selected, the tree a named navigation landmark (the words
  /// from CurrentTreeTexts). False, the default, writes the markup exactly as without it.
  ///@{
  void AccessibleMarkup(bool value);
  bool AccessibleMarkup() const;
  ///@}
  /// True: every text the tree shows (a node's Text, ToolTipText) is written HTML-escaped, as
  /// plain text, and every other property it writes into an attribute (URL, Target, Image,
  /// ExpandedImage, ForeColor, ImagePath, Class, QueryString) attribute-escaped, between quotes
  /// where the markup has none; a URL with a scheme other than http, https or mailto is written
  /// as "#" (a relative address stays). DHTML is attribute text and stays as it is; keys are
  /// always encoded. False writes every value as it stands: a node's Text is markup and the page
  /// escapes what it passes in. Until the page writes it, it reads False in the classic markup
  /// and True in the modern markup (Markup = hxModern), which so escapes by default.
  ///@{
  void EncodeTexts(bool value);
  bool EncodeTexts() const;
  ///@}
  /// hxASPMarkup: hxClassic (0, the default) writes the classic markup, byte for byte as without
  /// it (the accessible additions included when AccessibleMarkup is on); hxModern (1) writes
  /// HTML5 for the shipped theme (theme/halvex.css): a navigation landmark of nested lists of
  /// links, toggles named by their text, the Style and LineStyle as classes on the wrapper
  /// (hx-style-N, hx-lines, hx-plus, hx-pictures, hx-rootlines or hx-treelines) and the tree
  /// lines drawn by the style sheet. A node's ForeColor goes in as the custom property --hx-fore
  /// when it is a CSS colour, else it is left out. Any whole number is stored; only hxModern
  /// writes the modern markup.
  ///@{
  void Markup(std::int32_t value);
  std::int32_t Markup() const;
  ///@}

  /// The node collection. Reading creates an empty collection when none is held. Setting takes
  /// the collection and clears every node's Expanded, LastSibling and FullPath; none is taken
  /// too (a later read creates an empty collection), then fails with ObjectNotSet.
  ///@{
  std::shared_ptr<ASPNodes> Nodes();
  void Nodes(std::shared_ptr<ASPNodes> nodes);
  ///@}
  /// The node the last render selected, or none.
  std::shared_ptr<ASPNode> SelectedItem() const;

  /// Binds the page (context, Response, Request), gives the control an empty collection and
  /// sets the page defaults of LineStyle, Style and PathSeparator.
  void OnStartPage(std::shared_ptr<ScriptingContext> context);
  /// Drops the Response, the Request, the context and the collection.
  void OnEndPage();
  /// Reads the request's tree state into the nodes (unless ReadState did since the last render)
  /// and writes the tree; returns empty.
  Variant Show();
  /// The request pass alone, before a render: reads the request's tree state (or the page's
  /// defaults, see ASPNode::Expanded) into the nodes and SelectedItem, so that LinkFor,
  /// StateQuery and LinkState answer before Show, which then writes what this pass read. Runs
  /// once: a later call, before or after the render, changes nothing. Add the nodes first.
  void ReadState();
  /// The markup Show writes, as text.
  std::string ViewSource();
  /// The page's own query text, carried by every toggle link after the tree's state.
  void QueryString(std::string value);

  /// Adds the nodes this request can show, asking the source for them: every root, the children
  /// of each node the request opens or selects (the sNode and Node values, resolved as the
  /// request pass resolves them) and of each ancestor of those, and the same for every key in
  /// `pageKeys`: the nodes the page opens or selects itself after Populate (Expanded, Selected,
  /// EnsureVisible). A node whose children are not added is marked Expandable when the source
  /// says it has children. The page then writes exactly what it writes with the whole tree
  /// added, whatever the request. Call it once, on empty Nodes, after OnStartPage (and after
  /// StateName, which names the parameters read). Fails as Add fails (a duplicate key), and
  /// with InvalidArgument for a node without a key.
  void Populate(const TreeSource& source, const std::vector<std::string>& pageKeys = {});

  /// The keys this request may open or select (the sNode text, then the Node values), read from
  /// the Request; needs OnStartPage, not the nodes. See the class notes on lazy building. The
  /// keys come by value, so a loop may read them straight from the call:
  ///
  ///     for (const std::string& key : tree->RequestedKeys()) { ... }
  ///
  /// A late-bound caller reads the member as an ASPRequestedKeys collection.
  std::vector<std::string> RequestedKeys() const;
  /// The query text the last render's toggle links carry ("?Node=...", percent-encoded, then, in
  /// a page state, what the state hands the tree, then the QueryString); after ReadState alone,
  /// the pass's (without the page state's part); empty before either.
  const std::string& StateQuery() const;
  /// After ReadState or a render: the address that selects the node under the key (ignoring
  /// letter case) and keeps every open branch: PageName, StateQuery (in a page state, with the
  /// other members' state as they stand when the link is asked for), the node's sNode, "&Exp=Y"
  /// when it is open ("&Exp=N" when closed or a leaf), and its anchor when AutoScrolling. A key
  /// that names no node fails with NotFound. `without` names parameters (commas between,
  /// letter case ignored) that this one link leaves out of what it carries besides the tree's
  /// own: another member's, such as the list's "LVPage" so that a newly selected folder's list
  /// starts at page 1, or a kept setting. The tree's own parameters are never left out.
  std::string LinkFor(const std::string& key, const std::string& without = {}) const;

  /// The tree's own parameters as another control's links carry them, after the request pass:
  /// the Node values of StateQuery, then, when the request (or the page's defaults) selected a
  /// node, "&sNode=" its key and "&Exp=Y" (open) or "&Exp=N"; each with a leading "&", the
  /// names after StateName. Empty before a pass, and for a tree without nodes.
  std::string LinkState() const;
  /// The names of the tree's parameters, separated by commas: "sNode,Exp,Node" after StateName.
  std::string StateParameters() const;
  /// A prefix of the tree's parameter names (sNode, Exp and Node), so that two trees on a page
  /// keep apart; empty, the default, writes and reads the names as they are.
  ///@{
  const std::string& StateName() const;
  void StateName(std::string value);
  ///@}
  /// In every style, the text of a node without a URL of its own (and not already the toggle
  /// link of its style) links to selecting the node, at the address LinkFor gives. False, the
  /// default, writes the markup exactly as without it.
  ///@{
  bool NodeLinks() const;
  void NodeLinks(bool value);
  ///@}
  /// The page state the tree joined (hx/page_state.h), or none; set by the state's Add. The
  /// render then carries the other members' state in its links, after the tree's own Node
  /// values and before its own QueryString; the tree's own parameters are left out of both.
  ///@{
  ObjectRef PageState() const;
  void PageState(ObjectRef state);
  ///@}

  /// The class's names, identifiers and members, for late-bound callers.
  const ClassInfo& Describe() const override;

 private:
  friend struct State;

  std::unique_ptr<State> state_;
};

}  // namespace hx
