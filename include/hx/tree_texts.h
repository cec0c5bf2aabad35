#pragma once

/// \file
/// The TreeView's words in its accessible markup (ASPTreeView::AccessibleMarkup): English by
/// default, replaceable as a whole by a host or a program for its language. One table serves the
/// whole process, unless a page's context offers its own (PageSettings, hx/page_context.h); set
/// it before any page is served, since renders only read it.

#include <string>

#include "hx/api.h"

namespace hx {

/// The words of the accessible tree.
struct TreeTexts {
  /// Names the toggle link of a closed node, before the node's text: "Open Computer".
  std::string open = "Open";
  /// Names the toggle link of an open node, before the node's text: "Close Computer".
  std::string close = "Close";
  /// The name of the tree's navigation landmark.
  std::string tree = "Tree";

  /// Equal when every word is.
  friend bool operator==(const TreeTexts&, const TreeTexts&) = default;
};

/// Replaces the process-wide words; call it before any page is served.
HX_API void SetTreeTexts(TreeTexts texts);
/// The words every accessible render writes whose page context offers none of its own.
HX_API const TreeTexts& CurrentTreeTexts();

}  // namespace hx
