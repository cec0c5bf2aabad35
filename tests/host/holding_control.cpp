// A control library whose one method never returns: it stands for a control that blocks in C++
// (a lock never released, a disk that stopped answering), which a page's time limit cannot stop,
// so that a test of the host program can see a drain end the process without that thread.

#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "hx/class_builder.h"
#include "hx/object.h"
#include "hx/page_context.h"
#include "hx/registration.h"

namespace hxtest {
namespace {

class HoldingControl : public hx::Object {
 public:
  void OnStartPage(std::shared_ptr<hx::ScriptingContext>) {}
  void OnEndPage() {}

  // Creates the file at the path, so that a test knows the thread is held, then waits for ever.
  void Hold(const std::string& path) {
    std::ofstream(path) << "held\n";
    std::mutex mutex;
    std::condition_variable never;
    std::unique_lock lock(mutex);
    never.wait(lock, [] { return false; });
  }

  const hx::ClassInfo& Describe() const override {
    static const hx::ClassInfo info =
        hx::ClassBuilder<HoldingControl>("HoldingControl", "{0B7C3D2E-5F41-4A68-9C0D-2E1F4A3B5C6D}",
                                         "{1C8D4E3F-6A52-4B79-8D1E-3F2A5B4C6D7E}")
            .Method("OnStartPage", &HoldingControl::OnStartPage)
            .Hidden()
            .Method("OnEndPage", &HoldingControl::OnEndPage)
            .Hidden()
            .Method("Hold", &HoldingControl::Hold)
            .Build();
    return info;
  }
};

const hx::ClassEntry kClasses[] = {
    {"HXHOLD.HoldingControl", "{0B7C3D2E-5F41-4A68-9C0D-2E1F4A3B5C6D}",
     "{1C8D4E3F-6A52-4B79-8D1E-3F2A5B4C6D7E}", "HXHOLD", "Halvex test control that never returns",
     [] { return hx::ObjectRef(std::make_shared<HoldingControl>()); }},
};

}  // namespace
}  // namespace hxtest

HX_DEFINE_CLASS_TABLE(hxtest::kClasses)
