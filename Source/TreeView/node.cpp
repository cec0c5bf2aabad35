#include "hx/class_builder.h"
#include "tree_internal.h"

namespace hx {

ASPNode::~ASPNode() = default;

std::shared_ptr<ASPNode> ASPNode::Handle(ASPNode* node) const {
  if (!node) return nullptr;
  // Whoever called us holds a reference into the block, so the block is alive.
  return std::shared_ptr<ASPNode>(block_->shared_from_this(), node);
}

std::shared_ptr<ASPNode> ASPNode::Child() const {
  return Handle(fields_.child);
}
std::shared_ptr<ASPNode> ASPNode::Parent() const {
  return Handle(fields_.parent);
}
std::shared_ptr<ASPNode> ASPNode::Root() const {
  return Handle(fields_.root);
}

const ClassInfo& ASPNode::Describe() const {
  static const ClassInfo info =
      ClassBuilder<ASPNode>("ASPNode", "{1864F18B-83C0-4E5A-9FF6-040725D50967}",
                            "{4DAC0908-F4A1-4FB9-B3F3-DCCB3A336CDA}")
          .Get("Index", &ASPNode::Index)
          .Get("Child", &ASPNode::Child)
          .Get("Parent", &ASPNode::Parent)
          .Get("Root", &ASPNode::Root)
          .Get("Expanded", &ASPNode::Expanded)
          .Get("Bold", &ASPNode::Bold)
          .Let("Bold", &ASPNode::Bold)
          .Let("ExpandedImage", &ASPNode::ExpandedImage)
          .Get("ExpandedImage", &ASPNode::ExpandedImage)
          .Get("FullPath", &ASPNode::FullPath)
          .Get("ForeColor", &ASPNode::ForeColor)
          .Let("ForeColor", &ASPNode::ForeColor)
          .Get("Children", &ASPNode::Children)
          .Let("Target", &ASPNode::Target)
          .Get("Target", &ASPNode::Target)
          .Let("URL", &ASPNode::URL)
          .Get("URL", &ASPNode::URL)
          .Let("Image", &ASPNode::Image)
          .Get("Image", &ASPNode::Image)
          .Let("Text", &ASPNode::Text)
          .Get("Text", &ASPNode::Text)
          .Default()
          .Let("Key", &ASPNode::Key)
          .Get("Key", &ASPNode::Key)
          .Let("ToolTipText", &ASPNode::ToolTipText)
          .Get("ToolTipText", &ASPNode::ToolTipText)
          .Method("EnsureVisible", &ASPNode::EnsureVisible)
          .Let("DHTML", &ASPNode::DHTML)
          .Get("DHTML", &ASPNode::DHTML)
          .Build();
  return info;
}

}  // namespace hx
