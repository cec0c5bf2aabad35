#pragma once

/// \file
/// ASPMonthView (HXMONT.ASPMonthView): one month as a calendar with previous/next links, a
/// weekday header starting on Monday (or on FirstDayOfWeek), day links and an optional today
/// row. The month shown comes from the request's MV parameter, a date in the server date text
/// (hx/server_dates.h).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hx/api.h"
#include "hx/markup.h"
#include "hx/object.h"
#include "hx/page_context.h"
#include "hx/variant.h"

namespace hx {

class ASPMonthDays;

/// One day a page chose to mark, link, style or explain; created by ASPMonthDays.Add. Its
/// settings show whenever the calendar shows the day's month, as one of that month's days (a
/// neighbouring month's day in the first or last row keeps its link to its month).
class HX_API ASPMonthDay : public Object {
 public:
  ~ASPMonthDay() override;

  /// The day, as Add was given it; read only.
  Variant Date() const;
  /// A marked day: the hx-marked hook in the accessible markup. The classic markup of a marked
  /// day differs from another day's only by a blank, so there it shows through Class.
  ///@{
  bool Marked() const;
  void Marked(bool value);
  ///@}
  /// The whole address of the day's link in place of RedirectURL "?MV=" date QueryString; empty
  /// (the default) keeps that address.
  ///@{
  const std::string& URL() const;
  void URL(std::string value);
  ///@}
  /// A style-sheet class written on the day's link after the calendar's Class.
  ///@{
  const std::string& Class() const;
  void Class(std::string value);
  ///@}
  /// Written as TITLE on the day's link; empty writes none.
  ///@{
  const std::string& ToolTipText() const;
  void ToolTipText(std::string value);
  ///@}

  /// The class's names, identifiers and members, for late-bound callers.
  const ClassInfo& Describe() const override;

 private:
  friend class ASPMonthDays;
  struct State;
  explicit ASPMonthDay(hx::Date date);

  std::unique_ptr<State> state_;
};

/// The calendar's chosen days, in the order added, each under its date. A date argument is a
/// date or a text the date setting reads (the page's, see PageSettings, else the server's); a
/// text that is none fails with TypeMismatch.
class HX_API ASPMonthDays : public Object {
 public:
  ~ASPMonthDays() override;

  /// A new day for the date, today's when it is left out; DuplicateKey when the collection holds
  /// that date already, and InvalidArgument for a day outside 1 February 100 .. 30 November 9999.
  std::shared_ptr<ASPMonthDay> Add(const Variant& date = Variant::Missing());
  /// A date (or its text) finds its day, NotFound without one; another number is a 1-based
  /// position, OutOfRange outside 1 .. Count.
  std::shared_ptr<ASPMonthDay> Item(const Variant& dateOrPosition) const;
  /// How many days the collection holds.
  std::int32_t Count() const;
  /// Takes a day out, found as Item finds it.
  void Remove(const Variant& dateOrPosition);
  /// A snapshot of the days in the order added, for For Each.
  std::shared_ptr<Enumerator> NewEnum() const;

  /// The day of a date, or nothing.
  const ASPMonthDay* Find(hx::Date date) const;

  /// The class's names, identifiers and members, for late-bound callers.
  const ClassInfo& Describe() const override;

 private:
  friend class ASPMonthView;
  struct State;
  ASPMonthDays();

  std::unique_ptr<State> state_;
};

/// The calendar control: one month with previous/next links, a weekday header, day links and an
/// optional today row; created by programmatic identifier as HXMONT.ASPMonthView.
class HX_API ASPMonthView : public Object {
 public:
  /// A calendar with every property at its default.
  ASPMonthView();
  ~ASPMonthView() override;

