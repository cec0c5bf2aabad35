// list.Bind from a page: a page's own table of rows, and a data module's, give the markup of the
// same rows added by hand, under any request; columns and rows that cannot bind are the page's
// error.

#include <gtest/gtest.h>

#include "page_state.h"
#include "row_source.h"
#include "script_test_support.h"

namespace {

using Status = hx::scripting::ScriptOutcome::Status;

// Defines rows and columns, binds one list and fills another by hand from the same tables, and
// writes whether their markup is the same, then the bound list's markup.
constexpr const char* kCompare = R"lua(
local function Setup(lv)
  lv.View = 3 lv.AllowSorting = true lv.AllowPaging = true lv.PageSize = 3 lv.EncodeTexts = true
end
local bound = Server.CreateObject('HXLIST.ASPListView') Setup(bound)
bound.Bind(rows, columns)
local hand = Server.CreateObject('HXLIST.ASPListView') Setup(hand)
local sortTypes = {number = 0, text = 1, date = 2}
for _, c in ipairs(columns) do
  local h = hand.ColumnHeaders.Add(nil, nil, c.Text, c.Width, c.Alignment)
  h.SortType = sortTypes[c.SortType or 'number']
end
for _, r in ipairs(rows) do
  local item = hand.ListItems.Add(nil, nil, r[columns[1].Field])
  for k = 2, #columns do item.ListSubItems.Add(nil, nil, r[columns[k].Field]) end
end
local a, b = bound.ViewSource(), hand.ViewSource()
Response.Write(tostring(a == b), ' ', bound.CurrentPage, ' ', hand.CurrentPage, '|', a)
)lua";

constexpr const char* kRows = R"lua(
rows = {
  {name = 'b<i>', size = 1024, ratio = 0.1 + 0.2, when = '1/2/2001'},
  {name = 'a', size = 9, ratio = 1e20, when = '12/31/1999'},
  {name = 'C', size = 10, ratio = -1.5, when = 'x'},
  {name = 'a', size = 2^31, ratio = 7, when = '1/2/2001'},
  {name = 'é', size = '&H10', ratio = 0, when = '2/1/2001'},
  {name = 'd"', size = 10, ratio = 1/3},
  {name = 'c', size = -3, ratio = 2.5, when = '1/1/2000'},
}
columns = {
  {Field = 'name', Text = 'Name', Width = 80},
  {Field = 'size', Text = 'Size', Width = 60, Alignment = 1, SortType = 'number'},
  {Field = 'ratio', Text = 'Ratio', SortType = 'text'},
  {Field = 'when', Text = 'When', SortType = 'date'},
}
)lua";

const char* const kQueries[] = {
    "",
    "LVSort=1&LVOrder=D&LVPage=2",
    "LVSort=3&LVOrder=A&LVPage=3",
    "LVSort=2&LVOrder=D",
    "LVSort=0&LVOrder=A&LVPage=99",
    "LVSort=1;DROP TABLE x&LVOrder=D'--&LVPage=2",
};

TEST(BoundListPage, APagesTablesBindAsTheSameRowsAddedByHand) {
  for (const char* query : kQueries) {
    const auto run = hxtest::RunPage(std::string(kRows) + kCompare, query);
    ASSERT_EQ(run.outcome.status, Status::Done) << query << ": " << run.outcome.message;
    EXPECT_EQ(run.body.substr(0, 5), "true ") << query << ": " << run.body;
    EXPECT_NE(run.body.find("<TD"), std::string::npos) << run.body;
  }
}

struct Refusal {
  const char* what;
  const char* script;
  const char* error;  // part of the page's error
};

