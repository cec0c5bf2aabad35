#pragma once

// A bound ListView with an in-memory page, for the render tests: Pieces() shows the control and
// returns every Write, after checking that ViewSource returns the same markup joined.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hx/listview.h"
#include "hx/memory_page.h"

namespace listtest {

using hx::Variant;

inline std::string Joined(const std::vector<std::string>& pieces) {
  std::string joined;
  for (const auto& piece : pieces) joined += piece;
  return joined;
}

// Expands a compact row notation: "[n]" stands for cell(n), "_" for the filler cell.
inline std::vector<std::string> Expand(const std::vector<std::string>& rows,
                                       const std::function<std::string(int)>& cell,
                                       std::string_view filler) {
  std::vector<std::string> pieces;
  for (const std::string& row : rows) {
    std::string piece;
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (row[i] == '_') {
        piece += filler;
      } else if (row[i] == '[') {
        const std::size_t close = row.find(']', i);
        piece += cell(std::stoi(row.substr(i + 1, close - i - 1)));
        i = close;
      } else {
        piece += row[i];
      }
    }
    pieces.push_back(piece);
  }
  return pieces;
}

inline hx::ErrorCode FailureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const hx::AutomationError& error) {
    return error.Code();
  }
  ADD_FAILURE() << "no error";
  return hx::ErrorCode::InvalidArgument;
}

class ListRender : public ::testing::Test {
 protected:
  void SetUp() override {
    view.OnStartPage(context);
    items = view.ListItems();
    headers = view.ColumnHeaders();
  }
  void TearDown() override { view.OnEndPage(); }

  // Shows the control and returns its Writes; ViewSource must give the same markup.
  std::vector<std::string> Pieces() {
    const std::string source = view.ViewSource();
    context->response->writes.clear();
    view.Show();
    EXPECT_EQ(Joined(context->response->writes), source);
    return context->response->writes;
  }

  // Items whose text is their number: "1", "2", ...
  void AddNumberedItems(int count) {
    for (int i = 1; i <= count; ++i) items->Add(Variant::Missing(), Variant::Missing(), i);
  }

  std::shared_ptr<hx::ASPListItem> AddItem(std::string text) {
    return items->Add(Variant::Missing(), Variant::Missing(), std::move(text));
  }

  std::shared_ptr<hx::MemoryContext> context = std::make_shared<hx::MemoryContext>();
  hx::ASPListView view;
  std::shared_ptr<hx::ASPListItems> items;
  std::shared_ptr<hx::ASPColumnHeaders> headers;
};

}  // namespace listtest
