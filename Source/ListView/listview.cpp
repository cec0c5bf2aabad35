/*
 * Gives a server page script a list object it can fill, configure and have written out as HTML.
 * The setters only store values in one State object, which holds every setting, both collections
 * and the bound rows; nothing is drawn until Show. Show reads the link state, prepares a Render
 * from the view and hands it to the modern renderer or to one of four classic ones, and ViewSource
 * runs that same path for a string. OnStartPage attaches the page's context before this and
 * OnEndPage lets it go. The tables at the end publish the members and the class under the names
 * scripts use.
 */
#include "hx/listview.h"

#include "bind_arguments.h"
#include "hx/class_builder.h"
#include "hx/registration.h"
#include "hx/text.h"
#include "list_internal.h"
#include "render.h"

namespace hx {
namespace {

// Describe and the class table both take the two identifiers from here, so the description and the
// registration can't disagree.
constexpr const char* kClassId = "{D1547F47-60A3-47B7-AE1B-954D25DA2AE8}";
constexpr const char* kInterfaceId = "{6E071184-DE48-4343-9E3F-854EE5734DF3}";

}  // namespace

ASPListView::ASPListView() : state_(std::make_unique<State>()) {}
// Defaulted here rather than in the class, because unique_ptr needs the complete State type to
// delete it.
ASPListView::~ASPListView() = default;

const std::string& ASPListView::ImagePath() const {
  return state_->imagePath;
}
std::int32_t ASPListView::Width() const {
  return state_->width;
}
void ASPListView::Width(std::int32_t value) {
  state_->width = value;
}
std::int32_t ASPListView::Height() const {
  return state_->height;
}
void ASPListView::Height(std::int32_t value) {
  state_->height = value;
}
lvwASPListView ASPListView::View() const {
  return state_->view;
}
// Any value is stored without a check. One outside the four views makes both the modern and the
// classic markup write nothing.
void ASPListView::View(lvwASPListView value) {
  state_->view = value;
}
Variant ASPListView::Tag() const {
  return state_->tag;
}
void ASPListView::Tag(Variant value) {
  state_->tag = std::move(value);
}
const std::string& ASPListView::Picture() const {
  return state_->picture;
}
void ASPListView::Picture(std::string value) {
  state_->picture = std::move(value);
}
bool ASPListView::LabelWrap() const {
  return state_->labelWrap;
}
void ASPListView::LabelWrap(bool value) {
  state_->labelWrap = value;
}
bool ASPListView::AccessibleMarkup() const {
  return state_->accessibleMarkup;
}
void ASPListView::AccessibleMarkup(bool value) {
  state_->accessibleMarkup = value;
}
// While nothing has been assigned, the answer follows Markup at the moment of reading: true for
// hxModern, false otherwise. An assigned value wins from then on, whichever of the two properties
// was set first.
bool ASPListView::EncodeTexts() const {
  return state_->encodeTexts.value_or(state_->markup == hxModern);
}
void ASPListView::EncodeTexts(bool value) {
  state_->encodeTexts = value;
}
hxASPMarkup ASPListView::Markup() const {
  return state_->markup;
}
void ASPListView::Markup(hxASPMarkup value) {
  state_->markup = value;
}
bool ASPListView::HideColumnHeaders() const {
  return state_->hideColumnHeaders;
}
void ASPListView::HideColumnHeaders(bool value) {
  state_->hideColumnHeaders = value;
}
bool ASPListView::GridLines() const {
  return state_->gridLines;
}
void ASPListView::GridLines(bool value) {
  state_->gridLines = value;
}
const std::string& ASPListView::Class() const {
  return state_->cssClass;
}
void ASPListView::Class(std::string value) {
  state_->cssClass = std::move(value);
}
const std::string& ASPListView::BackColor() const {
  return state_->backColor;
}
void ASPListView::BackColor(std::string value) {
  state_->backColor = std::move(value);
}
bool ASPListView::Sorted() const {
  return state_->sorted;
}
void ASPListView::Sorted(bool value) {
  state_->sorted = value;
}
std::int32_t ASPListView::SortKey() const {
  return state_->sortKey;
}
void ASPListView::SortKey(std::int32_t value) {
  state_->sortKey = value;
}
lvwASPSortOrder ASPListView::SortOrder() const {
  return state_->sortOrder;
}
void ASPListView::SortOrder(lvwASPSortOrder value) {
  state_->sortOrder = value;
}
std::int32_t ASPListView::PageSize() const {
  return state_->pageSize;
}
void ASPListView::PageSize(std::int32_t value) {
  state_->pageSize = value;
}
std::int32_t ASPListView::CurrentPage() const {
  return state_->currentPage;
}
void ASPListView::CurrentPage(std::int32_t value) {
  state_->currentPage = value;
}
bool ASPListView::AllowSorting() const {
  return state_->allowSorting;
}
void ASPListView::AllowSorting(bool value) {
  state_->allowSorting = value;
}
bool ASPListView::AllowPaging() const {
  return state_->allowPaging;
}
void ASPListView::AllowPaging(bool value) {
  state_->allowPaging = value;
}
const std::string& ASPListView::StateName() const {
  return state_->stateName;
}
void ASPListView::StateName(std::string value) {
  state_->stateName = std::move(value);
}
void ASPListView::QueryString(std::string value) {
  state_->queryString = std::move(value);
}
std::string ASPListView::StateQuery() {
  return list::StateQueryOf(*this);
}
void ASPListView::ReadState() {
  list::ReadListState(*this);
}
// The same result as StateQuery under a second name; keep the two in step.
std::string ASPListView::LinkState() {
  return list::StateQueryOf(*this);
}
// The comma-separated names of the query parameters that carry this list's state. With the
// effective name LV this gives "LVSort,LVOrder,LVPage", and keyset paging adds
// ",LVAfter,LVBefore".
std::string ASPListView::StateParameters() const {
  const std::string name(list::EffectiveStateName(state_->stateName));
  std::string names = name + "Sort," + name + "Order," + name + "Page";
  if (list::KeysetPaging(*this)) names += "," + name + "After," + name + "Before";
  return names;
}
ObjectRef ASPListView::PageState() const {
  return state_->frame.PageState();
}
void ASPListView::PageState(ObjectRef state) {
  state_->frame.JoinPageState(state);
}
// The view shares the collection with the caller, so later changes to it show in the output. Null
// is accepted: the next read through ListItems() then makes an empty collection.
void ASPListView::ListItems(std::shared_ptr<ASPListItems> items) {
  state_->listItems = std::move(items);
}
// Replaces the headers alone; the rows and the field positions stay as the last Bind left them.
void ASPListView::ColumnHeaders(std::shared_ptr<ASPColumnHeaders> headers) {
  state_->columnHeaders = std::move(headers);
}

// Normalised once on assignment, so the getter returns the normalised form and not always the text
// given. The renderers write a file name directly after it.
void ASPListView::ImagePath(std::string value) {
  state_->imagePath = frame::NormaliseImagePath(std::move(value));
}

// Created on the first read and kept, so repeated reads give the same collection and callers never
// get null, even after OnEndPage has released the old one.
std::shared_ptr<ASPListItems> ASPListView::ListItems() {
  if (!state_->listItems) state_->listItems.reset(new ASPListItems());
  return state_->listItems;
}

std::shared_ptr<ASPColumnHeaders> ASPListView::ColumnHeaders() {
  if (!state_->columnHeaders) state_->columnHeaders.reset(new ASPColumnHeaders());
  return state_->columnHeaders;
}

namespace {

// The position of the column's field among the source's: the same name, else the same ignoring
// letter case.
std::int32_t FieldPosition(const std::vector<std::string>& names, std::string_view field) {
  // The exact pass covers all names before the looser one starts. With names "id" and "ID", the
  // field "ID" gives 1, where a single case-blind pass would give 0. Within a pass the first of
  // several equal names wins.
  for (const bool exact : {true, false}) {
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (exact ? names[k] == field : EqualsIgnoringCase(names[k], field)) {
        return static_cast<std::int32_t>(k);
      }
    }
  }
  throw AutomationError(ErrorCode::NotFound, "field " + std::string(field));
}

}  // namespace

