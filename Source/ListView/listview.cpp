#include "hx/listview.h"

#include "hx/class_builder.h"
#include "hx/registration.h"
#include "list_internal.h"
#include "render.h"

namespace hx {
namespace {

constexpr const char* kClassId = "{D1547F47-60A3-47B7-AE1B-954D25DA2AE8}";
constexpr const char* kInterfaceId = "{6E071184-DE48-4343-9E3F-854EE5734DF3}";

}  // namespace

ASPListView::ASPListView() = default;
ASPListView::~ASPListView() = default;

void ASPListView::ImagePath(std::string value) {
  imagePath_ = frame::NormaliseImagePath(std::move(value));
}

std::shared_ptr<ASPListItems> ASPListView::ListItems() {
  if (!listItems_) listItems_.reset(new ASPListItems());
  return listItems_;
}

std::shared_ptr<ASPColumnHeaders> ASPListView::ColumnHeaders() {
  if (!columnHeaders_) columnHeaders_.reset(new ASPColumnHeaders());
  return columnHeaders_;
}

void ASPListView::OnStartPage(std::shared_ptr<ScriptingContext> context) {
  frame_.Bind(std::move(context), false);
  listItems_.reset(new ASPListItems());
  columnHeaders_.reset(new ASPColumnHeaders());
  width_ = 350;
  labelWrap_ = false;
  view_ = lvwIcon;
  height_ = 200;
}

void ASPListView::OnEndPage() {
  frame_.DropContext();
  frame_.DropResponse();
  listItems_.reset();
  columnHeaders_.reset();
}

void ASPListView::Show() {
  list::Render render = list::PrepareRender(*this);
  switch (view_) {
    case lvwIcon:
      list::RenderIconView(render);
      break;
    case lvwSmallIcon:
      list::RenderSmallIconView(render);
      break;
    case lvwList:
      list::RenderListView(render);
      break;
    case lvwReport:
      list::RenderReportView(render);
      break;
    default:
      // Not an error: nothing is written and a capture keeps what it held.
      break;
  }
}

std::string ASPListView::ViewSource() {
  return frame_.ViewSource([this] { Show(); });
}

const ClassInfo& ASPListView::Describe() const {
  using T = ASPListView;
  static const ClassInfo info =
      ClassBuilder<T>("ASPListView", kClassId, kInterfaceId)
          .Get("ImagePath", &T::ImagePath)
          .Let("ImagePath", &T::ImagePath)
          .Get("Width", &T::Width)
          .Let("Width", &T::Width)
          .Get("Height", &T::Height)
          .Let("Height", &T::Height)
          .Get("View", &T::View)
          .Let("View", &T::View)
          .Get("Tag", &T::Tag)
          .Let("Tag", &T::Tag)
          .Set("Tag", [](T& self, ObjectRef object) { self.Tag(Variant(std::move(object))); })
          .Get("Picture", &T::Picture)
          .Let("Picture", &T::Picture)
          .Get("ListItems", [](T& self) { return self.ListItems(); })
          .Set("ListItems", &T::ListItems)
          .Get("LabelWrap", &T::LabelWrap)
          .Let("LabelWrap", &T::LabelWrap)
          .Get("HideColumnHeaders", &T::HideColumnHeaders)
          .Let("HideColumnHeaders", &T::HideColumnHeaders)
          .Get("GridLines", &T::GridLines)
          .Let("GridLines", &T::GridLines)
          .Get("Class", &T::Class)
          .Let("Class", &T::Class)
          .Get("ColumnHeaders", [](T& self) { return self.ColumnHeaders(); })
          .Set("ColumnHeaders", &T::ColumnHeaders)
          .Get("BackColor", &T::BackColor)
          .Let("BackColor", &T::BackColor)
          .Method("Show", &T::Show)
          .Method("OnStartPage", &T::OnStartPage)
          .Hidden()
          .Method("OnEndPage", &T::OnEndPage)
          .Hidden()
          .Method("ViewSource", &T::ViewSource)
          .Build();
  return info;
}

namespace {

const ClassEntry kClasses[] = {
    {"HXLIST.ASPListView", kClassId, kInterfaceId, "HXLIST", "Halvex ListView Component",
     [] { return ObjectRef(std::make_shared<ASPListView>()); }},
};

}  // namespace
}  // namespace hx

HX_DEFINE_CLASS_TABLE(hx::kClasses)
