#pragma once

// The page framework of C++ pages (hx/page.h): a page reads like the script that fills and shows
// its controls.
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
#include "hx/page.h"

namespace hx::host {

// The public late-binding wrapper, as C++ page code uses it.
using hx::Dispatch;
using hx::Omit;
using hx::OmitTag;

// A page written in C++: the public page objects (hx/page.h) over the host's page context.
class Page : public hx::Page {
 public:
  Page(const hx::Loader& loader, std::shared_ptr<HostContext> context);
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;
  ~Page() override;

  const hx::PageRequest& Request() const override { return request_; }
  hx::PageResponse& Response() override { return response_; }
  // Creates a control by programmatic identifier and calls its OnStartPage with this page's
  // context, as a page host does for objects a page creates.
  Dispatch CreateObject(std::string_view programmaticId) override;
  bool CanCreate(std::string_view programmaticId) const override;
  Dispatch PageState() override;
  std::string FormToken(std::string_view path) override;

  // OnEndPage for every control created, in the order they were created. The host calls this
  // when the page function returns; after a failure it calls EndAfterFailure instead.
  void End();
  // The same, swallowing errors: the page's own failure is the one reported.
  void EndAfterFailure() noexcept;

 private:
  // Request in a script, over the host's request.
  class RequestView : public hx::PageRequest {
   public:
    explicit RequestView(HostContext& context) : context_(context) {}
    std::string_view Method() const override { return context_.Incoming().Method(); }
    std::string Url() const override { return context_.Incoming().Url(); }
    std::string Query(std::string_view name) const override;
    std::vector<std::string> QueryValues(std::string_view name) const override;
    std::string Form(std::string_view name) const override;
    std::vector<std::string> FormValues(std::string_view name) const override;
    std::vector<hx::PageFile> Files(std::string_view name) const override;
    std::string Cookie(std::string_view name) const override;
    std::string Header(std::string_view name) const override;
    std::string ServerVariable(std::string_view name) const override;

   private:
    HostContext& context_;
  };
  // Response in a script, over the host's answer; a refused value is the page's error.
  class ResponseView : public hx::PageResponse {
   public:
    explicit ResponseView(HostContext& context) : context_(context) {}
    void Write(std::string_view markup) override { context_.Buffer().Write(markup); }
    void Status(std::string_view status) override;
    unsigned Status() const override { return context_.Status(); }
    void ContentType(std::string_view type) override;
    std::string ContentType() const override { return context_.ContentType(); }
    void AddHeader(std::string_view name, std::string_view value) override;
    void SetCookie(std::string_view name, std::string_view value,
                   const hx::CookieAttributes& attributes) override;
    void CacheFor(unsigned seconds) override;
    [[noreturn]] void Redirect(std::string_view target,
                               const std::vector<std::string>& origins) override;

   private:
    HostContext& context_;
  };

  const hx::Loader& loader_;
  std::shared_ptr<HostContext> context_;
  RequestView request_;
  ResponseView response_;
  std::vector<hx::ObjectRef> started_;
  hx::ObjectRef pageState_;
};

}  // namespace hx::host
