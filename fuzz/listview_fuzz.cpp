// fuzz-libs: hxlist
// Random ListView models rendered in every view: column headers, items and sub-items with
// their texts, icons, links, colours and flags, removals, shared or missing collections, Tags
// that point back at the control, and the control's View (0 to 3 and outside), Width and
// Height (each from -100,000 to 100,000). Rendered through Show into a MemoryContext and
// through ViewSource: the first render sizes the items, after which ViewSource returns exactly
// what Show writes (or both fail with the same error), and a View outside 0 to 3 writes
// nothing. Sorting, paging and the accessible markup are set by the model and by the
// request's query. Only an AutomationError may come back; a leak left after every Tag is emptied
// and OnEndPage has run is a finding.
//
// The sizes are bounded because the output legitimately grows with them (Width / 75 filler
// cells in a row, Height / 16 rows): with at most kMaxItems items, kMaxColumns columns and
// kMaxSubItems sub-items of 15-byte texts, a render stays below a megabyte.
//
// Input: view, width, height and flag bytes, then the columns, then the items (each with its
// sub-items), then removals, until the input runs out.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "hx/error.h"
#include "hx/listview.h"
#include "hx/memory_page.h"

namespace {

using hx::fuzz::Input;

constexpr std::int32_t kMaxSize = 100'000;
constexpr int kMaxColumns = 8;
constexpr int kMaxItems = 48;
constexpr int kMaxSubItems = 8;

void Require(bool condition) {
  if (!condition) std::abort();
}

// Sizes near the grid's cell edges, or any within the bounds.
std::int32_t Size(Input& in) {
  constexpr std::int32_t kEdges[] = {0,  1,  -1,  7,   8,   9,   15,  16,  23,  24,  25,
                                     74, 75, 112, 113, 154, 155, 156, 232, 233, 350, 200};
  const std::uint32_t word = in.Word();
  if (word >> 31) return kEdges[word % std::size(kEdges)] * ((word >> 30 & 1) ? -1 : 1);
  return static_cast<std::int32_t>(word % (2 * kMaxSize + 1)) - kMaxSize;
}

// The control's View: mostly the four layouts, sometimes a value outside them.
hx::lvwASPListView View(std::uint8_t byte) {
  constexpr std::int32_t kOutside[] = {-1, 4, 5, 255, -2147483647 - 1, 2147483647};
  const std::int32_t value = byte < 224 ? byte % 4 : kOutside[byte % std::size(kOutside)];
  return static_cast<hx::lvwASPListView>(value);
}

// An Add argument: left out, a number, a text (possibly numeric), Null or Nothing.
hx::Variant Argument(Input& in) {
  switch (in.Byte() % 8) {
    case 0:
      return hx::Variant::Missing();
    case 1:
      return hx::Variant(static_cast<std::int32_t>(in.Byte() % 12));
    case 2:
      return hx::Variant(static_cast<std::int32_t>(in.Word()));
    case 3:
      return hx::Variant::Null();
    case 4:
      return hx::Variant(hx::ObjectRef());
    default:
      return hx::Variant(in.Text());
  }
}

// An index or key to remove or read: a position, a text key, or anything Argument gives.
hx::Variant IndexKey(Input& in) {
  const std::uint8_t choice = in.Byte();
  if (choice < 128) return hx::Variant(static_cast<std::int32_t>(choice % 16));
  if (choice < 192) return hx::Variant(std::to_string(choice % 16));
  return Argument(in);
}

template <class F>
void Try(F&& f) {
  try {
    f();
  } catch (const hx::AutomationError&) {
  }
}

class Model {
 public:
  explicit Model(Input& in) : in_(in) {
    page_->request->url = "/app/list.asp";
    view_->OnStartPage(page_);
    view_->View(View(in_.Byte()));
    view_->Width(Size(in_));
    view_->Height(Size(in_));
    const std::uint8_t flags = in_.Byte();
    view_->LabelWrap(flags & 1);
    view_->HideColumnHeaders(flags & 2);
    view_->GridLines(flags & 4);
    if (flags & 8) view_->Class(in_.Text());
    if (flags & 16) view_->BackColor(in_.Text());
    if (flags & 32) view_->Picture(in_.Text());
    if (flags & 64) view_->ImagePath(in_.Text());
    if (flags & 128) view_->Tag(hx::Variant(view_));
  }

  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  ~Model() {
    // Tags may hold the control or each other: empty them all, then end the page.
    view_->Tag(hx::Variant());
    for (const auto& column : columns_) column->Tag(hx::Variant());
    for (const auto& item : items_) item->Tag(hx::Variant());
    for (const auto& subItem : subItems_) subItem->Tag(hx::Variant());
    view_->OnEndPage();
  }

