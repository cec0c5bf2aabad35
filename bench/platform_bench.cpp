// The automation layer's hot paths: conversions and a late-bound property round trip.

#include <benchmark/benchmark.h>

#include "hx/class_builder.h"

namespace {

// Times three operations: a double turned into text, padded text turned into an integer, and a
// property set and read back by name. Box is the object for the last one; its ClassInfo ties the
// name Width to the two overloads, and Invoke reaches them through it.
class Box : public hx::Object {
 public:
  std::int32_t Width() const { return width_; }
  void Width(std::int32_t value) { width_ = value; }

  // The table is a local static, built on the first call and shared by every Box, so later
  // iterations do not pay for Build.
  const hx::ClassInfo& Describe() const override {
    static const hx::ClassInfo info = hx::ClassBuilder<Box>("Box", "{}", "{}")
                                          .Get("Caption", [](Box&) { return std::string(); })
                                          .Get("Height", [](Box&) { return 0; })
                                          .Get("Width", &Box::Width)
                                          .Let("Width", &Box::Width)
                                          .Build();
    return info;
  }

 private:
  std::int32_t width_ = 0;
};

void BM_NumberToText(benchmark::State& state) {
  double value = 0.1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(hx::NumberToText(value));
    // The step gives each iteration a different number to convert.
    value += 0.3;
  }
}
BENCHMARK(BM_NumberToText);

void BM_TextToInt32(benchmark::State& state) {
  const hx::Variant text("  1234.5 ");
  for (auto _ : state) benchmark::DoNotOptimize(text.ToInt32());
}
BENCHMARK(BM_TextToInt32);

void BM_InvokeByName(benchmark::State& state) {
  Box box;
  const hx::Variant args[] = {hx::Variant(42)};
  for (auto _ : state) {
    // Neither "width" nor "WIDTH" is spelled like the registered "Width", so both lookups have to
    // ignore case.
    hx::Invoke(box, "width", hx::InvokeKind::Let, args);
    benchmark::DoNotOptimize(hx::Invoke(box, "WIDTH", hx::InvokeKind::Get));
  }
}
BENCHMARK(BM_InvokeByName);

}  // namespace