// Ties the list to a row source, one header per column; boundFields[k] is the source position of
// the field that column k shows. Everything that can fail is done on locals first, so an unknown
// field throws and leaves the earlier headers and binding as they were.
void ASPListView::Bind(std::shared_ptr<ListRowSource> rows,
                       const std::vector<ListColumn>& columns) {
  // A null source unbinds. The column headers are left alone here, so callers that want them gone
  // must reset them as well.
  if (!rows) {
    state_->rows.reset();
    state_->boundFields.clear();
    return;
  }
  const std::vector<std::string> names = rows->FieldNames();
  std::vector<std::int32_t> fields;
  for (const ListColumn& column : columns) fields.push_back(FieldPosition(names, column.field));
  std::shared_ptr<ASPColumnHeaders> headers(new ASPColumnHeaders());
  // Built as a new collection instead of changing the current one, so a script still holding the
  // old headers sees no change. The sort type is set on the header that Add returns, since it
  // isn't among the arguments passed to Add.
  for (const ListColumn& column : columns) {
    headers
        ->Add(Variant::Missing(), Variant::Missing(), Variant(column.text), Variant(column.width),
              Variant(static_cast<std::int32_t>(column.alignment)))
        ->SortType(column.sortType);
  }
  // From here on there are only moves, which don't throw, so headers, rows and positions change
  // together.
  state_->columnHeaders = std::move(headers);
  state_->rows = std::move(rows);
  state_->boundFields = std::move(fields);
}