  void Build() {
    const int columnCount = in_.Byte() % (kMaxColumns + 1);
    for (int i = 0; i < columnCount && !in_.Empty(); ++i) AddColumn();
    const int itemCount = in_.Byte() % (kMaxItems + 1);
    for (int i = 0; i < itemCount && !in_.Empty(); ++i) AddItem();
    while (!in_.Empty()) Change();
  }

  void Render() {
    // The first render sizes the items (and replaces a Width or Height of 0).
    Try([&] { view_->Show(); });
    page_->response->writes.clear();

    std::optional<std::string> source;
    std::optional<hx::ErrorCode> sourceError;
    try {
      source = view_->ViewSource();
    } catch (const hx::AutomationError& e) {
      sourceError = e.Code();
    }
    std::optional<hx::ErrorCode> showError;
    try {
      view_->Show();
    } catch (const hx::AutomationError& e) {
      showError = e.Code();
    }
    Require(sourceError == showError);
    if (view_->View() < hx::lvwIcon || view_->View() > hx::lvwReport) {
      Require(page_->response->writes.empty());
    } else if (source) {
      Require(*source == page_->response->Body());
    }
  }

 private:
  void AddColumn() {
    const hx::Variant index = Argument(in_);
    const hx::Variant key = Argument(in_);
    const hx::Variant text = Argument(in_);
    // Column widths are only written as numbers, so any 32-bit width may stand.
    const hx::Variant width = in_.Byte() & 1 ? hx::Variant(Size(in_)) : Argument(in_);
    const hx::Variant alignment = Argument(in_);
    const hx::Variant icon = Argument(in_);
    Try([&] {
      columns_.push_back(view_->ColumnHeaders()->Add(index, key, text, width, alignment, icon));
    });
  }

  void AddItem() {
    std::vector<hx::Variant> args;
    for (int i = 0; i < 8; ++i) args.push_back(Argument(in_));
    std::shared_ptr<hx::ASPListItem> item;
    Try([&] {
      item = view_->ListItems()->Add(args[0], args[1], args[2], args[3], args[4], args[5], args[6],
                                     args[7]);
    });
    if (!item) return;
    items_.push_back(item);
    const std::uint8_t flags = in_.Byte();
    item->Ghosted(flags & 1);
    item->Bold(flags & 2);
    if (flags & 4) item->ForeColor(in_.Text());
    if (flags & 8) item->DHTML(in_.Text());
    if (flags & 16) item->Width(Size(in_));
    const int subItemCount = (flags >> 5) % (kMaxSubItems + 1);
    for (int j = 0; j < subItemCount && !in_.Empty(); ++j) AddSubItem(*item);
  }

  void AddSubItem(hx::ASPListItem& item) {
    std::vector<hx::Variant> args;
    for (int i = 0; i < 5; ++i) args.push_back(Argument(in_));
    std::shared_ptr<hx::ASPListSubItem> subItem;
    Try([&] { subItem = item.ListSubItems()->Add(args[0], args[1], args[2], args[3], args[4]); });
    if (!subItem) return;
    subItems_.push_back(subItem);
    const std::uint8_t flags = in_.Byte();
    subItem->Bold(flags & 1);
    if (flags & 2) subItem->ForeColor(in_.Text());
  }

  template <class T>
  const std::shared_ptr<T>* Pick(const std::vector<std::shared_ptr<T>>& from) {
    const std::uint8_t at = in_.Byte();
    return from.empty() ? nullptr : &from[at % from.size()];
  }

