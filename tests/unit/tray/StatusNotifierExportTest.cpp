// What the tray's StatusNotifierItem and its menu hand a panel, read without a bus: the menu's
// layout and events, its labels, and the pictures in the byte order of the wire (offscreen).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>

#include "../QtTestApplication.h"
#include "DBusMenu.h"
#include "StatusNotifierTypes.h"

namespace sv {
namespace {

using testing::App;

// A single ampersand becomes an underscore, a doubled one becomes a plain ampersand, and an
// underscore is doubled. A trailing lone ampersand is kept.
TEST(DBusMenuLabel, MarksTheMnemonicTheWayPanelsReadIt) {
  const std::pair<QString, QString> cases[] = {
      {"Open Setup", "Open Setup"},  {"&About", "_About"},       {"Save && Quit", "Save & Quit"},
      {"snake_case", "snake__case"}, {"trailing&", "trailing&"},
  };
  for (const auto& [qt, wanted] : cases) EXPECT_EQ(DBusMenuLabel(qt), wanted) << qt.toStdString();
}

// The menu holds an action, a separator and a disabled action, which the export numbers 1, 2 and 3
// in that order.
class DBusMenuTest : public ::testing::Test {
 protected:
  DBusMenuTest() {
    open_ = menu_.addAction("Open Setup");
    menu_.addSeparator();
    disabled_ = menu_.addAction("Later");
    disabled_->setEnabled(false);
    exported_.OnClicked([this](QAction* action) { clicked_.push_back(action); });
  }

  // Members are built in the order they are declared, so the application exists before the QMenu
  // widget is made.
  QApplication& app_ = App();  // before the menu
  QMenu menu_;
  QAction* open_ = nullptr;
  QAction* disabled_ = nullptr;
  // The export reads the menu through this callback each time, so it sees changes made after
  // construction.
  DBusMenu exported_{[this]() -> QMenu& { return menu_; }};
  std::vector<QAction*> clicked_;
};

TEST_F(DBusMenuTest, TheLayoutListsEachActionWithOnlyThePropertiesThatDifferFromTheDefaults) {
  MenuLayout root;
  // A depth of -1 asks for every level below the root, and the call returns 1.
  EXPECT_EQ(exported_.GetLayout(0, -1, {}, root), 1u);
  EXPECT_EQ(root.id, 0);
  ASSERT_EQ(root.children.size(), 3);
  std::vector<MenuLayout> entries;
  for (const QDBusVariant& child : root.children) {
    // Each child arrives wrapped in a variant and must be unwrapped to its layout.
    entries.push_back(child.variant().value<MenuLayout>());
  }
  EXPECT_EQ(entries[0].id, 1);
  EXPECT_EQ(entries[0].properties, (QVariantMap{{"label", "Open Setup"}}));
  EXPECT_EQ(entries[1].properties, (QVariantMap{{"type", "separator"}}));
  // The disabled action sends "enabled" false but no other default values.
  EXPECT_EQ(entries[2].properties, (QVariantMap{{"label", "Later"}, {"enabled", false}}));

  // A depth of 0 leaves the children out; named properties leave the others out.
  MenuLayout shallow;
  exported_.GetLayout(0, 0, {}, shallow);
  EXPECT_TRUE(shallow.children.isEmpty());
  // Only the "enabled" property is asked for, for ids 3 and 7.
  const MenuItemPropertiesList some = exported_.GetGroupProperties({3, 7}, {"enabled"});
  ASSERT_EQ(some.size(), 1) << "the unknown id 7 is left out";
  EXPECT_EQ(some[0].id, 3);
  EXPECT_EQ(some[0].properties, (QVariantMap{{"enabled", false}}));
}

TEST_F(DBusMenuTest, OnlyClicksOnEnabledActionsReachTheProgram) {
  // A hover, a click on the separator and a click on a disabled action reach no handler.
  exported_.Event(1, "hovered", QDBusVariant(0), 0);
  exported_.Event(2, "clicked", QDBusVariant(0), 0);  // the separator
  exported_.Event(3, "clicked", QDBusVariant(0), 0);  // disabled
  EXPECT_TRUE(clicked_.empty());
  exported_.Event(1, "clicked", QDBusVariant(0), 0);
  EXPECT_EQ(clicked_, std::vector<QAction*>{open_});

  // A group answers with the ids it does not know and still handles the others.
  const QList<int> unknown = exported_.EventGroup(
      {{9, "clicked", QDBusVariant(0), 0}, {1, "clicked", QDBusVariant(0), 0}});
  // Id 1 in the same group is still clicked, as the count of 2 shows.
  EXPECT_EQ(unknown, QList<int>{9});
  EXPECT_EQ(clicked_.size(), 2u);
}

// Each pixel is sent as four bytes with alpha first, whatever the host's byte order.
TEST(StatusNotifierPixmaps, EachPixelIsSentAsAlphaRedGreenBlue) {
  App();
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(qRgba(0x10, 0x20, 0x30, 0xff));
  image.setPixel(0, 0, qRgba(0xff, 0x00, 0x00, 0xff));
  image.setPixel(1, 0, qRgba(0, 0, 0, 0));
  // The test takes the first pixmap as the 16 x 16 one.
  const IconPixmapList pixmaps = PixmapsOf(QIcon(QPixmap::fromImage(image)));
  ASSERT_FALSE(pixmaps.isEmpty());
  const IconPixmap& smallest = pixmaps.front();
  ASSERT_EQ(smallest.width, 16);
  ASSERT_EQ(smallest.height, 16);
  ASSERT_EQ(smallest.argb.size(), 16 * 16 * 4);
  auto bytes = [&](int pixel) {
    // Each pixel takes 4 bytes, so pixel 17, at column 1 of row 1, starts at byte 68 and holds the
    // fill colour.
    const auto* at = reinterpret_cast<const unsigned char*>(smallest.argb.constData()) + pixel * 4;
    return std::vector<int>(at, at + 4);
  };
  EXPECT_EQ(bytes(0), (std::vector<int>{0xff, 0xff, 0x00, 0x00}));
  EXPECT_EQ(bytes(1), (std::vector<int>{0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(bytes(17), (std::vector<int>{0xff, 0x10, 0x20, 0x30}));
}

}  // namespace
}  // namespace sv
