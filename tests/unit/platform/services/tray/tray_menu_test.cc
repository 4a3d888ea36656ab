/*
 * Checks what a tray host on D-Bus would be told about a menu, an icon and its tooltip, and which
 * events its calls turn into, all without a bus. Menus built by menu_of go into a DbusMenuLayout,
 * which numbers the entries and builds the replies; the tests compare these as printed GVariant
 * text or look entries up by number. Clicks pass through a detector that remembers earlier ones,
 * so the order of the calls matters there.
 */
#include "platform/services/tray/tray_menu.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/glib/gobject_ptr.h"
#include "platform/services/tray/dbus_menu_layout.h"
#include "platform/services/tray/icon_events.h"
#include "platform/services/tray/item_values.h"

namespace {

TEST(TrayMenu, ItemsNeedAnIdAndUtf8Text) {
  EXPECT_FALSE(platform::services::tray::make_menu_item("", "Open").ok());
  // The byte ff occurs nowhere in valid UTF-8.
  EXPECT_FALSE(platform::services::tray::make_menu_item("a", "bad \xff text").ok());
  auto item = platform::services::tray::make_menu_item("a", "Caf\u00e9");
  ASSERT_TRUE(item.ok());
  EXPECT_EQ(item->text, "Caf\u00e9");
}

using platform::GVariantPtr;
using platform::services::tray::DbusMenuLayout;
namespace sni = platform::services::tray;

// The id "-" makes a separator and its text is ignored. Any other pair is dereferenced unchecked,
// so it needs a non-empty id and valid text.
sni::Menu menu_of(std::vector<std::pair<std::string, std::string>> items) {
  sni::Menu menu;
  for (auto& [id, text] : items)
    menu.entries.push_back(id == "-" ? sni::make_separator() : *sni::make_menu_item(id, text));
  return menu;
}

// TRUE prints type annotations, so an unsigned 1 reads "uint32 1" and an empty array still shows
// its type, as in "@av []".
std::string printed(GVariant* value) { return platform::take_string(g_variant_print(value, TRUE)); }

// The number a host sees for the entry with this label.
int32_t number_of(const DbusMenuLayout& layout, const std::string& label) {
  // The reply holds the revision and the root node; the node holds its number, its properties and
  // its children, hence child 1 and then child 2. Depth -1 asks for the whole tree.
  auto reply = layout.layout(DbusMenuLayout::kRootId, -1, {"label"});
  GVariantPtr root(g_variant_get_child_value(reply->get(), 1));
  GVariantPtr children(g_variant_get_child_value(root.get(), 2));
  for (size_t i = 0; i < g_variant_n_children(children.get()); ++i) {
    GVariantPtr boxed(g_variant_get_child_value(children.get(), i));
    GVariantPtr child(g_variant_get_variant(boxed.get()));
    int32_t id;
    const char* text = nullptr;
    GVariant* props = nullptr;
    // The @ form returns a new reference to the properties, which the GVariantPtr below releases;
    // the null skips the grandchildren.
    g_variant_get(child.get(), "(i@a{sv}av)", &id, &props, nullptr);
    GVariantPtr owned(props);
    // "&s" borrows the text from props, so it is valid only while that lives. Separators have no
    // label and fail the lookup.
    if (g_variant_lookup(props, "label", "&s", &text) && label == text) return id;
  }
  return -1;
}

TEST(DbusMenuLayout, RootHoldsTheEntriesWithLabelsSeparatorsAndMnemonicsEscaped) {
  DbusMenuLayout layout;
  // The entries get the numbers 1, 2 and 3 in menu order, separators included; 0 is the root.
  layout.set_menu(menu_of({{"a", "Open"}, {"-", ""}, {"b", "snake_case __x"}}));
  auto whole = layout.layout(DbusMenuLayout::kRootId, -1, {});
  ASSERT_TRUE(whole.ok());
  // A single underscore in a label would mark the next letter as its access key, so each is
  // doubled: the three in "snake_case __x" become six.
  EXPECT_EQ(printed(whole->get()),
            "(uint32 1, (0, {'children-display': <'submenu'>}, [<(1, {'label': <'Open'>}, @av [])>, "
            "<(2, {'type': <'separator'>}, @av [])>, <(3, {'label': <'snake__case ____x'>}, @av [])>]))");

  // Depth 0 is the node alone; named properties leave the others out; an entry may be the parent.
  EXPECT_EQ(printed(layout.layout(DbusMenuLayout::kRootId, 0, {})->get()),
            "(uint32 1, (0, {'children-display': <'submenu'>}, @av []))");
  EXPECT_EQ(printed(layout.layout(DbusMenuLayout::kRootId, 1, {"type"})->get()),
            "(uint32 1, (0, @a{sv} {}, [<(1, @a{sv} {}, @av [])>, <(2, {'type': <'separator'>}, @av [])>, "
            "<(3, @a{sv} {}, @av [])>]))");
  EXPECT_EQ(printed(layout.layout(3, -1, {})->get()),
            "(uint32 1, (3, {'label': <'snake__case ____x'>}, @av []))");
  EXPECT_FALSE(layout.layout(4, -1, {}).ok());

  // The answer follows the order asked for and silently leaves out the unknown 9.
  EXPECT_EQ(printed(layout.group_properties({3, 9, 2}, {}).get()),
            "([(3, {'label': <'snake__case ____x'>}), (2, {'type': <'separator'>})],)");
  // An empty list of numbers means all entries but the root. The separator has no label, yet stays
  // in the answer with no properties.
  EXPECT_EQ(printed(layout.group_properties({}, {"label"}).get()),
            "([(1, {'label': <'Open'>}), (2, {}), (3, {'label': <'snake__case ____x'>})],)");
  EXPECT_EQ(printed(layout.property(1, "label")->get()), "(<'Open'>,)");
  // Asking for one property is stricter: a property the entry lacks is an error, and so is an
  // unknown entry.
  EXPECT_FALSE(layout.property(1, "type").ok());
  EXPECT_FALSE(layout.property(7, "label").ok());
  EXPECT_EQ(
      printed(layout.properties_updated().get()),
      "([(1, {'label': <'Open'>}), (2, {'type': <'separator'>}), (3, {'label': <'snake__case ____x'>})], "
      "@a(ias) [])");
}

TEST(DbusMenuLayout, AnEntryKeepsItsNumberAcrossMenusWhileItsIdStays) {
  DbusMenuLayout layout;
  layout.set_menu(menu_of({{"open", "Open"}, {"inbox", "Inbox"}, {"-", ""}, {"quit", "Quit"}}));
  // The first menu numbers its entries 1 to 4, so Inbox is 2 and Quit is 4. In the next menu Inbox
  // stands first and must still be 2.
  const int32_t inbox = number_of(layout, "Inbox"), quit = number_of(layout, "Quit");
  // A host read the menu above; the count changes and an entry goes before its click arrives.
  layout.set_menu(menu_of({{"inbox", "Inbox (12)"}, {"-", ""}, {"new", "New"}, {"quit", "Quit"}}));
  // Each of the two set_menu calls has raised the revision by one.
  EXPECT_EQ(layout.revision(), 2u);
  EXPECT_EQ(number_of(layout, "Inbox (12)"), inbox);
  EXPECT_EQ(number_of(layout, "Quit"), quit);
  ASSERT_NE(layout.item(inbox), nullptr);
  // A click sent for the old menu still finds the entry the user saw, although its label and place
  // have changed.
  EXPECT_EQ(layout.item(inbox)->id, "inbox");
  const int32_t fresh = number_of(layout, "New");
  EXPECT_NE(fresh, inbox);
  EXPECT_NE(fresh, quit);
  const int32_t gone = 1;  // "open" had the first number
  EXPECT_FALSE(layout.contains(gone));
  EXPECT_EQ(layout.item(gone), nullptr);
  // The root and separators are no choice.
  EXPECT_TRUE(layout.contains(DbusMenuLayout::kRootId));
  EXPECT_EQ(layout.item(DbusMenuLayout::kRootId), nullptr);

  // Entries sharing an id stay apart; each picks its id.
  layout.set_menu(menu_of({{"same", "First"}, {"same", "Second"}}));
  const int32_t first = number_of(layout, "First"), second = number_of(layout, "Second");
  EXPECT_NE(first, second);
  EXPECT_EQ(layout.item(second)->id, "same");
}

TEST(ItemValues, PixmapIsArgbInNetworkOrderAndTheTooltipCarriesTheTitle) {
  // Two pixels, red, green, blue, alpha in memory. Alpha moves to the front of each, so 1, 2, 3, 4
  // becomes 4, 1, 2, 3.
  sni::Image image{2, 1, {1, 2, 3, 4, 10, 20, 30, 255}};
  EXPECT_EQ(sni::argb32_pixels(image), (std::vector<uint8_t>{4, 1, 2, 3, 255, 10, 20, 30}));
  // The function returns a floating reference; sinking it gives the GVariantPtr a reference of its
  // own to release.
  GVariantPtr pixmaps(g_variant_ref_sink(sni::icon_pixmaps_value(image)));
  EXPECT_EQ(printed(pixmaps.get()), "[(2, 1, [byte 0x04, 0x01, 0x02, 0x03, 0xff, 0x0a, 0x14, 0x1e])]");

  // An image whose bytes do not fill it is no pixmap at all.
  sni::Image short_of_bytes{2, 2, {1, 2, 3, 4}};
  // A 2 by 2 image needs 16 bytes and this one has 4.
  EXPECT_TRUE(sni::argb32_pixels(short_of_bytes).empty());
  GVariantPtr none(g_variant_ref_sink(sni::icon_pixmaps_value(short_of_bytes)));
  EXPECT_EQ(printed(none.get()), "@a(iiay) []");

  GVariantPtr tooltip(g_variant_ref_sink(sni::tooltip_value("DAZO \u00b7 3 in your Inbox")));
  EXPECT_EQ(printed(tooltip.get()), "('', @a(iiay) [], 'DAZO \u00b7 3 in your Inbox', '')");
  // GVariant strings must be UTF-8, so the stray byte is replaced by U+FFFD instead of the tooltip
  // being lost.
  GVariantPtr stray(g_variant_ref_sink(sni::tooltip_value("bad \xff")));
  EXPECT_EQ(printed(stray.get()), "('', @a(iiay) [], 'bad \ufffd', '')");
}

TEST(IconEvents, EachHostCallIsAReleasedButtonAndTwoQuickLeftClicksADoubleClick) {
  using Kind = sni::TrayIconEvent::Kind;
  using sni::MouseButton;
  constexpr int64_t kInterval = 400000;
  // One detector sees all steps, so each result depends on those before. The click at 300000 is
  // within 400000 of the first and completes a double. The one at 400000 is closer still, but that
  // pair is used up. The one at 900000 comes 500000 later, too late.
  struct Step {
    const char* method;
    int64_t at_us;
    std::vector<std::pair<Kind, MouseButton>> events;
  } steps[] = {
      {"Activate", 0, {{Kind::Click, MouseButton::Left}}},
      {"Activate", 300000, {{Kind::Click, MouseButton::Left}, {Kind::DoubleClick, MouseButton::Left}}},
      {"Activate", 400000, {{Kind::Click, MouseButton::Left}}},  // a third click starts anew
      {"Activate", 900000, {{Kind::Click, MouseButton::Left}}},  // too late for a double
      {"ContextMenu", 1000000, {{Kind::Click, MouseButton::Right}}},
      {"Activate", 1100000, {{Kind::Click, MouseButton::Left}}},  // another button came between
      {"SecondaryActivate", 1200000, {{Kind::Click, MouseButton::Middle}}},
      {"Scroll", 1300000, {}},
      {"Unknown", 1300000, {}},
  };
  sni::DoubleClickDetector clicks(kInterval);
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.method) + " at " + std::to_string(step.at_us));
    // The icon id and the position 5, 7 must appear unchanged in each event.
    auto events = sni::icon_events_for(step.method, "dazo", 5, 7, step.at_us, clicks);
    ASSERT_EQ(events.size(), step.events.size());
    for (size_t i = 0; i < events.size(); ++i) {
      EXPECT_EQ(events[i], (sni::TrayIconEvent{step.events[i].first, "dazo", step.events[i].second,
                                               sni::MouseButtonState::Up, 5, 7}));
    }
  }
}

}  // namespace
