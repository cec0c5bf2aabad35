#pragma once

// Small helpers shared by the TreeView tests: building trees from (parent, key, text) rows and
// serving a control one request after another.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hx/memory_page.h"
#include "tree_internal.h"

namespace treetest {

struct Row {
  std::string parent;  // empty for a root
  std::string key;
  std::string text;
};

inline void Build(hx::ASPNodes& nodes, const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    const hx::Variant relative =
        row.parent.empty() ? hx::Variant::Missing() : hx::Variant(row.parent);
    nodes.Add(relative, hx::tvwChild, row.key, row.text);
  }
}

inline hx::ErrorCode FailureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const hx::AutomationError& e) {
    return e.Code();
  }
  ADD_FAILURE() << "no error";
  return hx::ErrorCode::InvalidArgument;
}

// One request: a fresh control bound to an in-memory page at /app/tree.asp.
struct Page {
  explicit Page(std::vector<std::pair<std::string, std::string>> query = {}) {
    context->request->url = "/app/tree.asp";
    context->request->query = std::move(query);
    tree.OnStartPage(context);
    tree.ImagePath("img");
  }

  hx::ASPNodes& Nodes() { return *tree.Nodes(); }
  hx::tree::TreeViewFields& Fields() { return hx::tree::Internal(tree); }
  const std::vector<std::string>& Writes() const { return context->response->writes; }

  std::shared_ptr<hx::MemoryContext> context = std::make_shared<hx::MemoryContext>();
  hx::ASPTreeView tree;
};

}  // namespace treetest
