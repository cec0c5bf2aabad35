/*
 * Implements a scripted control whose render goes through a page frame. OnStartPage binds the
 * frame to the scripting context, Show or ViewSource then writes the page name, caption and width
 * as pieces, and OnEndPage lets go of what the frame was bound to. Describe gives the members
 * their script names, and the class table at the end creates instances through a factory.
 */
#include "test_control.h"

#include "hx/class_builder.h"
#include "hx/registration.h"

namespace hxtest {

std::string TestControl::Greet(const std::string& name, const hx::Variant& punctuation) const {
  return "Hello, " + name + (punctuation.IsMissing() ? "!" : punctuation.ToText());
}

void TestControl::Fail() {
  throw hx::AutomationError(hx::ErrorCode::Overflow);
}

void TestControl::OnStartPage(std::shared_ptr<hx::ScriptingContext> context) {
  frame_.Bind(std::move(context), true);
  // Each page starts at width 100, so a Width set before this call is lost.
  width_ = 100;
}

void TestControl::OnEndPage() {
  frame_.DropResponse();
  frame_.DropRequest();
  frame_.DropContext();
}

void TestControl::Show() {
  frame_.DerivePageName();
  // With caption "x" and width 100 the last two pieces are "[x]" and "<100>".
  const std::string pieces[] = {frame_.PageName(), "[" + caption_ + "]",
                                "<" + std::to_string(width_) + ">"};
  // The bound of 3 keeps the index inside the array; a zero or negative count writes nothing.
  for (std::int32_t i = 0; i < pieces_ && i < 3; ++i) {
    if (i == 0) {
      frame_.EmitFirst(pieces[i]);
    } else {
      frame_.Emit(pieces[i]);
    }
  }
  if (pieces_ > 3) throw hx::AutomationError(hx::ErrorCode::Overflow);
}

std::string TestControl::ViewSource() {
  return frame_.ViewSource([this] { Show(); });
}

const hx::ClassInfo& TestControl::Describe() const {
  // Built on the first call and shared by every instance afterwards, so the returned reference
  // stays valid.
  static const hx::ClassInfo info =
      hx::ClassBuilder<TestControl>("TestControl", "{E1F0A2B3-C4D5-4E6F-8A9B-0C1D2E3F4A5B}",
                                    "{F2A1B3C4-D5E6-4F70-9B8A-1D0C3E2F5B4A}")
          .Get("Caption", &TestControl::Caption)
          .Let("Caption", &TestControl::Caption)
          .Default()
          .Get("Width", &TestControl::Width)
          .Let("Width", &TestControl::Width)
          .Get("Pieces", &TestControl::Pieces)
          .Let("Pieces", &TestControl::Pieces)
          .Get("Tag", &TestControl::Tag)
          .Let("Tag", &TestControl::Tag)
          .Set("Tag", &TestControl::Tag)
          .Get("Instances", &TestControl::Instances)
          .Method("Greet", &TestControl::Greet)
          .Method("Fail", &TestControl::Fail)
          .Method("OnStartPage", &TestControl::OnStartPage)
          .Hidden()
          .Method("OnEndPage", &TestControl::OnEndPage)
          .Hidden()
          .Method("Show", &TestControl::Show)
          .Method("ViewSource", &TestControl::ViewSource)
          .Build();
  return info;
}

namespace {

// Both identifiers repeat those in Describe, so change them together.
const hx::ClassEntry kClasses[] = {
    {"HXTEST.TestControl", "{E1F0A2B3-C4D5-4E6F-8A9B-0C1D2E3F4A5B}",
     "{F2A1B3C4-D5E6-4F70-9B8A-1D0C3E2F5B4A}", "HXTEST", "Halvex test control",
     [] { return hx::ObjectRef(std::make_shared<TestControl>()); }},
};

}  // namespace
}  // namespace hxtest

HX_DEFINE_CLASS_TABLE(hxtest::kClasses)
