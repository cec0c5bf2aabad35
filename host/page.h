#pragma once

// The small page framework: a demo page reads like the script that fills and shows its controls.
//
//   Dispatch tree = page.Create("HXTREE.ASPTreeView");   // OnStartPage with this page's context
//   tree.Let("Style", 7);
//   tree.Get("Nodes").Call("Add", Omit, Omit, "home", "Home");
//   tree.Call("Show");
//
// Controls are reached only by programmatic identifier and by member name, as a page script
// reaches them; OnEndPage is called for each when the page ends.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host_context.h"
#include "hx/dispatch.h"
#include "hx/loader.h"
#include "hx/object.h"

namespace hx::host {

// The public late-binding wrapper, as C++ page code uses it.
using hx::Dispatch;
using hx::Omit;
using hx::OmitTag;

class Page {
 public:
  Page(const hx::Loader& loader, std::shared_ptr<HostContext> context);
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;
  ~Page();

  // Creates a control by programmatic identifier and calls its OnStartPage with this page's
  // context, as a page host does for objects a page creates.
  Dispatch Create(std::string_view programmaticId);

  // The page's one page state (hx/page_state.h), made on the first call: the same object on
  // every call, as Server.PageState() in a script.
  Dispatch PageState();

  // The page's own markup, written as it stands.
  void Write(std::string_view markup) { context_->Buffer().Write(markup); }
  // Text for the reader, HTML-escaped.
  void WriteText(std::string_view text);

  // A query parameter, decoded; several values joined with ", "; empty when absent.
  std::string Query(std::string_view name) const;
  // Every value of a parameter, in the order they occur.
  std::vector<std::string> QueryValues(std::string_view name) const;
  // The request path as the client sent it.
  const std::string& Url() const { return context_->Incoming().Url(); }
  // The host may answer the same path, query and language with this page's answer for that
  // long without running it again (Response.CacheFor's rules); more than a year is a year.
  void CacheFor(unsigned seconds) { context_->CacheFor(std::min(seconds, 31536000u)); }

  // OnEndPage for every control created, in the order they were created. The host calls this
  // when the page function returns; after a failure it calls EndAfterFailure instead.
  void End();
  // The same, swallowing errors: the page's own failure is the one reported.
  void EndAfterFailure() noexcept;

 private:
  const hx::Loader& loader_;
  std::shared_ptr<HostContext> context_;
  std::vector<hx::ObjectRef> started_;
  hx::ObjectRef pageState_;
};

}  // namespace hx::host