  /// Where day links point; empty at render time means the page itself.
  ///@{
  const std::string& RedirectURL() const;
  void RedirectURL(std::string value);
  ///@}
  /// The day links' target frame or window; empty writes no target attribute.
  ///@{
  const std::string& RedirectTarget() const;
  void RedirectTarget(std::string value);
  ///@}
  /// Style-sheet class written on cells and links.
  ///@{
  const std::string& Class() const;
  void Class(std::string value);
  ///@}
  /// Width of the outer table; 0 at render time means 180.
  ///@{
  std::int32_t Width() const;
  void Width(std::int32_t value);
  ///@}
  /// Colour of the neighbouring months' days; empty at render time means \#C0C0C0.
  ///@{
  const std::string& TrailingForeColor() const;
  void TrailingForeColor(std::string value);
  ///@}
  /// Colour of the title's text; empty at render time means \#000000.
  ///@{
  const std::string& TitleForeColor() const;
  void TitleForeColor(std::string value);
  ///@}
  /// Background of the title row, and colour of the weekday names; empty means \#C0C0C0.
  ///@{
  const std::string& TitleBackColor() const;
  void TitleBackColor(std::string value);
  ///@}
  /// A free slot for the page script, a plain value or an object reference; never read here.
  ///@{
  Variant Tag() const;
  void Tag(Variant value);
  ///@}
  /// Writes the today row and marks the shown day in today's month; OnStartPage turns it on.
  ///@{
  bool ShowToday() const;
  void ShowToday(bool value);
  ///@}
  /// Background of the day grid and of the today row; empty at render time means \#FFFFFF.
  ///@{
  const std::string& MonthBackColor() const;
  void MonthBackColor(std::string value);
  ///@}
  /// Height of the outer table; it gets no default.
  ///@{
  std::int32_t Height() const;
  void Height(std::int32_t value);
  ///@}

  /// Binds the page (context, Response, Request) and turns ShowToday on.
  void OnStartPage(std::shared_ptr<ScriptingContext> context);
  /// Lets go of the page; the properties keep their values.
  void OnEndPage();
  /// Writes the calendar in three pieces; the result is always empty.
  Variant Show();
  /// The markup Show would write.
  std::string ViewSource();

  /// Attribute text written into every link of the shown month's days.
  ///@{
  const std::string& DHTML() const;
  void DHTML(std::string value);
  ///@}
  /// Query-string text written after the date in every link; write only. A render puts "&" in
  /// front when it does not start with one, and leaves out every MV parameter in it (its name
  /// read ignoring letter case), since each link writes its own MV: a text without MV is written
  /// as it is, one that holds MV loses only that.
  void QueryString(std::string value);

  // Beyond the classic members; at their defaults the calendar is written exactly as before.

  /// True: the weekday row and the today label in the server's language (hx/server_dates.h);
  /// false (the default): the fixed "Mon" .. "Sun" and "Today".
  ///@{
  bool LocalizedLabels() const;
  void LocalizedLabels(bool value);
  ///@}
  /// The weekday of every week row's first column: 0 (the default) or 1 = Monday, 2 = Tuesday,
  /// and so on to 7 = Sunday; 8 = the server's locale. Anything else fails with InvalidArgument.
  ///@{
  std::int32_t FirstDayOfWeek() const;
  void FirstDayOfWeek(std::int32_t value);
  ///@}
  /// The first day a user may pick; Empty (the default) leaves that end open. Takes a date or a
  /// text the date setting reads (the page's, see PageSettings, else the server's; else
  /// TypeMismatch); a day outside 1 February 100 .. 30 November 9999, or a MinDate after the
  /// MaxDate, fails with InvalidArgument. Days outside the range are written without links, and a
  /// shown date outside it is brought to its nearest end.
  ///@{
  Variant MinDate() const;
  void MinDate(const Variant& value);
  ///@}
  /// The last day a user may pick, under the same rules as MinDate.
  ///@{
  Variant MaxDate() const;
  void MaxDate(const Variant& value);
  ///@}
  /// Adds what assistive technology and style sheets need to the same markup: the arrows named
  /// after their months ("Previous month, November 2026", the words and month names of the
  /// date setting), the weekday row as TH cells with the full names as abbr, today's cell
  /// marked with aria-current="date" and the class hx-today, the marked day's cell with
  /// hx-marked, the neighbouring months' days with hx-trailing; the colours the page left empty
  /// are written readable (4.5:1) on their backgrounds, the properties keep their defaults.
  /// False, the default, writes the markup exactly as without it.
  ///@{
  bool AccessibleMarkup() const;
  void AccessibleMarkup(bool value);
  ///@}

