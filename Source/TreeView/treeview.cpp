#include <unordered_set>

#include "hx/class_builder.h"
#include "hx/registration.h"
#include "link_text.h"
#include "request_state.h"
#include "tree_internal.h"
#include "tree_render.h"

namespace hx {

ASPTreeView::ASPTreeView() : state_(std::make_unique<State>()) {}
ASPTreeView::~ASPTreeView() = default;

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
void ASPTreeView::EncodeTexts(bool value) {
  state_->encodeTexts = value;
}
bool ASPTreeView::EncodeTexts() const {
  return state_->encodeTexts;
}

void ASPTreeView::LineStyle(std::int32_t value) {
  state_->lineStyle = value;
  state_->effectiveLineStyle = value;
}

std::shared_ptr<ASPNodes> ASPTreeView::Nodes() {
  if (!state_->nodes) state_->nodes = std::make_shared<ASPNodes>();
  return state_->nodes;
}

void ASPTreeView::Nodes(std::shared_ptr<ASPNodes> nodes) {
  state_->nodes = std::move(nodes);
  // Nothing is taken like a collection, but has no nodes to clear; the next read creates one.
  if (!state_->nodes) throw AutomationError(ErrorCode::ObjectNotSet, "Nodes");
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

void ASPTreeView::OnStartPage(std::shared_ptr<ScriptingContext> context) {
  state_->frame.Bind(std::move(context), true);
  state_->nodes = std::make_shared<ASPNodes>();
  state_->lineStyle = tvwRootLines;
  state_->effectiveLineStyle = tvwRootLines;
  state_->style = tvwTreelinesPlusMinusPictureText;
  state_->pathSeparator.assign(1, '\\');
}

void ASPTreeView::OnEndPage() {
  state_->frame.DropResponse();
  state_->frame.DropRequest();
  state_->frame.DropContext();
  state_->nodes.reset();
}

Variant ASPTreeView::Show() {
  state_->words = &state_->frame.Setting(&PageSettings::TreeWords, CurrentTreeTexts());
  state_->frame.DerivePageName();
  hx::Request& request = state_->frame.Request();
  const tree::RequestValues values{request.QueryString("sNode"), request.QueryString("Exp"),
                                   request.QueryStringValues("Node")};
  const std::shared_ptr<ASPNodes> nodes = Nodes();
  tree::RunRequestStatePass(*state_, *nodes, values);
  tree::RenderTree(*state_, *nodes, state_->frame.PageName(), state_->frame);
  return Variant();
}

std::vector<std::string> ASPTreeView::RequestedKeys() const {
  hx::Request& request = state_->frame.Request();
  std::vector<std::string> keys;
  std::unordered_set<std::string> seen;
  const auto take = [&](std::string text) {
    if (text.empty() || !seen.insert(text).second) return;
    keys.push_back(std::move(text));
  };
  take(request.QueryString("sNode"));
  for (std::string& value : request.QueryStringValues("Node")) take(std::move(value));
  return keys;
}

const std::string& ASPTreeView::StateQuery() const {
  return state_->stateQuery;
}

std::string ASPTreeView::LinkFor(const std::string& key) const {
  const ASPNode* node = state_->nodes ? tree::FindNode(*state_->nodes, key) : nullptr;
  if (!node) throw AutomationError(ErrorCode::NotFound, key);
  const tree::NodeFields& f = tree::Internal(*node);
  std::string link;
  frame::MarkupWriter out(link);
  tree::WriteToggleAddress(out, state_->frame.PageName(), state_->stateQuery, f.key,
                           f.expanded && tree::HasChildren(f), state_->autoScrolling);
  return link;
}

std::string ASPTreeView::ViewSource() {
  return state_->frame.ViewSource([this] { Show(); });
}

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
                 return std::make_shared<ASPRequestedKeys>(self.RequestedKeys());
               })
          .Get("StateQuery", &ASPTreeView::StateQuery)
          .Method("LinkFor", &ASPTreeView::LinkFor)
          .Let("AccessibleMarkup", &ASPTreeView::AccessibleMarkup)
          .Get("AccessibleMarkup", &ASPTreeView::AccessibleMarkup)
          .Let("EncodeTexts", &ASPTreeView::EncodeTexts)
          .Get("EncodeTexts", &ASPTreeView::EncodeTexts)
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

HX_DEFINE_CLASS_TABLE(hx::kClasses)
