/*
 * Keeps the days a page chose and carries their settings into the calendar. The collection holds
 * shared day objects in the order they were added, one per date, so a setting changed on a day
 * from Add or Item is the one ApplyDays finds. A lookup takes a date, a text or a position, told
 * apart by DateArgument. ApplyDays matches the days to the grid's cells, so it runs after the grid
 * is computed and before the markup is written.
 */
#include "month_days.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "hx/class_builder.h"
#include "hx/error.h"
#include "hx/server_dates.h"

namespace hx {

namespace {

const ServerDates& DatesOf(const frame::PageFrame* frame) {
  return frame ? frame->Setting(&PageSettings::Dates, CurrentServerDates()) : CurrentServerDates();
}

// A date, or a text the date setting reads; nothing for another number (a position).
std::optional<hx::Date> DateArgument(const Variant& given, const ServerDates& dates) {
  const Variant value = given.IsObject() ? given.Resolved() : given;
  if (const hx::Date* date = value.Get<hx::Date>()) return *date;
  if (const std::string* text = value.Get<std::string>()) {
    // A text never counts as a position: it reads as a date or raises TypeMismatch.
    if (std::optional<hx::Date> date = dates.Parse(*text)) return date;
    throw AutomationError(ErrorCode::TypeMismatch, "not a date: " + *text);
  }
  if (value.IsMissing()) throw AutomationError(ErrorCode::ArgumentNotOptional);
  // The caller decides what a number means: Add refuses it, Item takes it as a position.
  return std::nullopt;
}

}  // namespace

ASPMonthDay::ASPMonthDay(hx::Date date) : state_(std::make_unique<State>()) {
  state_->date = date;
}
// Defaulted here, where State is complete, because unique_ptr needs the full type to delete it.
ASPMonthDay::~ASPMonthDay() = default;

// The date has no setter: Add checks for duplicates once, and a later change could break one day
// per date.
Variant ASPMonthDay::Date() const {
  return Variant(state_->date);
}
bool ASPMonthDay::Marked() const {
  return state_->marked;
}
void ASPMonthDay::Marked(bool value) {
  state_->marked = value;
}
const std::string& ASPMonthDay::URL() const {
  return state_->url;
}
void ASPMonthDay::URL(std::string value) {
  state_->url = std::move(value);
}
const std::string& ASPMonthDay::Class() const {
  return state_->cssClass;
}
void ASPMonthDay::Class(std::string value) {
  state_->cssClass = std::move(value);
}
const std::string& ASPMonthDay::ToolTipText() const {
  return state_->toolTipText;
}
void ASPMonthDay::ToolTipText(std::string value) {
  state_->toolTipText = std::move(value);
}

ASPMonthDays::ASPMonthDays() : state_(std::make_unique<State>()) {}
ASPMonthDays::~ASPMonthDays() = default;

std::shared_ptr<ASPMonthDay> ASPMonthDays::Add(const Variant& date) {
  const std::optional<hx::Date> day =
      date.IsMissing() ? Today() : DateArgument(date, DatesOf(state_->frame));
  if (!day) throw AutomationError(ErrorCode::TypeMismatch, "a day is a date");
  // The first and last month of the date range are left out, the same two that ShownDate turns
  // down, because each lacks a neighbour.
  static const hx::Date first = hx::Date::FromYmd(100, 2, 1);
  static const hx::Date last = hx::Date::FromYmd(9999, 11, 30);
  if (day->serial < first.serial || day->serial > last.serial) {
    throw AutomationError(ErrorCode::InvalidArgument,
                          "the date must lie from 1 February 100 to 30 November 9999");
  }
  if (Find(*day)) throw AutomationError(ErrorCode::DuplicateKey);
  std::shared_ptr<ASPMonthDay> added(new ASPMonthDay(*day));
  state_->days.push_back(added);
  return added;
}

std::shared_ptr<ASPMonthDay> ASPMonthDays::Item(const Variant& dateOrPosition) const {
  std::vector<std::shared_ptr<ASPMonthDay>>& days = state_->days;
  if (const std::optional<hx::Date> date = DateArgument(dateOrPosition, DatesOf(state_->frame))) {
    const auto found = std::find_if(days.begin(), days.end(), [&](const auto& day) {
      return day->state_->date.serial == date->serial;
    });
    if (found == days.end()) throw AutomationError(ErrorCode::NotFound);
    return *found;
  }
  // Under the default rounding mode halves go to the even number: 2.5 means position 2, 3.5
  // position 4, and 0.5 becomes 0 and is out of range.
  const double position = std::nearbyint(dateOrPosition.ToDouble());
  // Written as a negated test so that NaN, which fails both comparisons, is refused before the
  // cast to an index.
  if (!(position >= 1 && position <= static_cast<double>(days.size()))) {
    throw AutomationError(ErrorCode::OutOfRange);
  }
  return days[static_cast<std::size_t>(position) - 1];
}

std::int32_t ASPMonthDays::Count() const {
  return static_cast<std::int32_t>(state_->days.size());
}

void ASPMonthDays::Remove(const Variant& dateOrPosition) {
  // Item does the lookup and raises its errors before the list changes. The days after the removed
  // one move down a position.
  const std::shared_ptr<ASPMonthDay> day = Item(dateOrPosition);
  std::erase(state_->days, day);
}

std::shared_ptr<Enumerator> ASPMonthDays::NewEnum() const {
  // The enumerator gets its own copy of the list, so adding or removing days during a loop does
  // not disturb it; the day objects stay shared.
  std::vector<Variant> days(state_->days.begin(), state_->days.end());
  return std::make_shared<Enumerator>(std::move(days));
}

// The pointer is borrowed from the list, and nullptr means the date was not chosen.
const ASPMonthDay* ASPMonthDays::Find(hx::Date date) const {
  for (const auto& day : state_->days) {
    if (day->state_->date.serial == date.serial) return day.get();
  }
  return nullptr;
}

const ClassInfo& ASPMonthDay::Describe() const {
  using T = ASPMonthDay;
  static const ClassInfo info =
      ClassBuilder<T>("ASPMonthDay", "{B7E18AC6-7B71-45B4-8861-2876761C1A0D}",
                      "{6D50FEA7-537E-46A6-A155-120E24F4916B}")
          .Get("Date", [](const T& self) { return self.Date(); })
          .Default()
          .Get("Marked", &T::Marked)
          .Let("Marked", &T::Marked)
          .Get("URL", &T::URL)
          .Let("URL", &T::URL)
          .Get("Class", &T::Class)
          .Let("Class", &T::Class)
          .Get("ToolTipText", &T::ToolTipText)
          .Let("ToolTipText", &T::ToolTipText)
          .Build();
  return info;
}

const ClassInfo& ASPMonthDays::Describe() const {
  using T = ASPMonthDays;
  static const ClassInfo info =
      ClassBuilder<T>("ASPMonthDays", "{7BD13DEE-1EA6-453E-932D-16C5D68BBF43}",
                      "{4B953648-03E8-470E-AAA6-04426D06E3D6}")
          .Method("Add", &T::Add)
          .CollectionMembers()
          .Build();
  return info;
}

namespace monthview {

void ApplyDays(MonthGrid& grid, CalendarLook& look, const ASPMonthDays& days,
               frame::PageValues values) {
  // With no chosen day in the month, look.chosenDays stays empty, and WriteDayCell then uses the
  // link texts joined once per render.
  if (days.Count() == 0) return;
  for (DayCell& cell : grid.cells) {
    // Slots go by day number alone, so a trailing 31 of the previous month would otherwise land in
    // the shown month's slot.
    if (cell.kind != CellKind::ShownMonth) continue;
    const ASPMonthDay* day = days.Find(DateFromYmd(grid.year, grid.month, cell.day));
    if (!day) continue;
    // A day with Marked off leaves the mark the grid itself set.
    cell.marked = cell.marked || day->Marked();
    // Room for the longest month, indexed by day - 1; after the first match the resize changes
    // nothing.
    look.chosenDays.resize(31);
    ChosenDay& chosen = look.chosenDays[static_cast<std::size_t>(cell.day - 1)];
    // An empty URL leaves chosen.url empty, which makes the writer fall back to RedirectURL with
    // the day's date. "#" is not empty, so a refused address does not fall back.
    if (!day->URL().empty()) {
      chosen.url = values == frame::PageValues::Encoded && !frame::IsSafeAddress(day->URL())
                       ? "#"
                       : frame::PageAttributeText(day->URL(), values);
    }
    // Escaped here because the writer puts the class into its attribute as it stands.
    chosen.cssClass = frame::PageAttributeText(day->Class(), values);
    chosen.toolTipText = frame::PageAttributeText(day->ToolTipText(), values);
  }
}

}  // namespace monthview
}  // namespace hx