  /// A prefix of the calendar's MV parameter, so that two calendars on a page keep apart; empty,
  /// the default, writes and reads MV as it is.
  ///@{
  const std::string& StateName() const;
  void StateName(std::string value);
  ///@}
  /// The request pass: the calendar reads its MV when it renders and when StateQuery is read,
  /// so this only takes the page's name; it is here for the page state (hx/page_state.h).
  void ReadState();
  /// The calendar's state for another control's links: "&MV=" and the shown date (the server
  /// date text, percent-encoded) when the request names one, else empty; MV after StateName.
  std::string StateQuery() const;
  /// The same text, as the page state asks for every control's.
  std::string LinkState() const;
  /// The name of the calendar's parameter: MV after StateName.
  std::string StateParameters() const;
  /// The page state the calendar joined (hx/page_state.h), or none; set by the state's Add.
  /// Every link then carries the other members' state before the calendar's QueryString, its
  /// own MV left out of both.
  ///@{
  ObjectRef PageState() const;
  void PageState(ObjectRef state);
  ///@}

  /// The month shown when the request's MV names none: a date (its day is the shown date's, as
  /// MV's is) or a text the date setting reads, under MinDate's rules; Empty (the default) shows
  /// today's month.
  ///@{
  Variant VisibleMonth() const;
  void VisibleMonth(const Variant& value);
  ///@}
  /// The days the page marks, links, styles or explains, in any month (ASPMonthDay). Empty, the
  /// calendar is written exactly as without it.
  std::shared_ptr<ASPMonthDays> Days() const;
  /// True: every value the calendar writes into an attribute (RedirectURL, RedirectTarget,
  /// Class, the colours, QueryString, and a day's URL, Class and ToolTipText) is
  /// attribute-escaped, between quotes where the markup has none, and a RedirectURL or day URL
  /// with a scheme other than http, https or mailto is written as "#" (a relative address
  /// stays). DHTML is attribute text and stays as it is. False, the default, writes every value
  /// as it stands: the page escapes what it passes in. Left unset it follows Markup: on in the
  /// modern markup.
  ///@{
  bool EncodeTexts() const;
  void EncodeTexts(bool value);
  ///@}

  /// hxClassic (the default) writes the calendar's classic markup, byte for byte; hxModern
  /// writes HTML5 for the shipped theme: a table whose caption holds the title between the
  /// named month links, a head row of weekday column headers (abbr the full name), each day a
  /// time element (datetime YYYY-MM-DD) inside its link, the classes hx-today, hx-marked,
  /// hx-trailing and hx-out (outside MinDate .. MaxDate) on the day cells, and the today line
  /// after the table. The colours, Width and Height the page set become custom properties on
  /// the wrapper (style="--hx-title-back: ...") when they are CSS colours and lengths; the
  /// properties keep the values the page set. The shown digits follow the date setting's
  /// digits, and a right-to-left setting writes dir="rtl" on the wrapper. Any other value writes
  /// the classic markup.
  ///@{
  hxASPMarkup Markup() const;
  void Markup(hxASPMarkup value);
  ///@}

  /// The class's names, identifiers and members, for late-bound callers.
  const ClassInfo& Describe() const override;

 private:
  std::string MVName() const;
  struct State;  // the library's own
  void RenderCalendar();
  void ApplyRenderDefaults();

  std::unique_ptr<State> state_;
};

}  // namespace hx
