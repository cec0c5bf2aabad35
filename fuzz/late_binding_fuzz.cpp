// fuzz-libs: hxlist hxtree hxmont
// Late binding as a careless page script uses it: a ListView, a TreeView, a MonthView and a
// MemoryContext page, then calls by name on any object held so far (the controls, their
// collections and elements, enumerators, the page and its Request and Response), with member
// names drawn mostly from the classes' own descriptions (letter case varied) and sometimes
// made up, any kind, and arguments of every Variant type, objects handed back included.
// Only an AutomationError may come back; any other exception, crash or sanitizer report is a
// finding. Before dropping everything, every Tag is set to Empty and every control gets
// OnEndPage (a Tag can hold its own control, a cycle); a leak left after that is a finding.
//
// Input: a few bytes for the page's query, then one call per group of bytes: the target, the
// kind, the name, the argument count and each argument, until the input or kMaxCalls runs out.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "hx/error.h"
#include "hx/listview.h"
#include "hx/memory_page.h"
#include "hx/monthview.h"
#include "hx/object.h"
#include "hx/treeview.h"
#include "hx/variant.h"

namespace {

constexpr std::size_t kMaxCalls = 96;
constexpr std::size_t kMaxObjects = 256;
// Sizes a ListView renders with: beyond this a legitimately huge page (Width / 75 filler
// cells, Height / 16 rows) would only time out the run.
constexpr std::int32_t kMaxListSize = 100'000;

constexpr std::int32_t kInts[] = {0,     1,      -1,       2,         3,          4,
                                  5,     7,      8,        16,        75,         155,
                                  200,   350,    -100'000, 100'000,   0x7fffffff, -0x7fffffff - 1,
                                  32767, -32768, 0x10000,  1'000'000, 9,          10};
constexpr double kDoubles[] = {0.5,
                               1.5,
                               2.5,
                               -0.5,
                               3.0,
                               1e300,
                               -1e300,
                               2147483647.5,
                               -2147483648.5,
                               4294967296.0,
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::denorm_min(),
                               -0.0,
                               36526.0};
constexpr std::string_view kTexts[] = {
    "",      "1", "0",        "-1",      " 2 ",        "&H10",      "1e3",       "True",
    "false", "a", "A",        "1/1/100", "12/31/9999", "2/29/2000", "9/15/1999", "<b>\"&'",
    "1_1",   "r", "\xC3\xA9", "\xFF",    "2.5",        "nan",       "-0"};

using hx::fuzz::Input;

class Session {
 public:
  explicit Session(Input& in) : in_(in) {
    page_ = std::make_shared<hx::MemoryContext>();
    page_->request->url = "/app/page.asp";
    for (const char* name : {"MV", "sNode", "Exp", "Node"}) {
      if (in_.Byte() & 1) page_->request->query.emplace_back(name, in_.Text());
    }
    if (in_.Byte() == 0xEE) page_->responseFailure = hx::ErrorCode::ObjectNotSet;
    objects_ = {hx::Variant(std::make_shared<hx::ASPListView>()),
                hx::Variant(std::make_shared<hx::ASPTreeView>()),
                hx::Variant(std::make_shared<hx::ASPMonthView>()), hx::Variant(page_)};
  }

  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  ~Session() {
    // Break the cycles a script may have built through Tag, then end the page.
    for (const hx::Variant& object : objects_) {
      Try(*object.ToObject(), "Tag", hx::InvokeKind::Let, {hx::Variant()});
    }
    for (const hx::Variant& object : objects_) {
      if (object.ToObject()->Describe().Find("OnEndPage", hx::InvokeKind::Method)) {
        Try(*object.ToObject(), "OnEndPage", hx::InvokeKind::Method, {});
      }
    }
  }

  void Run() {
    for (std::size_t call = 0; call < kMaxCalls && !in_.Empty(); ++call) Call();
  }

 private:
  static hx::Variant Try(hx::Object& target, std::string_view name, hx::InvokeKind kind,
                         std::vector<hx::Variant> args) {
    try {
      return hx::Invoke(target, name, kind, args);
    } catch (const hx::AutomationError&) {
      return hx::Variant();
    }
  }

