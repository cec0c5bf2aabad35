/*
 * Renders a month calendar into the page being served. Setters store the page's choices in one
 * State object; Show derives the page name, picks the month, fills in defaults, computes the grid
 * and writes classic, accessible or modern markup through the page frame. The month travels
 * between requests in one query parameter, named by MVName(), which is read at render time and
 * taken out of the other query text so that a link does not carry it twice. OnStartPage binds the
 * frame to a page and OnEndPage lets that page go, while the properties stay. The class table at
 * the end exposes the control to scripts.
 */
#include "hx/monthview.h"

#include <optional>
#include <string_view>
#include <utility>

#include "calendar_renderer.h"
#include "hx/class_builder.h"
#include "hx/error.h"
#include "hx/frame/page_frame.h"
#include "hx/frame/readable_colour.h"
#include "hx/registration.h"
#include "hx/server_dates.h"
#include "hx/text.h"
#include "month_dates.h"
#include "month_days.h"
#include "month_grid.h"

namespace hx {
namespace {

// Describe and the class table at the end both take the ids from here, so the two cannot disagree.
constexpr const char* kClassId = "{CCB8D478-8B65-4684-B0E6-74D9E3B85089}";
constexpr const char* kInterfaceId = "{28058F27-71B8-478E-B9ED-C925EE3B5A4C}";

// Room for a classic calendar with short settings (about 5 KB), so its buffer grows seldom.
constexpr std::size_t kCalendarBytes = 8192;
// The modern markup is written a week row at a time: room for its largest piece, the head.
constexpr std::size_t kModernPieceBytes = 2048;

// True when it wrote the default.
bool DefaultIfEmpty(std::string& property, std::string_view value) {
  // A value the page has set is left alone and reported as false, which lets ApplyRenderDefaults
  // tell defaults from choices.
  if (!property.empty()) return false;
  property = value;
  return true;
}

// MinDate and MaxDate: a date, a text the page's date setting reads as one, or Empty for none. The
// limits leave every day of the range a neighbouring month inside the supported dates.
std::optional<Date> RangeEnd(const Variant& value, const ServerDates& dates) {
  std::optional<Date> date;
  // Empty is a valid answer, no date. It has to leave here, because below an unset date means a
  // text that did not parse or a value of another type, and that throws.
  if (value.IsEmpty()) return date;
  if (const Date* given = value.Get<Date>()) {
    date = *given;
  } else if (const std::string* text = value.Get<std::string>()) {
    date = dates.Parse(*text);
  }
  if (!date) throw AutomationError(ErrorCode::TypeMismatch);
  // Both limits are allowed values themselves. From the first one the previous month is January
  // 100, from the last one the next month is December 9999, so the links on either side of the
  // grid still have a month to name.
  static const Date first = Date::FromYmd(100, 2, 1);
  static const Date last = Date::FromYmd(9999, 11, 30);
  if (date->serial < first.serial || date->serial > last.serial) {
    throw AutomationError(ErrorCode::InvalidArgument,
                          "the date must lie from 1 February 100 to 30 November 9999");
  }
  return date;
}

// A missing end cannot conflict, and equal ends pass, giving a range of one day. The setters call
// this before they store, so a refused date leaves the old range in place.
void RequireOrdered(const std::optional<Date>& min, const std::optional<Date>& max) {
  if (min && max && min->serial > max->serial) {
    throw AutomationError(ErrorCode::InvalidArgument, "MinDate lies after MaxDate");
  }
}

// An unset date becomes an Empty Variant, which RangeEnd reads back as no date, so a page can copy
// one date property into another.
Variant DateOrEmpty(const std::optional<Date>& date) {
  return date ? Variant(*date) : Variant();
}

// Every link writes its own MV first; a second one in the page's text would leave the next
// request with two dates. The name is read ignoring letter case, as the request reads it.
std::string WithoutMV(std::string_view queryString, std::string_view mvName) {
  // The whole name is compared: with "MV" as mvName a parameter "mv" is dropped, while one named
  // "MVX" stays.
  return frame::WithoutParameters(
      queryString, [&](std::string_view name) { return EqualsIgnoringCase(name, mvName); });
}

// The month words come from the date setting like the month names, so they are in one language;
// the full weekday names follow the short ones (fixed English unless LocalizedLabels). Only the
// colours the page left empty become readable on what they stand on.
void ApplyAccessibleLook(monthview::CalendarLook& look, const monthview::MonthGrid& grid,
                         const ServerDates& dates, bool localizedLabels, bool titleForeDefault,
                         bool titleBackDefault, bool trailingForeDefault) {
  const CalendarTexts& texts = dates.Texts();
  look.accessible = true;
  // The link's name is the setting's word, a comma and the neighbouring month's title from the
  // grid, so it says which month it leads to.
  look.previousMonthName = texts.previousMonth + ", " + grid.previousMonthTitle;
  look.nextMonthName = texts.nextMonth + ", " + grid.nextMonthTitle;
  static const CalendarTexts english;
  const WeekdayNames& full = localizedLabels ? texts.weekdays : english.weekdays;
  for (std::size_t k = 0; k < 7; ++k) look.weekdayFullNames[k] = full[k];
  if (titleForeDefault) {
    look.titleForeColor = frame::ReadableColour(look.titleForeColor, look.titleBackColor);
  }
  if (titleBackDefault) {
    // The weekday names stand in the title's background colour on the month's background, so this
    // is the pair that has to be readable. The title background itself is not changed.
    look.weekdayForeColor = frame::ReadableColour(look.titleBackColor, look.monthBackColor);
  }
  if (trailingForeDefault) {
    look.trailingForeColor = frame::ReadableColour(look.trailingForeColor, look.monthBackColor);
  }
  // No flag guards this colour: the control has no property for it, so it cannot be the page's own
  // choice.
  look.todayForeColor = frame::ReadableColour(look.todayForeColor, look.monthBackColor);
}

// The modern markup names its month links and weekday columns as the accessible markup does, in
// the date setting's digits, and escapes the page's values it writes as they stand (the colours
// go through the custom properties' own checks).
void ApplyModernLook(monthview::CalendarLook& look, const monthview::MonthGrid& grid,
                     const ServerDates& dates, bool localizedLabels, frame::PageValues values) {
  const CalendarTexts& texts = dates.Texts();
  look.accessible = true;
  // This points into the date setting instead of copying the digits, so the setting has to outlive
  // the look.
  look.digits = &texts.digits;
  look.rightToLeft = texts.rightToLeft;
  look.previousMonthName = texts.previousMonth + ", " + grid.previousMonthTitle;
  look.nextMonthName = texts.nextMonth + ", " + grid.nextMonthTitle;
  static const CalendarTexts english;
  const WeekdayNames& full = localizedLabels ? texts.weekdays : english.weekdays;
  for (std::size_t k = 0; k < 7; ++k) look.weekdayFullNames[k] = full[k];
  // With AsSet the page's values go out as written. What follows changes just the address, the
  // class and the query text.
  if (values == frame::PageValues::AsSet) return;
  // The check reads the address as the page gave it, before escaping. A refused one becomes "#",
  // which keeps the link on the same page.
  look.redirectURL = frame::IsSafeAddress(look.redirectURL)
                         ? frame::PageAttributeText(look.redirectURL, values)
                         : "#";
  look.cssClass = frame::PageAttributeText(look.cssClass, values);
  look.queryString = frame::PageAttributeText(look.queryString, values);
}

// The date setting of the page the control is bound to, or the process's.
const ServerDates& PageDates(const frame::PageFrame& frame) {
  return frame.Setting(&PageSettings::Dates, CurrentServerDates());
}

// EncodeTexts: the page's values escaped once, after every default and readable colour is in
// place; a redirect with an unsafe scheme becomes "#".
void EncodeLook(monthview::CalendarLook& look) {
  constexpr frame::PageValues encoded = frame::PageValues::Encoded;
  look.redirectURL = frame::IsSafeAddress(look.redirectURL)
                         ? frame::PageAttributeText(look.redirectURL, encoded)
                         : "#";
  // The values are replaced in place, so this must run once per look: a second pass could escape
  // what the first one wrote.
  for (std::string* value :
       {&look.cssClass, &look.trailingForeColor, &look.titleForeColor, &look.titleBackColor,
        &look.weekdayForeColor, &look.todayForeColor, &look.queryString}) {
    *value = frame::PageAttributeText(*value, encoded);
  }
  // The month background takes the unquoted form of the escape, unlike the values above, so it
  // must not be moved into the loop.
  look.monthBackColor = frame::PageUnquotedText(look.monthBackColor, encoded);
}

}  // namespace

// Holds the control's properties together with its page frame. Empty colours and a zero width mean
// not set, and a classic render replaces them with defaults. The days object keeps a pointer to
// frame, so a State has to stay at one address as long as it lives.
struct ASPMonthView::State {
  frame::PageFrame frame;
  std::string redirectURL;
  std::string redirectTarget;
  std::string cssClass;
  std::int32_t width = 0;
  std::string trailingForeColor;
  std::string titleForeColor;
  std::string titleBackColor;
  Variant tag;
  bool showToday = false;
  std::string monthBackColor;
  std::int32_t height = 0;
  std::string dhtml;
  std::string queryString;
  bool localizedLabels = false;
  // The setter keeps this within 0 to 8; RenderCalendar turns it into a real weekday from 1 to 7.
  std::int32_t firstDayOfWeek = 0;
  // An end that is set has passed RangeEnd, and the two setters keep minDate from lying after
  // maxDate.
  std::optional<Date> minDate;
  std::optional<Date> maxDate;
  bool accessibleMarkup = false;
  std::string stateName;  // in front of MV when set
  // Which colours hold a render default rather than the page's value: the accessible markup
  // may write those readable, in this render and in later ones.
  bool titleForeDefaulted = false;
  bool titleBackDefaulted = false;
  bool trailingForeDefaulted = false;
  // Handed to ShownDate as the fallback beside the request's own month; today takes its place when
  // unset.
  std::optional<Date> visibleMonth;
  // Null until Days() is first read. Ownership is shared with scripts, which may keep the object
  // after the control has gone.
  std::shared_ptr<ASPMonthDays> days;
  // Unset, EncodeTexts follows Markup.
  std::optional<bool> encodeTexts;
  hxASPMarkup markup = hxClassic;
};

ASPMonthView::ASPMonthView() : state_(std::make_unique<State>()) {}

ASPMonthView::~ASPMonthView() {
  // A script may hold the days longer than the control: they read the process's date setting.
  if (state_->days) state_->days->state_->frame = nullptr;
}

const std::string& ASPMonthView::RedirectURL() const {
  return state_->redirectURL;
}
void ASPMonthView::RedirectURL(std::string value) {
  state_->redirectURL = std::move(value);
}
const std::string& ASPMonthView::RedirectTarget() const {
  return state_->redirectTarget;
}
void ASPMonthView::RedirectTarget(std::string value) {
  state_->redirectTarget = std::move(value);
}
const std::string& ASPMonthView::Class() const {
  return state_->cssClass;
}
void ASPMonthView::Class(std::string value) {
  state_->cssClass = std::move(value);
}
std::int32_t ASPMonthView::Width() const {
  return state_->width;
}
void ASPMonthView::Width(std::int32_t value) {
  state_->width = value;
}
const std::string& ASPMonthView::TrailingForeColor() const {
  return state_->trailingForeColor;
}
void ASPMonthView::TrailingForeColor(std::string value) {
  state_->trailingForeColor = std::move(value);
  // Whatever the page assigns counts as its own value again, even an empty text. The next classic
  // render sets the flag anew if it finds the colour empty.
  state_->trailingForeDefaulted = false;
}
const std::string& ASPMonthView::TitleForeColor() const {
  return state_->titleForeColor;
}
void ASPMonthView::TitleForeColor(std::string value) {
  state_->titleForeColor = std::move(value);
  state_->titleForeDefaulted = false;
}
const std::string& ASPMonthView::TitleBackColor() const {
  return state_->titleBackColor;
}
void ASPMonthView::TitleBackColor(std::string value) {
  state_->titleBackColor = std::move(value);
  // This flag also decides whether the weekday names are recoloured, since they take the title's
  // background colour.
  state_->titleBackDefaulted = false;
}
Variant ASPMonthView::Tag() const {
  return state_->tag;
}
void ASPMonthView::Tag(Variant value) {
  state_->tag = std::move(value);
}
bool ASPMonthView::ShowToday() const {
  return state_->showToday;
}
void ASPMonthView::ShowToday(bool value) {
  state_->showToday = value;
}
const std::string& ASPMonthView::MonthBackColor() const {
  return state_->monthBackColor;
}
// There is no flag to clear: the month background is what other colours are made readable against,
// and it is not adjusted itself.
void ASPMonthView::MonthBackColor(std::string value) {
  state_->monthBackColor = std::move(value);
}
std::int32_t ASPMonthView::Height() const {
  return state_->height;
}
void ASPMonthView::Height(std::int32_t value) {
  state_->height = value;
}
const std::string& ASPMonthView::DHTML() const {
  return state_->dhtml;
}
void ASPMonthView::DHTML(std::string value) {
  state_->dhtml = std::move(value);
}
// Stored as given. The leading "&" that joins it to the handed state is added at render time.
void ASPMonthView::QueryString(std::string value) {
  state_->queryString = std::move(value);
}
bool ASPMonthView::LocalizedLabels() const {
  return state_->localizedLabels;
}
void ASPMonthView::LocalizedLabels(bool value) {
  state_->localizedLabels = value;
}
bool ASPMonthView::AccessibleMarkup() const {
  return state_->accessibleMarkup;
}
void ASPMonthView::AccessibleMarkup(bool value) {
  state_->accessibleMarkup = value;
}
std::int32_t ASPMonthView::FirstDayOfWeek() const {
  return state_->firstDayOfWeek;
}

void ASPMonthView::OnStartPage(std::shared_ptr<ScriptingContext> context) {
  state_->frame.Bind(std::move(context), true);
  // Binding a page turns this on, over the false a new State starts with, so a page that wants no
  // mark for today has to set ShowToday after this call.
  state_->showToday = true;
}

// Releases the page's objects alone. The properties remain in State, including defaults an earlier
// render wrote into them.
void ASPMonthView::OnEndPage() {
  state_->frame.DropResponse();
  state_->frame.DropRequest();
  state_->frame.DropContext();
}

// Without a state name this is "MV"; with the name "a" it is "aMV". Calendars on one page that
// have different names therefore keep their months apart.
std::string ASPMonthView::MVName() const {
  return state_->stateName + "MV";
}

// The month parameter is read from the request where it is needed, so the page name is all there
// is to prepare.
void ASPMonthView::ReadState() {
  state_->frame.DerivePageName();
}

// Empty when the request names no month. Otherwise the date that ShownDate settles on is written
// anew, and the request's own text is not passed on. With the pattern M/d/yyyy, 1 May 2024 becomes
// the value 5/1/2024, escaped for a URL.
std::string ASPMonthView::StateQuery() const {
  const std::string mv = state_->frame.Request().QueryString(MVName());
  if (mv.empty()) return {};
  const ServerDates& dates = PageDates(state_->frame);
  const Date shown = monthview::ShownDate(dates, mv, Today(), {state_->minDate, state_->maxDate});
  std::string query;
  frame::MarkupWriter(query).Raw("&", MVName(), "=").UrlComponent(dates.Format(shown));
  return query;
}

std::string ASPMonthView::LinkState() const {
  return StateQuery();
}

// StateQuery takes the name from MVName as well, which keeps the announced parameter and the
// written one in step.
std::string ASPMonthView::StateParameters() const {
  return MVName();
}

const std::string& ASPMonthView::StateName() const {
  return state_->stateName;
}
void ASPMonthView::StateName(std::string value) {
  state_->stateName = std::move(value);
}

ObjectRef ASPMonthView::PageState() const {
  return state_->frame.PageState();
}
void ASPMonthView::PageState(ObjectRef state) {
  state_->frame.JoinPageState(state);
}

// The result is Empty because the markup leaves through the frame. The page name has to be derived
// first: RenderCalendar puts it into the look and uses it as the default redirect address.
Variant ASPMonthView::Show() {
  state_->frame.DerivePageName();
  RenderCalendar();
  return Variant();
}

// The frame is handed the ordinary Show, so the source comes from the same path as a normal
// render, and defaults are written back into the properties here too.
std::string ASPMonthView::ViewSource() {
  return state_->frame.ViewSource([this] { Show(); });
}

void ASPMonthView::FirstDayOfWeek(std::int32_t value) {
  if (value < 0 || value > 8) {
    throw AutomationError(ErrorCode::InvalidArgument,
                          "FirstDayOfWeek counts 1 = Monday .. 7 = Sunday, 0 for Monday, 8 for "
                          "the server's locale");
  }
  // 0 and 8 are stored as given and resolved at render time, so 8 follows the date setting in
  // force then.
  state_->firstDayOfWeek = value;
}

Variant ASPMonthView::MinDate() const {
  return DateOrEmpty(state_->minDate);
}

// The new date stays in a local until both checks pass, so a value that throws leaves the old one
// stored. To move the range past its present end, a page has to set MaxDate first.
void ASPMonthView::MinDate(const Variant& value) {
  std::optional<Date> date = RangeEnd(value, PageDates(state_->frame));
  RequireOrdered(date, state_->maxDate);
  state_->minDate = date;
}

Variant ASPMonthView::MaxDate() const {
  return DateOrEmpty(state_->maxDate);
}

// Mirrors MinDate. Moving a range of 1 to 31 May back to April needs MinDate first, because 30
// April as MaxDate would lie before 1 May.
void ASPMonthView::MaxDate(const Variant& value) {
  std::optional<Date> date = RangeEnd(value, PageDates(state_->frame));
  RequireOrdered(state_->minDate, date);
  state_->maxDate = date;
}

Variant ASPMonthView::VisibleMonth() const {
  return DateOrEmpty(state_->visibleMonth);
}

// The date has to meet RangeEnd's limits but is not compared with MinDate and MaxDate here;
// RenderCalendar hands it to ShownDate together with the range.
void ASPMonthView::VisibleMonth(const Variant& value) {
  state_->visibleMonth = RangeEnd(value, PageDates(state_->frame));
}

// Made on the first read: a calendar without days allocates none.
std::shared_ptr<ASPMonthDays> ASPMonthView::Days() const {
  if (!state_->days) {
    state_->days.reset(new ASPMonthDays());
    // Points into State, not into the control. The destructor resets it, because the days can
    // outlive both.
    state_->days->state_->frame = &state_->frame;
  }
  return state_->days;
}

bool ASPMonthView::EncodeTexts() const {
  // An explicit choice wins over the markup, so EncodeTexts set to false holds even under
  // hxModern.
  return state_->encodeTexts.value_or(state_->markup == hxModern);
}

void ASPMonthView::EncodeTexts(bool value) {
  state_->encodeTexts = value;
}

hxASPMarkup ASPMonthView::Markup() const {
  return state_->markup;
}

void ASPMonthView::Markup(hxASPMarkup value) {
  state_->markup = value;
}

// Written back into the properties, so that reading one after a render returns its default. The
// modern markup leaves the colours and the width to the theme.
void ASPMonthView::ApplyRenderDefaults() {
  if (state_->markup != hxModern) {
    DefaultIfEmpty(state_->monthBackColor, "#FFFFFF");
    // The flags are joined with |= because of later renders: by then the property holds its
    // default and is no longer empty, so DefaultIfEmpty returns false although the page still has
    // not chosen a colour.
    state_->titleBackDefaulted |= DefaultIfEmpty(state_->titleBackColor, "#C0C0C0");
    state_->titleForeDefaulted |= DefaultIfEmpty(state_->titleForeColor, "#000000");
    state_->trailingForeDefaulted |= DefaultIfEmpty(state_->trailingForeColor, "#C0C0C0");
    if (state_->width == 0) state_->width = 180;
  }
  // This default applies to the modern markup as well, and it needs DerivePageName to have run.
  DefaultIfEmpty(state_->redirectURL, state_->frame.PageName());
  // Turns "a=1" into "&a=1" so that it can follow the handed state. Looking at the first character
  // keeps a second render from adding another "&".
  if (!state_->queryString.empty() && state_->queryString.front() != '&')
    state_->queryString.insert(state_->queryString.begin(), '&');
}

void ASPMonthView::RenderCalendar() {
  const ServerDates& dates = PageDates(state_->frame);
  const Date today = Today();
  // FirstDayOfWeek 0 becomes 1 for Monday, 8 becomes the date setting's own first day, and 1 to 7
  // pass unchanged.
  const monthview::GridRules rules{
      .firstDayOfWeek = state_->firstDayOfWeek == 0   ? 1
                        : state_->firstDayOfWeek == 8 ? dates.Texts().firstDayOfWeek
                                                      : state_->firstDayOfWeek,
      .range = {state_->minDate, state_->maxDate},
  };
  const Date shown = monthview::ShownDate(dates, state_->frame.Request().QueryString(MVName()),
                                          state_->visibleMonth.value_or(today), rules.range);
  const std::string handed = state_->frame.HandedQuery(*this);
  ApplyRenderDefaults();
  const frame::PageValues values =
      EncodeTexts() ? frame::PageValues::Encoded : frame::PageValues::AsSet;
  // Every date that can fall outside the range is computed here, before the first piece.
  monthview::MonthGrid grid =
      monthview::ComputeMonthGrid(dates, shown, today, state_->showToday, rules);

  // The look is a copy. Recolouring and escaping below change it and not the properties, so a
  // script reads back plain values and a later render does not escape them twice.
  monthview::CalendarLook look{
      .pageName = state_->frame.PageName(),
      .redirectURL = state_->redirectURL,
      .targetAttribute =
          state_->redirectTarget.empty()
              ? ""
              : "TARGET=\"" + frame::PageAttributeText(state_->redirectTarget, values) + "\"",
      .cssClass = state_->cssClass,
      .width = state_->width,
      .height = state_->height,
      .trailingForeColor = state_->trailingForeColor,
      .titleForeColor = state_->titleForeColor,
      .titleBackColor = state_->titleBackColor,
      .monthBackColor = state_->monthBackColor,
      .dhtml = state_->dhtml,
      .queryString = WithoutMV(handed + state_->queryString, MVName()),
      .mvName = MVName(),
      .showToday = state_->showToday,
  };
  // Set ahead of ApplyAccessibleLook, which may replace it with a readable colour.
  look.weekdayForeColor = look.titleBackColor;
  // Without LocalizedLabels the look keeps the names and the label it was constructed with.
  if (state_->localizedLabels) {
    const CalendarTexts& texts = dates.Texts();
    for (std::size_t k = 0; k < 7; ++k) look.weekdayNames[k] = texts.shortWeekdays[k];
    look.todayLabel = texts.today;
  }
  // This branch returns before EncodeLook, because ApplyModernLook has already escaped the
  // address, class and query text, and they must not be escaped again.
  if (state_->markup == hxModern) {
    ApplyModernLook(look, grid, dates, state_->localizedLabels, values);
    look.todayIso = monthview::IsoDate(today.Year(), today.Month(), today.Day());
    if (state_->days) monthview::ApplyDays(grid, look, *state_->days, values);
    std::string markup;
    markup.reserve(kModernPieceBytes);
    frame::MarkupWriter out(markup);
    monthview::WriteModernCalendar(out, look, grid, [&](std::string_view piece, bool first) {
      // The flag chooses between the same two calls that the classic markup makes in turn at the
      // end.
      first ? state_->frame.EmitFirst(piece) : state_->frame.Emit(piece);
    });
    return;
  }
  // The flags have to say which colours are defaults: ApplyRenderDefaults has filled the empty
  // ones, so the look's values no longer show it.
  if (state_->accessibleMarkup) {
    ApplyAccessibleLook(look, grid, dates, state_->localizedLabels, state_->titleForeDefaulted,
                        state_->titleBackDefaulted, state_->trailingForeDefaulted);
  }
  // The target attribute was escaped when the look was built, which is why EncodeLook leaves it
  // out.
  if (values == frame::PageValues::Encoded) EncodeLook(look);
  if (state_->days) monthview::ApplyDays(grid, look, *state_->days, values);
  // The three pieces are built one after another in one buffer, sized once for a whole calendar,
  // and written from it in turn.
  std::string markup;
  markup.reserve(kCalendarBytes);
  frame::MarkupWriter out(markup);
  // The pieces lie in the markup buffer, so it must stay unchanged until the third has been
  // emitted.
  const monthview::CalendarPieces pieces = monthview::WriteCalendar(out, look, grid);
  state_->frame.EmitFirst(pieces.first);
  state_->frame.Emit(pieces.second);
  state_->frame.Emit(pieces.third);
}

const ClassInfo& ASPMonthView::Describe() const {
  using T = ASPMonthView;
  // Built on the first call and shared by all controls of this class. Tag has a Let for plain
  // values and a Set that wraps an object in a Variant, and both end in the same setter. The
  // lambdas for the date properties pick one of two overloads by calling it.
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
          .Let("AccessibleMarkup", &T::AccessibleMarkup)
          .Get("AccessibleMarkup", &T::AccessibleMarkup)
          .Method("ReadState", &T::ReadState)
          .Get("StateQuery", &T::StateQuery)
          .Get("LinkState", &T::LinkState)
          .Get("StateParameters", &T::StateParameters)
          .Let("StateName", &T::StateName)
          .Get("StateName", &T::StateName)
          .Set("PageState", [](T& self, ObjectRef state) { self.PageState(state); })
          .Get("PageState", &T::PageState)
          .Let("VisibleMonth", [](T& self, const Variant& value) { self.VisibleMonth(value); })
          .Get("VisibleMonth", [](const T& self) { return self.VisibleMonth(); })
          .Get("Days", &T::Days)
          .Let("EncodeTexts", &T::EncodeTexts)
          .Get("EncodeTexts", &T::EncodeTexts)
          .Let("Markup", &T::Markup)
          .Get("Markup", &T::Markup)
          .Build();
  return info;
}

namespace {

// The factory makes a new control for each creation, so no two share a State.
const ClassEntry kClasses[] = {
    {"HXMONT.ASPMonthView", kClassId, kInterfaceId, "HXMONT", "Halvex MonthView Component",
     [] { return ObjectRef(std::make_shared<ASPMonthView>()); }},
};

}  // namespace
}  // namespace hx

HX_DEFINE_CLASS_TABLE(hx::kClasses)
