#include "hx/monthview.h"

#include "calendar_renderer.h"
#include "hx/class_builder.h"
#include "hx/error.h"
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

// MinDate and MaxDate: a date, a text the server reads as one, or Empty for none. The limits
// leave every day of the range a neighbouring month inside the supported dates.
std::optional<Date> RangeEnd(const Variant& value) {
  std::optional<Date> date;
  if (value.IsEmpty()) return date;
  if (const Date* given = value.Get<Date>()) {
    date = *given;
  } else if (const std::string* text = value.Get<std::string>()) {
    date = CurrentServerDates().Parse(*text);
  }
  if (!date) throw AutomationError(ErrorCode::TypeMismatch);
  static const Date first = Date::FromYmd(100, 2, 1);
  static const Date last = Date::FromYmd(9999, 11, 30);
  if (date->serial < first.serial || date->serial > last.serial) {
    throw AutomationError(ErrorCode::InvalidArgument,
                          "the date must lie from 1 February 100 to 30 November 9999");
  }
  return date;
}

void RequireOrdered(const std::optional<Date>& min, const std::optional<Date>& max) {
  if (min && max && min->serial > max->serial) {
    throw AutomationError(ErrorCode::InvalidArgument, "MinDate lies after MaxDate");
  }
}

Variant DateOrEmpty(const std::optional<Date>& date) {
  return date ? Variant(*date) : Variant();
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

void ASPMonthView::FirstDayOfWeek(std::int32_t value) {
  if (value < 0 || value > 8) {
    throw AutomationError(ErrorCode::InvalidArgument,
                          "FirstDayOfWeek counts 1 = Monday .. 7 = Sunday, 0 for Monday, 8 for "
                          "the server's locale");
  }
  firstDayOfWeek_ = value;
}

Variant ASPMonthView::MinDate() const {
  return DateOrEmpty(minDate_);
}

void ASPMonthView::MinDate(const Variant& value) {
  std::optional<Date> date = RangeEnd(value);
  RequireOrdered(date, maxDate_);
  minDate_ = date;
}

Variant ASPMonthView::MaxDate() const {
  return DateOrEmpty(maxDate_);
}

void ASPMonthView::MaxDate(const Variant& value) {
  std::optional<Date> date = RangeEnd(value);
  RequireOrdered(minDate_, date);
  maxDate_ = date;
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
  const monthview::GridRules rules{
      .firstDayOfWeek = firstDayOfWeek_ == 0   ? 1
                        : firstDayOfWeek_ == 8 ? dates.Texts().firstDayOfWeek
                                               : firstDayOfWeek_,
      .range = {minDate_, maxDate_},
  };
  const Date shown =
      monthview::ShownDate(dates, frame_.Request().QueryString("MV"), today, rules.range);
  ApplyRenderDefaults();
  // Every date that can fall outside the range is computed here, before the first piece.
  const monthview::MonthGrid grid =
      monthview::ComputeMonthGrid(dates, shown, today, showToday_, rules);

  monthview::CalendarLook look{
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
  if (localizedLabels_) {
    const CalendarTexts& texts = dates.Texts();
    for (std::size_t k = 0; k < 7; ++k) look.weekdayNames[k] = texts.shortWeekdays[k];
    look.todayLabel = texts.today;
  }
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
          .Let("LocalizedLabels", &T::LocalizedLabels)
          .Get("LocalizedLabels", &T::LocalizedLabels)
          .Let("FirstDayOfWeek", &T::FirstDayOfWeek)
          .Get("FirstDayOfWeek", &T::FirstDayOfWeek)
          .Let("MinDate", [](T& self, const Variant& value) { self.MinDate(value); })
          .Get("MinDate", [](const T& self) { return self.MinDate(); })
          .Let("MaxDate", [](T& self, const Variant& value) { self.MaxDate(value); })
          .Get("MaxDate", [](const T& self) { return self.MaxDate(); })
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
