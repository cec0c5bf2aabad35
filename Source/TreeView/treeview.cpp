#include "hx/class_builder.h"
#include "hx/registration.h"
#include "tree_internal.h"

namespace hx {

ASPTreeView::ASPTreeView() = default;
ASPTreeView::~ASPTreeView() = default;

std::shared_ptr<ASPNodes> ASPTreeView::Nodes() {
  if (!fields_.nodes) fields_.nodes = std::make_shared<ASPNodes>();
  return fields_.nodes;
}

void ASPTreeView::Nodes(std::shared_ptr<ASPNodes> nodes) {
  if (!nodes) throw AutomationError(ErrorCode::ObjectNotSet, "Nodes");
  fields_.nodes = std::move(nodes);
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
  fields_.pathSeparator = "\\";
}

void ASPTreeView::OnEndPage() {
  frame_.DropResponse();
  frame_.DropRequest();
  frame_.DropContext();
  fields_.nodes.reset();
}

const ClassInfo& ASPTreeView::Class() const {
  static const ClassInfo info =
      ClassBuilder<ASPTreeView>("ASPTreeView", "{6EEBF934-DE5C-4520-80A0-009334D8ED1B}",
                                "{B6AF3AF2-EAD0-4378-BC7A-AE73D80E18C3}")
          .Get("Nodes", [](ASPTreeView& self) { return self.Nodes(); })
          .Set("Nodes", [](ASPTreeView& self,
                           std::shared_ptr<ASPNodes> nodes) { self.Nodes(std::move(nodes)); })
          .Method("OnStartPage", &ASPTreeView::OnStartPage)
          .Hidden()
          .Method("OnEndPage", &ASPTreeView::OnEndPage)
          .Hidden()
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
