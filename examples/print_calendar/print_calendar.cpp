// Writes a MonthView's markup to standard output, through the in-memory page context: the
// smallest program that uses a control.
//
//   print_calendar               this month
//   print_calendar 2024-02-15    the month of that day, shown as today

#include <cstdio>
#include <iostream>
#include <memory>

#include "hx/error.h"
#include "hx/memory_page.h"
#include "hx/monthview.h"
#include "hx/server_dates.h"

int main(int argc, char** argv) {
  if (argc > 2) {
    std::cerr << "usage: print_calendar [YYYY-MM-DD]\n";
    return 2;
  }
  if (argc == 2) {
    int year = 0, month = 0, day = 0;
    char end = 0;
    if (std::sscanf(argv[1], "%4d-%2d-%2d%c", &year, &month, &day, &end) != 3 ||
        !hx::Date::IsValid(year, month, day)) {
      std::cerr << "print_calendar: '" << argv[1] << "' is not a date as YYYY-MM-DD\n";
      return 2;
    }
    const hx::Date today = hx::Date::FromYmd(year, month, day);
    hx::SetTodaySource([today] { return today; });
  }

  // A page context stands for the request a web server would hand the control.
  auto page = std::make_shared<hx::MemoryContext>();
  page->request->url = "/calendar";
  try {
    auto calendar = std::make_shared<hx::ASPMonthView>();
    calendar->OnStartPage(page);
    calendar->TitleBackColor("#1F3F66");
    calendar->TitleForeColor("white");
    calendar->Show();
    calendar->OnEndPage();
  } catch (const hx::AutomationError& error) {
    std::cerr << "print_calendar: " << error.what() << '\n';
    return 1;
  }
  std::cout << page->response->Body() << '\n';
  return 0;
}
