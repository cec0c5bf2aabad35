/*
 * Holds one tree control's settings and nodes in a private state object, reads the request into
 * the nodes, and hands both to the classic or the modern renderer. Settings come first, then one
 * pass over the request, run early by ReadState or otherwise by Show, then the markup. Two flags
 * track the pass: passRun says the nodes carry its result, readPending that the next Show should
 * use that result instead of reading again. Inside a page state, links and the state query are
 * rebuilt from the members as they stand when asked for. Late-bound callers reach it all through
 * the table in Describe.
 */
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "hx/class_builder.h"
#include "hx/registration.h"
#include "hx/text.h"
#include "link_text.h"
#include "request_state.h"
#include "tree_internal.h"
#include "tree_render.h"

namespace hx {

ASPTreeView::ASPTreeView() : state_(std::make_unique<State>()) {}
// Defaulted in this file, where State is complete: unique_ptr cannot delete an incomplete type.
ASPTreeView::~ASPTreeView() = default;

// The value is normalised once, on assignment, so the getter and the renderers see the normalised
// path and not necessarily the text the page assigned.
void ASPTreeView::ImagePath(std::string value) {
  state_->imagePath = frame::NormaliseImagePath(std::move(value));
}

void ASPTreeView::SingleSelect(bool value) {
  state_->singleSelect = value;
}
bool ASPTreeView::SingleSelect() const {
  return state_->singleSelect;
}
void ASPTreeView::PathSeparator(std::string value) {
  state_->pathSeparator = std::move(value);
}
const std::string& ASPTreeView::PathSeparator() const {
  return state_->pathSeparator;
}
void ASPTreeView::AutoScrolling(bool value) {
  state_->autoScrolling = value;
}
bool ASPTreeView::AutoScrolling() const {
  return state_->autoScrolling;
}
const std::string& ASPTreeView::ImagePath() const {
  return state_->imagePath;
}
void ASPTreeView::Class(std::string value) {
  state_->className = std::move(value);
}
const std::string& ASPTreeView::Class() const {
  return state_->className;
}
// Taken unchecked. With a number outside tvwTextOnly to tvwTreelinesPlusMinusPictureText the
// modern renderer writes the wrapper but no nodes.
void ASPTreeView::Style(std::int32_t value) {
  state_->style = value;
}
std::int32_t ASPTreeView::Style() const {
  return state_->style;
}
std::int32_t ASPTreeView::LineStyle() const {
  return state_->lineStyle;
}
std::shared_ptr<ASPNode> ASPTreeView::SelectedItem() const {
  return state_->selectedItem;
}
void ASPTreeView::QueryString(std::string value) {
  state_->queryString = std::move(value);
}

void ASPTreeView::AccessibleMarkup(bool value) {
  state_->accessibleMarkup = value;
}
bool ASPTreeView::AccessibleMarkup() const {
  return state_->accessibleMarkup;
}
// Also records that the page made a choice, so that an explicit false differs from a value never
// set. The getter asks EncodesTexts, as the modern renderer does, and does not simply return the
// stored flag.
void ASPTreeView::EncodeTexts(bool value) {
  state_->encodeTexts = value;
  state_->encodeTextsSet = true;
}
bool ASPTreeView::EncodeTexts() const {
  return tree::EncodesTexts(*state_);
}
// Show compares this with hxModern alone; other numbers give the classic markup.
void ASPTreeView::Markup(std::int32_t value) {
  state_->markup = value;
}
std::int32_t ASPTreeView::Markup() const {
  return state_->markup;
}

// Sets two fields: the getter returns lineStyle, while the modern renderer reads
// effectiveLineStyle. Setting just the first would leave the drawn tree unchanged.
void ASPTreeView::LineStyle(std::int32_t value) {
  state_->lineStyle = value;
  state_->effectiveLineStyle = value;
}

// Creates the collection on first read, so callers never get null, even after OnEndPage has let go
// of the old one.
std::shared_ptr<ASPNodes> ASPTreeView::Nodes() {
  if (!state_->nodes) state_->nodes = std::make_shared<ASPNodes>();
  return state_->nodes;
}

// Null is stored before the error is raised, so a failed assignment still detaches the old
// collection. The pass flags and the node resets below are reached only with a real collection.
void ASPTreeView::Nodes(std::shared_ptr<ASPNodes> nodes) {
  state_->nodes = std::move(nodes);
  // Nothing is taken like a collection, but has no nodes to clear; the next read creates one.
  if (!state_->nodes) throw AutomationError(ErrorCode::ObjectNotSet, "Nodes");
  // A pass read into the old nodes is not the new ones'.
  state_->passRun = false;
  // Left true, this would make the next Show skip its pass and draw the new nodes with the
  // expansion that the loop below has just cleared.
  state_->readPending = false;
  // A collection built or rendered elsewhere starts this control's renders afresh.
  for (const auto& node : *state_->nodes) {
    tree::NodeFields& f = tree::Internal(*node);
    f.expanded = false;
    f.lastSibling = false;
    // Cleared, not dropped: a FullPath read before stays valid.
    const auto path = f.block->fullPaths.find(&f);
    if (path != f.block->fullPaths.end()) tree::SetText(f, path->second, {});
  }
}

// Binds the page's context and starts with an empty collection, root lines, the fullest style and
// a backslash as separator. Both pass flags drop, so the first Show of the page reads its own
// request.
void ASPTreeView::OnStartPage(std::shared_ptr<ScriptingContext> context) {
  state_->frame.Bind(std::move(context), true);
  state_->passRun = false;
  state_->readPending = false;
  state_->nodes = std::make_shared<ASPNodes>();
  state_->lineStyle = tvwRootLines;
  state_->effectiveLineStyle = tvwRootLines;
  state_->style = tvwTreelinesPlusMinusPictureText;
  state_->pathSeparator.assign(1, '\\');
}

// Lets go of the page's objects and of the control's share in the collection; a caller still
// holding the collection keeps it alive.
void ASPTreeView::OnEndPage() {
  state_->frame.DropResponse();
  state_->frame.DropRequest();
  state_->frame.DropContext();
  state_->nodes.reset();
}

namespace {

// Sets the render's words and PageName, then reads the request (or the page's defaults) into
// the nodes.
void RunPass(tree::TreeViewFields& tree, const ASPNodes& nodes) {
  // Keeps the address of the words, not a copy. The modern renderer reads its labels through this
  // pointer, so the pass has to come before any drawing.
  tree.words = &tree.frame.Setting(&PageSettings::TreeWords, CurrentTreeTexts());
  tree.frame.DerivePageName();
  hx::Request& request = tree.frame.Request();
  const std::string& name = tree.stateName;
  // The StateName is a prefix: "Left" makes the tree read LeftsNode, LeftExp and LeftNode, which
  // keeps it apart from another tree on the page.
  tree::RequestValues values = tree::WithPageDefaults(
      {request.QueryString(name + "sNode"), request.QueryString(name + "Exp"),
       request.QueryStringValues(name + "Node")},
      nodes);
  // Has to run before the Node values are moved out of the local below.
  tree::RunRequestStatePass(tree, nodes, values);
  // Kept for what is built from the pass later: the page state's links and LinkState.
  tree.passNodeValues = std::move(values.nodeValues);
  // Set last: if a step above throws, the pass does not count as run and ReadState can try again.
  tree.passRun = true;
}

// One of the tree's own parameters: sNode, Exp or Node after the StateName.
bool IsTreeParameter(std::string_view parameter, std::string_view name) {
  // A parameter no longer than the name has no room for a suffix. With the name "t", "TEXP"
  // matches through its suffix "EXP"; with an empty name the whole parameter is the suffix.
  if (parameter.size() <= name.size() ||
      !EqualsIgnoringCase(parameter.substr(0, name.size()), name)) {
    return false;
  }
  const std::string_view suffix = parameter.substr(name.size());
  return EqualsIgnoringCase(suffix, "sNode") || EqualsIgnoringCase(suffix, "Exp") ||
         EqualsIgnoringCase(suffix, "Node");
}

// What a page state hands the tree goes before the page's own QueryString; the tree's own
// parameters are left out of both, as its links write them.
std::string CarriedQuery(std::string_view handed, std::string_view own, std::string_view name) {
  std::string query(handed);
  // The page may write its QueryString with or without the leading "&"; either way one separator
  // stands between the parts. Handed "&a=1" and own "b=2" join as "&a=1&b=2".
  if (!own.empty()) query.append(own.front() == '&' ? "" : "&").append(own);
  query = frame::WithoutParameters(
      query, [&](std::string_view parameter) { return IsTreeParameter(parameter, name); });
  // Drops the leading "&", so the example above comes back as "a=1&b=2".
  return query.empty() ? query : query.substr(1);
}

// The state query without the parameters a LinkFor caller named (commas between, letter case
// ignored); the tree's own Node values stay, as the link needs them.
std::string WithoutNamed(std::string_view stateQuery, std::string_view without,
                         std::string_view name) {
  std::vector<std::string_view> names;
  // The bound includes the size so that a last name without a comma is still taken. "a,,b" gives a
  // and b: the empty piece fails the test below. Spaces are not trimmed, and the views point into
  // the caller's text.
  for (std::size_t from = 0; from <= without.size();) {
    const std::size_t comma = std::min(without.find(',', from), without.size());
    if (comma > from) names.push_back(without.substr(from, comma - from));
    from = comma + 1;
  }
  // The leading "?" becomes "&" for the filter and is put back at the end: "?a=1&b=2" without "A"
  // goes through "&b=2" to "?b=2".
  if (stateQuery.starts_with('?')) stateQuery.remove_prefix(1);
  std::string query =
      frame::WithoutParameters("&" + std::string(stateQuery), [&](std::string_view parameter) {
        // The tree's own parameters survive even when the caller names them.
        return !IsTreeParameter(parameter, name) &&
               std::any_of(names.begin(), names.end(), [&](std::string_view left) {
                 return EqualsIgnoringCase(parameter, left);
               });
      });
  if (!query.empty()) query.front() = '?';
  return query;
}

// In a page state: the tree's Node values, then what the state hands it and the page's own
// QueryString, as the members stand now.
std::string PageStateQuery(const tree::TreeViewFields& tree, const ASPTreeView& self) {
  // Without a finished pass, a selected node or any nodes there is nothing to build from, so the
  // stored query is returned.
  if (!tree.passRun || !tree.selectedItem || !tree.nodes || tree.nodes->Count() == 0) {
    return tree.stateQuery;
  }
  std::string carried =
      CarriedQuery(tree.frame.HandedQuery(self), tree.queryString, tree.stateName);
  return tree::BuildStateQuery(*tree.selectedItem, *tree.nodes, tree.passNodeValues, carried,
                               tree.stateName);
}

// Populate's source as a late-bound caller passes it: an object that is a tree source.
const TreeSource& SourceArgument(const Variant& value) {
  // The returned reference outlives this local handle, so the caller's variant must keep the
  // object alive until Populate is done.
  const ObjectRef object = value.ToObject();
  const auto* source = dynamic_cast<const TreeSource*>(object.get());
  // The cast also gives null for a null object, so that ends in the same error.
  if (!source) throw AutomationError(ErrorCode::TypeMismatch, "Populate takes a tree source");
  return *source;
}

// Populate's page keys as a late-bound caller passes them: left out, one key as text, or a
// collection of keys (Count, and Item from 1).
std::vector<std::string> KeysArgument(const Variant& value) {
  if (value.IsMissing() || value.IsEmpty()) return {};
  // A plain value is one key, whatever it contains: "a,b" is not split.
  if (!value.IsObject()) return {value.ToText()};
  std::vector<std::string> keys;
  const std::int32_t count = Invoke(value, "Count", InvokeKind::Get).ToInt32();
  // Positions start at 1, so a count of 3 asks for items 1, 2 and 3; a count of 0 gives no keys.
  for (std::int32_t i = 1; i <= count; ++i) {
    const Variant position(i);
    keys.push_back(Invoke(value, "Item", InvokeKind::Get, std::span(&position, 1)).ToText());
  }
  return keys;
}

}  // namespace

// Lets a page see and change the nodes' state before drawing. Once a pass has run, by this method
// or by Show, further calls do nothing until OnStartPage or a new collection, so changes made in
// between are kept.
void ASPTreeView::ReadState() {
  if (state_->passRun) return;
  RunPass(*state_, *Nodes());
  state_->readPending = true;
}

Variant ASPTreeView::Show() {
  const std::shared_ptr<ASPNodes> nodes = Nodes();
  // An early pass is used once. A second Show reads the request again.
  if (state_->readPending) {
    state_->readPending = false;
  } else {
    RunPass(*state_, *nodes);
  }
  // Rebuilt just before drawing, because other members of the page state may have changed since
  // the pass.
  if (state_->frame.PageState()) state_->stateQuery = PageStateQuery(*state_, *this);
  if (state_->markup == hxModern) {
    tree::RenderModernTree(*state_, *nodes, state_->frame.PageName(), state_->frame);
  } else {
    tree::RenderTree(*state_, *nodes, state_->frame.PageName(), state_->frame);
  }
  // The markup has gone to the frame's output; the return value is empty.
  return Variant();
}

// Reads the request directly, so it needs no pass and no nodes, and can tell a page which keys to
// load first. With sNode=b and Node values a and b the result is b, a.
std::vector<std::string> ASPTreeView::RequestedKeys() const {
  hx::Request& request = state_->frame.Request();
  std::vector<std::string> keys;
  std::unordered_set<std::string> seen;
  const auto take = [&](std::string text) {
    // Skips empty texts and repeats; the comparison is exact, letter case included. The set keeps
    // its own copy, so the text can be moved afterwards.
    if (text.empty() || !seen.insert(text).second) return;
    keys.push_back(std::move(text));
  };
  take(request.QueryString(state_->stateName + "sNode"));
  for (std::string& value : request.QueryStringValues(state_->stateName + "Node")) {
    take(std::move(value));
  }
  return keys;
}

const std::string& ASPTreeView::StateQuery() const {
  return state_->stateQuery;
}

std::string ASPTreeView::LinkFor(const std::string& key, const std::string& without) const {
  // A control without a collection fails like an unknown key, and none is created here.
  const ASPNode* node = state_->nodes ? tree::FindNode(*state_->nodes, key) : nullptr;
  if (!node) throw AutomationError(ErrorCode::NotFound, key);
  const tree::NodeFields& f = tree::Internal(*node);
  std::string link;
  frame::MarkupWriter out(link);
  // In a page state the link carries the other members as they stand when it is asked for.
  std::string stateQuery =
      state_->frame.PageState() ? PageStateQuery(*state_, *this) : state_->stateQuery;
  if (!without.empty()) stateQuery = WithoutNamed(stateQuery, without, state_->stateName);
  // Asks for the state the node already has, where a toggle asks for the opposite: following the
  // link selects an open parent without closing it. A leaf passes false even when marked expanded.
  tree::WriteToggleAddress(out, state_->frame.PageName(), stateQuery, f.key,
                           f.expanded && tree::HasChildren(f), state_->autoScrolling,
                           state_->stateName);
  return link;
}

std::string ASPTreeView::LinkState() const {
  return state_->nodes ? tree::BuildLinkState(*state_, *state_->nodes) : std::string();
}

// The comma-separated form is what LinkFor takes as its second argument, so one tree's links can
// leave out another tree's state. For the StateName "t" it is "tsNode,tExp,tNode".
std::string ASPTreeView::StateParameters() const {
  const std::string& name = state_->stateName;
  return name + "sNode," + name + "Exp," + name + "Node";
}

const std::string& ASPTreeView::StateName() const {
  return state_->stateName;
}
// Belongs before ReadState or Show, since the pass builds the parameter names from it.
void ASPTreeView::StateName(std::string value) {
  state_->stateName = std::move(value);
}

bool ASPTreeView::NodeLinks() const {
  return state_->nodeLinks;
}
void ASPTreeView::NodeLinks(bool value) {
  state_->nodeLinks = value;
}

ObjectRef ASPTreeView::PageState() const {
  return state_->frame.PageState();
}
void ASPTreeView::PageState(ObjectRef state) {
  state_->frame.JoinPageState(state);
}

// Runs the ordinary Show as a callback, so a pending ReadState is used up here too.
std::string ASPTreeView::ViewSource() {
  return state_->frame.ViewSource([this] { Show(); });
}

// The table is built on the first call and shared by all instances. Its two identifiers are
// repeated in kClasses below; change them together.
const ClassInfo& ASPTreeView::Describe() const {
  static const ClassInfo info =
      ClassBuilder<ASPTreeView>("ASPTreeView", "{6EEBF934-DE5C-4520-80A0-009334D8ED1B}",
                                "{B6AF3AF2-EAD0-4378-BC7A-AE73D80E18C3}")
          .Let("SingleSelect", &ASPTreeView::SingleSelect)
          .Get("SingleSelect", &ASPTreeView::SingleSelect)
          .Let("PathSeparator", &ASPTreeView::PathSeparator)
          .Get("PathSeparator", &ASPTreeView::PathSeparator)
          .Let("AutoScrolling", &ASPTreeView::AutoScrolling)
          .Get("AutoScrolling", &ASPTreeView::AutoScrolling)
          .Let("ImagePath", &ASPTreeView::ImagePath)
          .Get("ImagePath", &ASPTreeView::ImagePath)
          .Let("Class", &ASPTreeView::Class)
          .Get("Class", &ASPTreeView::Class)
          .Let("Style", &ASPTreeView::Style)
          .Get("Style", &ASPTreeView::Style)
          .Let("LineStyle", &ASPTreeView::LineStyle)
          .Get("LineStyle", &ASPTreeView::LineStyle)
          .Get("Nodes", [](ASPTreeView& self) { return self.Nodes(); })
          .Set("Nodes", [](ASPTreeView& self,
                           std::shared_ptr<ASPNodes> nodes) { self.Nodes(std::move(nodes)); })
          .Get("SelectedItem", &ASPTreeView::SelectedItem)
          .Method("OnStartPage", &ASPTreeView::OnStartPage)
          .Hidden()
          .Method("OnEndPage", &ASPTreeView::OnEndPage)
          .Hidden()
          .Method("Show", &ASPTreeView::Show)
          .Method("ViewSource", &ASPTreeView::ViewSource)
          .Let("QueryString", &ASPTreeView::QueryString)
          .Get("RequestedKeys",
               [](const ASPTreeView& self) {
                 // Each read wraps a fresh list in a new object, so a caller's earlier list does
                 // not change.
                 return std::make_shared<ASPRequestedKeys>(self.RequestedKeys());
               })
          .Get("StateQuery", &ASPTreeView::StateQuery)
          .Method("LinkFor",
                  [](const ASPTreeView& self, const std::string& key, const Variant& without) {
                    return self.LinkFor(key,
                                        without.IsMissing() ? std::string() : without.ToText());
                  })
          .Let("AccessibleMarkup", &ASPTreeView::AccessibleMarkup)
          .Get("AccessibleMarkup", &ASPTreeView::AccessibleMarkup)
          .Method("ReadState", &ASPTreeView::ReadState)
          .Get("LinkState", &ASPTreeView::LinkState)
          .Get("StateParameters", &ASPTreeView::StateParameters)
          .Let("StateName", &ASPTreeView::StateName)
          .Get("StateName", &ASPTreeView::StateName)
          .Let("NodeLinks", &ASPTreeView::NodeLinks)
          .Get("NodeLinks", &ASPTreeView::NodeLinks)
          .Set("PageState", [](ASPTreeView& self, ObjectRef state) { self.PageState(state); })
          .Get("PageState", &ASPTreeView::PageState)
          .Let("EncodeTexts", &ASPTreeView::EncodeTexts)
          .Get("EncodeTexts", &ASPTreeView::EncodeTexts)
          .Let("Markup", &ASPTreeView::Markup)
          .Get("Markup", &ASPTreeView::Markup)
          .Method("Populate",
                  [](ASPTreeView& self, const Variant& source, const Variant& pageKeys) {
                    // Both arguments are converted before Populate starts, so a wrong type leaves
                    // the tree untouched.
                    self.Populate(SourceArgument(source), KeysArgument(pageKeys));
                  })
          .Build();
  return info;
}

namespace {

const ClassEntry kClasses[] = {
    {"HXTREE.ASPTreeView", "{6EEBF934-DE5C-4520-80A0-009334D8ED1B}",
     "{B6AF3AF2-EAD0-4378-BC7A-AE73D80E18C3}", "HXTREE", "Halvex TreeView Component",
     [] { return ObjectRef(std::make_shared<ASPTreeView>()); }},
};

}  // namespace
}  // namespace hx

// Stands outside the namespace, hence the qualified name, and in this file, because kClasses has
// internal linkage.
HX_DEFINE_CLASS_TABLE(hx::kClasses)
