#include "hx/monthview.h"

#include "calendar_renderer.h"
#include "hx/class_builder.h"
#include "hx/registration.h"
#include "hx/server_dates.h"
#include "month_dates.h"
#include "month_grid.h"

namespace hx {
namespace {

constexpr const char* kClassId = "{CCB8D478-8B65-4684-B0E6-74D9E3B85089}";
constexpr const char* kInterfaceId = "{28058F27-71B8-478E-B9ED-C925EE3B5A4C}";

void DefaultIfEmpty(std::string& property, std::string_view value) {
  if (property.empty()) property = value;
}

}  // namespace

ASPMonthView::ASPMonthView() = default;
ASPMonthView::~ASPMonthView() = default;

void ASPMonthView::OnStartPage(std::shared_ptr<ScriptingContext> context) {
  frame_.Bind(std::move(context), true);
  showToday_ = true;
}

void ASPMonthView::OnEndPage() {
  frame_.DropResponse();
  frame_.DropRequest();
  frame_.DropContext();
}

Variant ASPMonthView::Show() {
  frame_.DerivePageName();
  RenderCalendar();
  return Variant();
}

std::string ASPMonthView::ViewSource() {
  return frame_.ViewSource([this] { Show(); });
}

// Written back into the properties, so that reading one after a render returns its default.
void ASPMonthView::ApplyRenderDefaults() {
  DefaultIfEmpty(monthBackColor_, "#FFFFFF");
  DefaultIfEmpty(titleBackColor_, "#C0C0C0");
  DefaultIfEmpty(titleForeColor_, "#000000");
  DefaultIfEmpty(trailingForeColor_, "#C0C0C0");
  DefaultIfEmpty(redirectURL_, frame_.PageName());
  if (width_ == 0) width_ = 180;
  if (!queryString_.empty() && queryString_.front() != '&')
    queryString_.insert(queryString_.begin(), '&');
}

void ASPMonthView::RenderCalendar() {
  const ServerDates& dates = CurrentServerDates();
  const Date today = Today();
  const Date shown = monthview::ShownDate(dates, frame_.Request().QueryString("MV"), today);
  ApplyRenderDefaults();
  // Every date that can fall outside the range is computed here, before the first piece.
  const monthview::MonthGrid grid = monthview::ComputeMonthGrid(dates, shown, today, showToday_);

  const monthview::CalendarLook look{
      .pageName = frame_.PageName(),
      .redirectURL = redirectURL_,
      .targetAttribute = redirectTarget_.empty() ? "" : "TARGET=\"" + redirectTarget_ + "\"",
      .cssClass = cssClass_,
      .width = width_,
      .height = height_,
      .trailingForeColor = trailingForeColor_,
      .titleForeColor = titleForeColor_,
      .titleBackColor = titleBackColor_,
      .monthBackColor = monthBackColor_,
      .dhtml = dhtml_,
      .queryString = queryString_,
      .showToday = showToday_,
  };
  frame_.EmitFirst(monthview::CalendarPiece1(look, grid));
  frame_.Emit(monthview::CalendarPiece2(look, grid));
  frame_.Emit(monthview::CalendarPiece3(look, grid));
}

const ClassInfo& ASPMonthView::Describe() const {
  using T = ASPMonthView;
  static const ClassInfo info =
      ClassBuilder<T>("ASPMonthView", kClassId, kInterfaceId)
          .Let("RedirectURL", &T::RedirectURL)
          .Get("RedirectURL", &T::RedirectURL)
          .Let("RedirectTarget", &T::RedirectTarget)
          .Get("RedirectTarget", &T::RedirectTarget)
          .Let("Class", &T::Class)
          .Get("Class", &T::Class)
          .Let("Width", &T::Width)
          .Get("Width", &T::Width)
          .Let("TrailingForeColor", &T::TrailingForeColor)
          .Get("TrailingForeColor", &T::TrailingForeColor)
          .Let("TitleForeColor", &T::TitleForeColor)
          .Get("TitleForeColor", &T::TitleForeColor)
          .Let("TitleBackColor", &T::TitleBackColor)
          .Get("TitleBackColor", &T::TitleBackColor)
          .Let("Tag", &T::Tag)
          .Set("Tag", [](T& self, ObjectRef object) { self.Tag(Variant(std::move(object))); })
          .Get("Tag", &T::Tag)
          .Let("ShowToday", &T::ShowToday)
          .Get("ShowToday", &T::ShowToday)
          .Let("MonthBackColor", &T::MonthBackColor)
          .Get("MonthBackColor", &T::MonthBackColor)
          .Let("Height", &T::Height)
          .Get("Height", &T::Height)
          .Method("OnStartPage", &T::OnStartPage)
          .Hidden()
          .Method("OnEndPage", &T::OnEndPage)
          .Hidden()
          .Method("Show", &T::Show)
          .Method("ViewSource", &T::ViewSource)
          .Let("DHTML", &T::DHTML)
          .Get("DHTML", &T::DHTML)
          .Let("QueryString", &T::QueryString)
          .Build();
  return info;
}

namespace {

const ClassEntry kClasses[] = {
    {"HXMONT.ASPMonthView", kClassId, kInterfaceId, "HXMONT", "Halvex MonthView Component",
     [] { return ObjectRef(std::make_shared<ASPMonthView>()); }},
};

}  // namespace
}  // namespace hx

HX_DEFINE_CLASS_TABLE(hx::kClasses)
