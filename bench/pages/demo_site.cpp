/*
 * Passes each registered demo page on to a Site, with an empty prefix, its path filling the first
 * two fields of the entry Site::Add receives.
 */
#include "demo_site.h"

#include "demo_pages.h"

namespace hx::host {
namespace {

class SiteRegistry : public hx::PageRegistry {
 public:
  explicit SiteRegistry(Site& site) : site_(site) {}
  void Add(std::string_view path, hx::PageHandler handler) override {
    site_.Add({std::string(path), std::string(path), {}, std::move(handler)});
  }

 private:
  Site& site_;
};

}  // namespace

void AddDemoPages(Site& site) {
  SiteRegistry registry(site);
  demo::RegisterDemoPages(registry, "");
}

}  // namespace hx::host
