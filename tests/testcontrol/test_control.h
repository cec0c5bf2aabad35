#pragma once

// A small control built like the real ones, so that the platform and the frame can be tested
// without them: a text and a number property, a method with an optional argument, a failing
// method, and a render of three pieces through the frame.

#include <atomic>
#include <memory>
#include <string>

#include "hx/api.h"
#include "hx/frame/page_frame.h"
#include "hx/object.h"

namespace hxtest {

class HX_API TestControl : public hx::Object {
 public:
  TestControl() { ++instances_; }
  TestControl(const TestControl&) = delete;
  TestControl& operator=(const TestControl&) = delete;
  ~TestControl() override { --instances_; }
  // How many test controls are alive in the process, so a test sees when one is released.
  std::int32_t Instances() const { return instances_; }

  const std::string& Caption() const { return caption_; }
  void Caption(std::string value) { caption_ = std::move(value); }
  std::int32_t Width() const { return width_; }
  void Width(std::int32_t value) { width_ = value; }
  // Pieces the render writes; 0 renders nothing.
  std::int32_t Pieces() const { return pieces_; }
  void Pieces(std::int32_t value) { pieces_ = value; }
  hx::Variant Tag() const { return tag_; }
  void Tag(hx::Variant value) { tag_ = std::move(value); }

  // "Hello, <name><punctuation>", the punctuation "!" when left out.
  std::string Greet(const std::string& name, const hx::Variant& punctuation) const;
  // Always fails with Overflow.
  void Fail();

  void OnStartPage(std::shared_ptr<hx::ScriptingContext> context);
  void OnEndPage();
  // Writes PageName, Caption and Width, one piece each; Pieces limits how many, and more than
  // three makes the render fail after its pieces.
  void Show();
  std::string ViewSource();

  const hx::ClassInfo& Describe() const override;

 private:
  static inline std::atomic<std::int32_t> instances_{0};
  hx::frame::PageFrame frame_;
  std::string caption_;
  std::int32_t width_ = 0;
  std::int32_t pieces_ = 3;
  hx::Variant tag_;
};

}  // namespace hxtest
