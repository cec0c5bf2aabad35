#include "hx/class_builder.h"
#include "hx/registration.h"
#include "request_state.h"
#include "tree_internal.h"
#include "tree_render.h"

namespace hx {

ASPTreeView::ASPTreeView() = default;
ASPTreeView::~ASPTreeView() = default;

void ASPTreeView::ImagePath(std::string value) {
  fields_.imagePath = frame::NormaliseImagePath(std::move(value));
}

void ASPTreeView::LineStyle(std::int32_t value) {
  fields_.lineStyle = value;
  fields_.effectiveLineStyle = value;
}

std::shared_ptr<ASPNodes> ASPTreeView::Nodes() {
  if (!fields_.nodes) fields_.nodes = std::make_shared<ASPNodes>();
  return fields_.nodes;
}

void ASPTreeView::Nodes(std::shared_ptr<ASPNodes> nodes) {
  fields_.nodes = std::move(nodes);
  // Nothing is taken like a collection, but has no nodes to clear; the next read creates one.
  if (!fields_.nodes) throw AutomationError(ErrorCode::ObjectNotSet, "Nodes");
  // A collection built or rendered elsewhere starts this control's renders afresh.
  for (const auto& node : *fields_.nodes) {
    tree::NodeFields& f = tree::Internal(*node);
    f.expanded = false;
    f.lastSibling = false;
    f.fullPath.clear();
  }
}

void ASPTreeView::OnStartPage(std::shared_ptr<ScriptingContext> context) {
  frame_.Bind(std::move(context), true);
  fields_.nodes = std::make_shared<ASPNodes>();
  fields_.lineStyle = tvwRootLines;
  fields_.effectiveLineStyle = tvwRootLines;
  fields_.style = tvwTreelinesPlusMinusPictureText;
  fields_.pathSeparator.assign(1, '\\');
}

void ASPTreeView::OnEndPage() {
  frame_.DropResponse();
  frame_.DropRequest();
  frame_.DropContext();
  fields_.nodes.reset();
}

Variant ASPTreeView::Show() {
  frame_.DerivePageName();
  hx::Request& request = frame_.Request();
  const tree::RequestValues values{request.QueryString("sNode"), request.QueryString("Exp"),
                                   request.QueryStringValues("Node")};
  const std::shared_ptr<ASPNodes> nodes = Nodes();
  tree::RunRequestStatePass(fields_, *nodes, values);
  tree::RenderTree(fields_, *nodes, frame_.PageName(), frame_);
  return Variant();
}

std::string ASPTreeView::ViewSource() {
  return frame_.ViewSource([this] { Show(); });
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
