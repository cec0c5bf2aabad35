// PageScope binds each control it is given and unbinds them, the last first, whatever way the
// page ends.

#include "hx/page_scope.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "hx/class_builder.h"
#include "hx/memory_page.h"

namespace {

using Log = std::vector<std::string>;

// Records its OnStartPage and OnEndPage calls in a shared log, and fails either when told to.
class Recorder : public hx::Object {
 public:
  Recorder(std::string name, Log& log) : name_(std::move(name)), log_(log) {}

  void OnStartPage(std::shared_ptr<hx::ScriptingContext> context) {
    // The entry goes into the log before the throw, so a start that fails still shows up as "start
    // bad"; context_ stays null in that case.
    log_.push_back("start " + name_);
    if (failStart) throw hx::AutomationError(hx::ErrorCode::ObjectNotSet, name_);
    context_ = std::move(context);
  }
  void OnEndPage() {
    log_.push_back("end " + name_);
    context_.reset();
    // Thrown last, after the log entry and the reset, so a control whose end fails is still
    // recorded as ended and has let go of its context.
    if (failEnd) throw hx::AutomationError(hx::ErrorCode::Overflow, name_);
  }

  const hx::ClassInfo& Describe() const override {
    // Built on the first call and shared by all recorders, so the returned reference stays valid
    // after any one of them is gone.
    static const hx::ClassInfo info =
        hx::ClassBuilder<Recorder>("Recorder", "{00000000-0000-0000-0000-000000000001}",
                                   "{00000000-0000-0000-0000-000000000002}")
            .Method("OnStartPage", &Recorder::OnStartPage)
            .Method("OnEndPage", &Recorder::OnEndPage)
            .Build();
    return info;
  }

  bool failStart = false;
  bool failEnd = false;
  std::shared_ptr<hx::ScriptingContext> context_;

 private:
  std::string name_;
  // A reference to the fixture's log, which has to outlive the recorder's last OnEndPage.
  Log& log_;
};

class PageScopeTest : public ::testing::Test {
 protected:
  std::shared_ptr<Recorder> Make(const char* name) { return std::make_shared<Recorder>(name, log); }

  std::shared_ptr<hx::MemoryContext> context = std::make_shared<hx::MemoryContext>();
  Log log;
};

TEST_F(PageScopeTest, StartsEachControlAsItJoinsAndEndsThemLastFirst) {
  auto a = Make("a");
  {
    hx::PageScope page(context);
    // Add hands back the pointer it was given, which lets a later test create a control, add it
    // and set a flag on it in one expression.
    EXPECT_EQ(page.Add(a), a);
    page.Add(Make("b"));
    page.Add(Make("c"));
    EXPECT_EQ(log, (Log{"start a", "start b", "start c"}));
    EXPECT_EQ(a->context_, context);
  }
  // The page was destroyed at the closing brace above, so the log now holds the ends too, in
  // reverse order of joining.
  EXPECT_EQ(log, (Log{"start a", "start b", "start c", "end c", "end b", "end a"}));
  EXPECT_EQ(a->context_, nullptr);
}

TEST_F(PageScopeTest, EndsItsControlsWhenThePageThrows) {
  try {
    hx::PageScope page(context);
    page.Add(Make("a"));
    page.Add(Make("b"));
    // Unwinding destroys the page before the handler is entered, so both ends are already logged
    // when the test goes on.
    throw std::runtime_error("the page failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(log, (Log{"start a", "start b", "end b", "end a"}));
}

TEST_F(PageScopeTest, AControlWhoseStartFailsIsPassedOnAndNotEnded) {
  {
    hx::PageScope page(context);
    page.Add(Make("a"));
    auto bad = Make("bad");
    bad->failStart = true;
    EXPECT_THROW(page.Add(bad), hx::AutomationError);
    // An empty pointer is refused with an error as well, and leaves no entry in the log.
    EXPECT_THROW(page.Add(std::shared_ptr<Recorder>()), hx::AutomationError);
  }
  EXPECT_EQ(log, (Log{"start a", "start bad", "end a"}));
}

TEST_F(PageScopeTest, EndEndsEveryControlThenThrowsTheFirstFailure) {
  hx::PageScope page(context);
  page.Add(Make("a"));
  // The flag is set after Add, in time for the end. Both b and c will fail: c ends first, so its
  // error is the one End throws, while b's is dropped and a is still ended.
  for (const char* name : {"b", "c"}) page.Add(Make(name))->failEnd = true;
  try {
    page.End();
    FAIL() << "End passed no failure on";
  } catch (const hx::AutomationError& error) {
    EXPECT_NE(std::string(error.what()).find('c'), std::string::npos) << error.what();
  }
  EXPECT_EQ(log, (Log{"start a", "start b", "start c", "end c", "end b", "end a"}));
  page.End();  // nothing is ended twice
  EXPECT_EQ(log.size(), 6u);
}

TEST_F(PageScopeTest, CreatesByIdentifierThroughItsLoader) {
  hx::Loader loader;
  loader.Load(HX_TEST_CONTROL_LIBRARY);
  // Declared outside the page's block so that it can be called after the page has ended, and after
  // the loader so that it is released first.
  hx::Dispatch control;
  {
    hx::PageScope page(context, &loader);
    control = page.Create("HXTEST.TestControl");
    EXPECT_EQ(control.Get("Width").Int(), 100);  // its OnStartPage ran
    EXPECT_EQ(control.Call("ViewSource").Text(), "default.asp[]<100>");
  }
  EXPECT_THROW(control.Call("ViewSource"), hx::AutomationError);  // unbound by OnEndPage

  hx::PageScope withoutLoader(context);
  EXPECT_THROW(withoutLoader.Create("HXTEST.TestControl"), hx::AutomationError);
}

TEST_F(PageScopeTest, StateIsThePagesOneStateOverItsContext) {
  hx::PageScope page(context);
  const auto state = page.State();
  EXPECT_EQ(page.State(), state);
  EXPECT_EQ(page.Context(), context);
}

}  // namespace
