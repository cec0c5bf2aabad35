#pragma once

// ASPMonthView (HXMONT.ASPMonthView): one month as a calendar with previous/next links, a
// weekday header starting on Monday (or on FirstDayOfWeek), day links and an optional today row.
// The month shown comes from the request's MV parameter, a date in the server date text
// (hx/server_dates.h).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "hx/api.h"
#include "hx/frame/page_frame.h"
#include "hx/object.h"
#include "hx/page_context.h"
#include "hx/variant.h"

namespace hx {

class HX_API ASPMonthView : public Object {
 public:
  ASPMonthView();
  ~ASPMonthView() override;

  // Where day links point; empty at render time means the page itself.
  const std::string& RedirectURL() const { return redirectURL_; }
  void RedirectURL(std::string value) { redirectURL_ = std::move(value); }
  // The day links' target frame or window; empty writes no target attribute.
  const std::string& RedirectTarget() const { return redirectTarget_; }
  void RedirectTarget(std::string value) { redirectTarget_ = std::move(value); }
  // Style-sheet class written on cells and links.
  const std::string& Class() const { return cssClass_; }
  void Class(std::string value) { cssClass_ = std::move(value); }
  // Width of the outer table; 0 at render time means 180.
  std::int32_t Width() const { return width_; }
  void Width(std::int32_t value) { width_ = value; }
  const std::string& TrailingForeColor() const { return trailingForeColor_; }
  void TrailingForeColor(std::string value) { trailingForeColor_ = std::move(value); }
  const std::string& TitleForeColor() const { return titleForeColor_; }
  void TitleForeColor(std::string value) { titleForeColor_ = std::move(value); }
  // Background of the title row, and colour of the weekday names.
  const std::string& TitleBackColor() const { return titleBackColor_; }
  void TitleBackColor(std::string value) { titleBackColor_ = std::move(value); }
  // A free slot for the page script, a plain value or an object reference; never read here.
  Variant Tag() const { return tag_; }
  void Tag(Variant value) { tag_ = std::move(value); }
  // Writes the today row and marks the shown day in today's month; OnStartPage turns it on.
  bool ShowToday() const { return showToday_; }
  void ShowToday(bool value) { showToday_ = value; }
  // Background of the day grid and of the today row.
  const std::string& MonthBackColor() const { return monthBackColor_; }
  void MonthBackColor(std::string value) { monthBackColor_ = std::move(value); }
  // Height of the outer table; it gets no default.
  std::int32_t Height() const { return height_; }
  void Height(std::int32_t value) { height_ = value; }

  // Binds the page (context, Response, Request) and turns ShowToday on.
  void OnStartPage(std::shared_ptr<ScriptingContext> context);
  void OnEndPage();
  // Writes the calendar in three pieces; the result is always empty.
  Variant Show();
  // The markup Show would write.
  std::string ViewSource();

  // Attribute text written into every link of the shown month's days.
  const std::string& DHTML() const { return dhtml_; }
  void DHTML(std::string value) { dhtml_ = std::move(value); }
  // Query-string text written after the date in every link; write only. A render puts "&" in
  // front when it does not start with one.
  void QueryString(std::string value) { queryString_ = std::move(value); }

  // Beyond the classic members; at their defaults the calendar is written exactly as before.

  // True: the weekday row and the today label in the server's language (hx/server_dates.h);
  // false (the default): the fixed "Mon" .. "Sun" and "Today".
  bool LocalizedLabels() const { return localizedLabels_; }
  void LocalizedLabels(bool value) { localizedLabels_ = value; }
  // The weekday of every week row's first column: 0 (the default) or 1 = Monday, 2 = Tuesday ..
  // 7 = Sunday, 8 = the server's locale. Anything else fails with InvalidArgument.
  std::int32_t FirstDayOfWeek() const { return firstDayOfWeek_; }
  void FirstDayOfWeek(std::int32_t value);
  // The first and the last day a user may pick; Empty (the default) leaves that end open. Takes
  // a date or a text the server date setting reads (else TypeMismatch); a day outside 1 February
  // 100 .. 30 November 9999, or a MinDate after the MaxDate, fails with InvalidArgument. Days
  // outside the range are written without links, and a shown date outside it is brought to its
  // nearest end.
  Variant MinDate() const;
  void MinDate(const Variant& value);
  Variant MaxDate() const;
  void MaxDate(const Variant& value);

  const ClassInfo& Describe() const override;

 private:
  void RenderCalendar();
  void ApplyRenderDefaults();

  frame::PageFrame frame_;
  std::string redirectURL_;
  std::string redirectTarget_;
  std::string cssClass_;
  std::int32_t width_ = 0;
  std::string trailingForeColor_;
  std::string titleForeColor_;
  std::string titleBackColor_;
  Variant tag_;
  bool showToday_ = false;
  std::string monthBackColor_;
  std::int32_t height_ = 0;
  std::string dhtml_;
  std::string queryString_;
  bool localizedLabels_ = false;
  std::int32_t firstDayOfWeek_ = 0;
  std::optional<Date> minDate_;
  std::optional<Date> maxDate_;
};

}  // namespace hx