  void Call() {
    const hx::ObjectRef target = objects_[in_.Byte() % objects_.size()].ToObject();
    const auto kind = static_cast<hx::InvokeKind>(in_.Byte() % 4);
    const std::string name = MemberName(target->Describe());
    std::vector<hx::Variant> args(in_.Byte() % 6);
    for (hx::Variant& arg : args) arg = Argument();
    BoundListSizes(*target);
    Keep(Try(*target, name, kind, std::move(args)));
  }

  // Mostly a member of the class, in varied letter case; sometimes the default member, a
  // made-up name, or a member of another class.
  std::string MemberName(const hx::ClassInfo& info) {
    const std::uint8_t choice = in_.Byte();
    if (choice < 16) return "";
    if (choice < 32) return in_.Text();
    const std::uint8_t pick = in_.Byte();
    std::string name;
    if (choice < 48 || info.members.empty()) {
      static const char* const kOthers[] = {"Item", "Add",   "Remove", "Count",   "NewEnum",
                                            "Show", "Nodes", "Write",  "Request", "Tag"};
      name = kOthers[pick % std::size(kOthers)];
    } else {
      name = info.members[pick % info.members.size()].name;
    }
    const std::uint8_t caseBits = choice & 0x0F;
    if (caseBits >= 12) {
      for (std::size_t i = 0; i < name.size(); ++i) {
        if ((caseBits >> (i % 2)) & 1) name[i] = static_cast<char>(name[i] ^ 0x20);
      }
    }
    return name;
  }

  hx::Variant Argument() {
    switch (in_.Byte() % 12) {
      case 0:
        return hx::Variant();
      case 1:
        return hx::Variant::Missing();
      case 2:
        return hx::Variant::Null();
      case 3:
        return hx::Variant(kInts[in_.Byte() % std::size(kInts)]);
      case 4:
        return hx::Variant(static_cast<std::int32_t>(in_.Word()));
      case 5:
        return hx::Variant(kDoubles[in_.Byte() % std::size(kDoubles)]);
      case 6:
        return hx::Variant((in_.Byte() & 1) != 0);
      case 7:
        return hx::Variant(std::string(kTexts[in_.Byte() % std::size(kTexts)]));
      case 8:
        return hx::Variant(in_.Text());
      case 9: {
        // A date of the supported range, its two ends included.
        const hx::Date first = hx::Date::FromYmd(100, 1, 1);
        const hx::Date last = hx::Date::FromYmd(9999, 12, 31);
        const std::uint32_t word = in_.Word();
        if (word % 8 == 0) return hx::Variant(first);
        if (word % 8 == 1) return hx::Variant(last);
        const auto span = static_cast<std::uint32_t>(last.serial - first.serial + 1);
        return hx::Variant(hx::Date{first.serial + static_cast<std::int32_t>(word % span)});
      }
      case 10:
        return hx::Variant(hx::ObjectRef());  // Nothing
      default:
        return objects_[in_.Byte() % objects_.size()];
    }
  }

  // What a ListView renders stays within kMaxListSize; a script may set any size.
  static void BoundListSizes(hx::Object& target) {
    if (auto* list = dynamic_cast<hx::ASPListView*>(&target)) {
      list->Width(std::clamp(list->Width(), -kMaxListSize, kMaxListSize));
      list->Height(std::clamp(list->Height(), -kMaxListSize, kMaxListSize));
    }
  }

  // Every object handed back becomes a target and an argument; an enumerator hands out its
  // elements too.
  void Keep(const hx::Variant& result) {
    if (!result.IsObject() || !result.ToObject() || objects_.size() >= kMaxObjects) return;
    objects_.push_back(result);
    if (auto enumerator = std::dynamic_pointer_cast<hx::Enumerator>(result.ToObject())) {
      for (int i = 0; i < 4; ++i) {
        const auto element = enumerator->Next();
        if (!element) break;
        Keep(*element);
      }
      enumerator->Reset();
    }
  }

  Input& in_;
  std::shared_ptr<hx::MemoryContext> page_;
  std::vector<hx::Variant> objects_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  Session session(in);
  session.Run();
  return 0;
}