bool ASPListView::Bound() const {
  return state_->rows != nullptr;
}

// Starts a page with no bound rows, empty collections and a 350 by 200 icon view without label
// wrapping. Only these settings are reset: the others, such as Markup, Sorted or PageSize, keep
// their values if the object served an earlier page.
void ASPListView::OnStartPage(std::shared_ptr<ScriptingContext> context) {
  Bind(nullptr, {});
  state_->frame.Bind(std::move(context), false);
  state_->listItems.reset(new ASPListItems());
  state_->columnHeaders.reset(new ASPColumnHeaders());
  state_->width = 350;
  state_->labelWrap = false;
  state_->view = lvwIcon;
  state_->height = 200;
}

// Releases the context, the response, both collections and the row source, so the object doesn't
// keep them alive after the page.
void ASPListView::OnEndPage() {
  state_->frame.DropContext();
  state_->frame.DropResponse();
  state_->listItems.reset();
  state_->columnHeaders.reset();
  Bind(nullptr, {});
}

// Writes the list with its pager.
void ASPListView::Show() {
  list::ListLinks links = list::ReadListLinks(*this, true);
  list::Render render = list::PrepareRender(*this);
  render.links = std::move(links);
  // Must come after the links are moved into render, because it changes them in place, using the
  // page values that PrepareRender set up.
  list::EncodeLinkTexts(render.links, render.attr.values);
  // Returns before the classic pager below: the modern renderer writes its own pager inside its
  // wrapper, ahead of the closing div.
  if (state_->markup == hxModern) return list::RenderModern(render);
  switch (state_->view) {
    case lvwIcon:
      list::RenderIconView(render);
      break;
    case lvwSmallIcon:
      list::RenderSmallIconView(render);
      break;
    case lvwList:
      list::RenderListView(render);
      break;
    case lvwReport:
      list::RenderReportView(render);
      break;
    default:
      // Not an error: nothing is written and a capture keeps what it held.
      return;
  }
  // Reached only by the four known views; the default case returns instead of breaking, so no
  // pager appears without a list.
  list::EmitPager(render);
}

// Passes Show to the frame as a callback, so the source text comes from the same rendering code as
// the page and also follows Markup and View.
std::string ASPListView::ViewSource() {
  return state_->frame.ViewSource([this] { Show(); });
}