TEST(BoundListPage, ColumnsAndRowsThatCannotBindAreThePagesError) {
  const Refusal cases[] = {
      {"a column that is no table", "lv.Bind(rows, {'name'})", "Type mismatch"},
      {"a column without a field", "lv.Bind(rows, {{Text = 'Name'}})", "Field"},
      {"rows that are no table", "lv.Bind(42, columns)", "Type mismatch"},
      {"a row that is no table", "lv.Bind({1, 2}, columns)", "Type mismatch"},
      {"an unknown sort type", "lv.Bind(rows, {{Field = 'name', SortType = 'DROP'}})", "DROP"},
  };
  for (const Refusal& c : cases) {
    const auto run = hxtest::RunPage(
        std::string(kRows) + "local lv = Server.CreateObject('HXLIST.ASPListView')\n" + c.script);
    EXPECT_EQ(run.outcome.status, Status::Failed) << c.what;
    EXPECT_NE(run.outcome.message.find(c.error), std::string::npos)
        << c.what << ": " << run.outcome.message;
  }
}

// Rows "r1", "r2", ... with sizes 10, 20, ... in the source's order (reversed descending).
class NumberedRows final : public hx::ListRowSource {
 public:
  explicit NumberedRows(std::int64_t rows) : rows_(rows) {}
  std::vector<std::string> FieldNames() const override { return {"name", "size"}; }
  std::optional<std::int64_t> RowCount() override { return rows_; }
  bool CanSort(std::int32_t field) const override { return field == 1; }
  void ReadRows(const hx::RowWindow& window, hx::RowSink& sink) override {
    ++reads;
    for (std::int64_t i = window.offset; i < rows_ && i < window.offset + window.count; ++i) {
      const std::int64_t n = window.descending ? rows_ - i : i + 1;
      const std::string texts[] = {"r" + std::to_string(n), std::to_string(n * 10)};
      std::vector<std::string_view> fields;
      for (const std::int32_t field : window.fields) {
        fields.emplace_back(texts[static_cast<std::size_t>(field)]);
      }
      sink.Row(fields, {});
    }
  }
  int reads = 0;

 private:
  std::int64_t rows_;
};

// A host module's source reaches the page as a value it counts, iterates and binds a list to.
TEST(BoundListPage, AHostModulesRowSourceIsCountedIteratedAndBound) {
  using hx::scripting::RunScope;
  const auto script = hx::scripting::CompileScript("page.lua", R"lua(
return function(rows)
  local out = {tostring(#rows)}
  local count, last = 0, nil
  for i, row in pairs(rows) do count = count + 1 last = i .. '=' .. row.name .. '/' .. row.size end
  out[#out + 1] = count .. ' ' .. last
  local lv = Server.CreateObject('HXLIST.ASPListView')
  lv.View = 3 lv.Sorted = true lv.SortKey = 1 lv.SortOrder = 1 lv.PageSize = 2
  lv.Bind(rows, {{Field = 'size', Text = 'Size'}, {Field = 'name', Text = 'Name'}})
  out[#out + 1] = tostring(lv.Bound)
  out[#out + 1] = lv.ViewSource():gsub('<[^>]*>', ' '):gsub('&nbsp;', ''):gsub('%s+', ' ')
  return table.concat(out, '|')
end
)lua");
  auto context = std::make_shared<hx::MemoryContext>();
  RunScope scope(hxtest::ScriptLoader(), context, {}, nullptr, RunScope::Where::OwnState);
  hx::scripting::ScriptOutcome outcome;
  ASSERT_TRUE(scope.Run(*script, outcome)) << outcome.message;
  lua_State* L = scope.Page();
  const auto source = std::make_shared<NumberedRows>(600);
  hx::scripting::PushRowSource(L, source);
  ASSERT_EQ(hx::scripting::ToRowSource(L, -1), source);
  ASSERT_EQ(lua_pcall(L, 1, 1, 0), LUA_OK) << lua_tostring(L, -1);
  // 600 rows come in four reads (the last finds none); the list asks for its page alone, sorted
  // by the source.
  EXPECT_STREQ(lua_tostring(L, -1), "600|600 600=r600/6000|true| Size Name 6000 r600 5990 r599 ");
  EXPECT_EQ(source->reads, 5);
  lua_pop(L, 1);
}

}  // namespace
