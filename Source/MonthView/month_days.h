#pragma once

// The days a page chose (ASPMonthDays), and how they reach the month grid before the markup is
// written.

#include <memory>
#include <string>
#include <vector>

#include "calendar_renderer.h"
#include "hx/frame/markup_writer.h"
#include "hx/frame/page_frame.h"
#include "hx/monthview.h"
#include "month_grid.h"

namespace hx {

struct ASPMonthDay::State {
  hx::Date date;
  bool marked = false;
  std::string url;
  std::string cssClass;
  std::string toolTipText;
};

struct ASPMonthDays::State {
  // The control's page binding, for its date setting; none once the control is gone.
  const frame::PageFrame* frame = nullptr;
  std::vector<std::shared_ptr<ASPMonthDay>> days;
};

}  // namespace hx

namespace hx::monthview {

// Gives each shown-month day the page chose its settings, escaped as `values` asks: Marked joins
// the cell's own mark, URL, Class and ToolTipText go into the look as the markup writes them (a
// URL with an unsafe scheme, encoded, as "#"). The neighbouring months' cells keep theirs.
void ApplyDays(MonthGrid& grid, CalendarLook& look, const ASPMonthDays& days,
               frame::PageValues values);

}  // namespace hx::monthview