const ClassInfo& ASPListView::Describe() const {
  using T = ASPListView;
  // Built on the first call and shared by all instances, so it may hold nothing that belongs to
  // one object; the lambdas get theirs as self. Tag has both Let and Set, so that an object
  // assigned to it is wrapped in a Variant too.
  static const ClassInfo info =
      ClassBuilder<T>("ASPListView", kClassId, kInterfaceId)
          .Get("ImagePath", &T::ImagePath)
          .Let("ImagePath", &T::ImagePath)
          .Get("Width", &T::Width)
          .Let("Width", &T::Width)
          .Get("Height", &T::Height)
          .Let("Height", &T::Height)
          .Get("View", &T::View)
          .Let("View", &T::View)
          .Get("Tag", &T::Tag)
          .Let("Tag", &T::Tag)
          .Set("Tag", [](T& self, ObjectRef object) { self.Tag(Variant(std::move(object))); })
          .Get("Picture", &T::Picture)
          .Let("Picture", &T::Picture)
          .Get("ListItems", [](T& self) { return self.ListItems(); })
          .Set("ListItems", &T::ListItems)
          .Get("LabelWrap", &T::LabelWrap)
          .Let("LabelWrap", &T::LabelWrap)
          .Get("HideColumnHeaders", &T::HideColumnHeaders)
          .Let("HideColumnHeaders", &T::HideColumnHeaders)
          .Get("GridLines", &T::GridLines)
          .Let("GridLines", &T::GridLines)
          .Get("Class", &T::Class)
          .Let("Class", &T::Class)
          .Get("ColumnHeaders", [](T& self) { return self.ColumnHeaders(); })
          .Set("ColumnHeaders", &T::ColumnHeaders)
          .Get("BackColor", &T::BackColor)
          .Let("BackColor", &T::BackColor)
          .Method("Show", &T::Show)
          .Method("OnStartPage", &T::OnStartPage)
          .Hidden()
          .Method("OnEndPage", &T::OnEndPage)
          .Hidden()
          .Method("ViewSource", &T::ViewSource)
          .Get("Sorted", &T::Sorted)
          .Let("Sorted", &T::Sorted)
          .Get("SortKey", &T::SortKey)
          .Let("SortKey", &T::SortKey)
          .Get("SortOrder", &T::SortOrder)
          .Let("SortOrder", &T::SortOrder)
          .Get("PageSize", &T::PageSize)
          .Let("PageSize", &T::PageSize)
          .Get("CurrentPage", &T::CurrentPage)
          .Let("CurrentPage", &T::CurrentPage)
          .Get("AllowSorting", &T::AllowSorting)
          .Let("AllowSorting", &T::AllowSorting)
          .Get("AllowPaging", &T::AllowPaging)
          .Let("AllowPaging", &T::AllowPaging)
          .Get("StateName", &T::StateName)
          .Let("StateName", &T::StateName)
          .Let("QueryString", &T::QueryString)
          .Get("StateQuery", &T::StateQuery)
          .Get("AccessibleMarkup", &T::AccessibleMarkup)
          .Let("AccessibleMarkup", &T::AccessibleMarkup)
          .Method("ReadState", &T::ReadState)
          .Get("LinkState", &T::LinkState)
          .Get("StateParameters", &T::StateParameters)
          .Set("PageState", [](T& self, ObjectRef state) { self.PageState(state); })
          .Get("PageState", &T::PageState)
          .Get("EncodeTexts", &T::EncodeTexts)
          .Let("EncodeTexts", &T::EncodeTexts)
          .Get("Markup", &T::Markup)
          .Let("Markup", &T::Markup)
          .Method("Bind", [](T& self, const Variant& rows,
                             const Variant& columns) { list::BindValues(self, rows, columns); })
          .Get("Bound", &T::Bound)
          .Build();
  return info;
}

namespace {

// The factory makes a new object for each call, owned through shared_ptr.
const ClassEntry kClasses[] = {
    {"HXLIST.ASPListView", kClassId, kInterfaceId, "HXLIST", "Halvex ListView Component",
     [] { return ObjectRef(std::make_shared<ASPListView>()); }},
};

}  // namespace
}  // namespace hx

// Stands outside the namespaces, hence the qualified name; hx:: also reaches names in its unnamed
// namespace.
HX_DEFINE_CLASS_TABLE(hx::kClasses)