  // One change after the model is built: removals, shared or missing collections, Tags.
  void Change() {
    switch (in_.Byte() % 9) {
      case 0:
        Try([&] { view_->ListItems()->Remove(IndexKey(in_)); });
        break;
      case 1:
        Try([&] { view_->ColumnHeaders()->Remove(IndexKey(in_)); });
        break;
      case 2:
        if (const auto* item = Pick(items_)) {
          if (const auto subItems = (*item)->ListSubItems()) {
            Try([&] { subItems->Remove(IndexKey(in_)); });
          }
        }
        break;
      case 3:
        // An item without sub-items, or one sharing another item's.
        if (const auto* item = Pick(items_)) {
          const auto* other = Pick(items_);
          (*item)->ListSubItems(in_.Byte() & 1 && other ? (*other)->ListSubItems() : nullptr);
        }
        break;
      case 4:
        if (in_.Byte() & 1) {
          view_->ListItems(nullptr);
        } else {
          view_->ColumnHeaders(nullptr);
        }
        break;
      case 5:
        if (const auto* item = Pick(items_)) (*item)->Tag(hx::Variant(view_));
        if (const auto* column = Pick(columns_)) (*column)->Tag(hx::Variant(view_));
        if (const auto* subItem = Pick(subItems_)) (*subItem)->Tag(hx::Variant(*Pick(items_)));
        break;
      case 6:
        view_->View(View(in_.Byte()));
        break;
      case 7:
        SortAndPage();
        break;
      default:
        if (const auto* item = Pick(items_)) {
          (*item)->URL(in_.Text());
          (*item)->Target(in_.Text());
          (*item)->ToolTipText(in_.Text());
        }
        break;
    }
  }

  // Sorting, paging and the accessible markup, set by the page and by the request's own
  // parameters, any text included.
  void SortAndPage() {
    const std::uint8_t flags = in_.Byte();
    const auto small = [&] { return static_cast<std::int32_t>(in_.Byte() % 16) - 3; };
    view_->Sorted(flags & 1);
    view_->SortKey(small());
    view_->SortOrder(static_cast<hx::lvwASPSortOrder>(small()));
    view_->PageSize(small());
    view_->CurrentPage(flags & 2 ? static_cast<std::int32_t>(in_.Word()) : small());
    view_->AllowSorting(flags & 4);
    view_->AllowPaging(flags & 8);
    view_->AccessibleMarkup(flags & 16);
    if (flags & 32) view_->StateName(in_.Text());
    if (flags & 64) view_->QueryString(in_.Text());
    if (flags & 128) page_->SetQuery(in_.Text());
    SortValuesAndEncoding();
  }

  // What a sort compares (a column's SortType, an item's or a sub-item's SortValue of any kind),
  // the escaping of every value written, and the markup.
  void SortValuesAndEncoding() {
    const std::uint8_t flags = in_.Byte();
    view_->EncodeTexts(flags & 1);
    view_->Markup(flags & 8 ? hx::hxModern : hx::hxClassic);
    if (const auto* column = Pick(columns_)) {
      (*column)->SortType(static_cast<hx::lvwASPSortType>(static_cast<int>(flags >> 5) - 2));
    }
    const auto value = [&]() -> hx::Variant {
      switch (flags >> 1 & 3) {
        case 0:
          return hx::Variant(in_.Text());
        case 1:
          return hx::Variant(static_cast<double>(in_.Word()) - 30000.5);
        case 2:
          return hx::Variant(hx::Date{static_cast<std::int32_t>(in_.Word()) - 30000});
        default:
          return hx::Variant();
      }
    };
    if (const auto* item = Pick(items_)) (*item)->SortValue(value());
    if (flags & 8) {
      if (const auto* subItem = Pick(subItems_)) (*subItem)->SortValue(value());
    }
  }

  Input& in_;
  std::shared_ptr<hx::MemoryContext> page_ = std::make_shared<hx::MemoryContext>();
  std::shared_ptr<hx::ASPListView> view_ = std::make_shared<hx::ASPListView>();
  std::vector<std::shared_ptr<hx::ASPColumnHeader>> columns_;
  std::vector<std::shared_ptr<hx::ASPListItem>> items_;
  std::vector<std::shared_ptr<hx::ASPListSubItem>> subItems_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  Model model(in);
  model.Build();
  model.Render();
  return 0;
}
