// Nodes keyed byte for byte: folders `Docs` and `docs` side by side, each opened and selected by
// the links the tree writes, as a file browser's tree needs.

#include <gtest/gtest.h>

#include <regex>

#include "tree_test_support.h"

namespace {

using treetest::Page;
using Query = std::vector<std::pair<std::string, std::string>>;

struct Visit {
  Query query;
  std::string selected;
  std::vector<std::string> open;
  std::string stateQuery;
};

void BuildFolders(Page& page) {
  page.Nodes().CaseSensitiveKeys(true);
  treetest::Build(page.Nodes(), {{"", "root", "Root"},
                                 {"root", "Docs", "Docs"},
                                 {"Docs", "Docs/a", "a"},
                                 {"root", "docs", "docs"},
                                 {"docs", "docs/b", "b"}});
}

TEST(CaseSensitiveKeys, SiblingsInTwoLetterCasesOpenAndSelectApart) {
  const Visit visits[] = {
      // The toggle of `docs`, then of `Docs` from the page that shows `docs` open.
      {{{"sNode", "docs"}, {"Exp", "Y"}}, "docs", {"root", "docs"}, "?Node=docs"},
      {{{"Node", "docs"}, {"sNode", "Docs"}, {"Exp", "Y"}},
       "Docs",
       {"root", "Docs", "docs"},
       "?Node=docs&Node=Docs"},
      // Closing one leaves the other open.
      {{{"Node", "docs"}, {"Node", "Docs"}, {"sNode", "Docs"}, {"Exp", "N"}},
       "Docs",
       {"root", "docs"},
       "?Node=docs&Node=root"},
      // A letter case no node has opens and selects nothing.
      {{{"Node", "DOCS"}, {"sNode", "DOCS"}, {"Exp", "Y"}}, "root", {}, ""},
  };
  for (const Visit& visit : visits) {
    Page page(visit.query);
    BuildFolders(page);
    page.tree.Show();
    EXPECT_EQ(page.tree.SelectedItem()->Key(), visit.selected);
    std::vector<std::string> open;
    for (const auto& node : page.Nodes()) {
      if (node->Expanded()) open.push_back(node->Key());
    }
    EXPECT_EQ(open, visit.open);
    EXPECT_EQ(page.tree.StateQuery(), visit.stateQuery);
    // Each folder's links name it exactly.
    EXPECT_NE(page.tree.LinkFor("Docs").find("sNode=Docs&"), std::string::npos);
    EXPECT_NE(page.tree.LinkFor("docs").find("sNode=docs&"), std::string::npos);
  }
}

TEST(CaseSensitiveKeys, ToggleLinksCarryTheExactKey) {
  Page page({{"sNode", "root"}, {"Exp", "Y"}});
  BuildFolders(page);
  page.tree.Show();
  std::string markup;
  for (const std::string& piece : page.Writes()) markup += piece;
  const std::regex toggle(R"re(HREF="tree\.asp\?Node=root&sNode=([^&"]*)&Exp=Y")re");
  std::vector<std::string> keys;
  for (std::sregex_iterator m(markup.begin(), markup.end(), toggle), end; m != end; ++m) {
    keys.push_back((*m)[1].str());
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"Docs", "docs"}));
}

TEST(CaseSensitiveKeys, FalseByDefaultFoldsAsBefore) {
  Page page;
  EXPECT_FALSE(page.Nodes().CaseSensitiveKeys());
  page.Nodes().Add(hx::NodeSpec{.key = "Docs"});
  EXPECT_EQ(treetest::FailureOf([&] { page.Nodes().Add(hx::NodeSpec{.key = "docs"}); }),
            hx::ErrorCode::DuplicateKey);
  EXPECT_EQ(hx::Invoke(page.Nodes(), "casesensitivekeys", hx::InvokeKind::Get).ToBool(), false);
  const hx::Variant on(true);
  hx::Invoke(page.Nodes(), "CaseSensitiveKeys", hx::InvokeKind::Let, std::span(&on, 1));
  EXPECT_TRUE(page.Nodes().CaseSensitiveKeys());
}

}  // namespace
