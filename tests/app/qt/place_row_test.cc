// The main window's place row over a fixture home: the places found, the one
// chosen deciding where the scan works, "浏览..." and the case of no place.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/qt/main_window.h"
#include "app_fixture.h"
#include "support/fixture_home.h"

namespace qm::testing {
namespace {

using ::testing::HasSubstr;

class PlaceRowTest : public AppTest {
 protected:
  PlaceChoice FoundPlaces() const { return {DiscoverPlaces(fixture.Sources()), fixture.Sources()}; }

  // Picks the folder with "浏览..." as the user would in the folder dialog.
  static void Pick(MainWindow& window, const std::string& folder) {
    QTest::mouseClick(window.BrowseButton(), Qt::LeftButton);
    QFileDialog* dialog = nullptr;  // the one just opened: earlier ones may linger hidden
    for (QFileDialog* child : window.findChildren<QFileDialog*>()) {
      if (child->isVisible()) dialog = child;
    }
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->filter() & QDir::Hidden);  // ~/.wine and the like are hidden folders
    dialog->selectFile(QString::fromStdString(folder));
    static_cast<QDialog*>(dialog)->accept();  // the dialog's own accept, as its button calls it
  }

  static void CloseMessageBox() {
    QTest::mouseClick(VisibleMessageBox()->button(QMessageBox::Ok), Qt::LeftButton);
    ASSERT_TRUE(ProcessEventsUntil([] { return VisibleMessageBox() == nullptr; }));
  }

  FixtureHome fixture;
  const std::string portalText =
      "Steam：Portal 2（~/.local/share/Steam/steamapps/compatdata/620/pfx）";
};

TEST_F(PlaceRowTest, ListsThePlacesFoundAndScansTheOneChosen) {
  WriteHostFile(fixture.PortalPrefix() + "/drive_c/junk/sys/shader.tmp", std::string(2048, 'x'));
  const size_t found = FoundPlaces().places.size();
  MainWindow window(state, FoundPlaces(), TestRulesBlob());
  window.show();

  QComboBox* places = window.PlaceBox();
  ASSERT_EQ(static_cast<size_t>(places->count()), found + 1);
  EXPECT_EQ(places->itemText(0).toStdString(), "全部位置（" + std::to_string(found) + " 个）");
  EXPECT_EQ(places->itemText(1).toStdString(), "WINEPREFIX（" + fixture.Root() + "/custom）");
  EXPECT_EQ(places->itemText(2).toStdString(), "Wine（~/.wine）");
  // The first place found is chosen at first, never every place at once.
  EXPECT_EQ(places->currentIndex(), 1);
  EXPECT_EQ(state.SystemInfo.UserName, "alice");

  places->setCurrentIndex(places->findText(QString::fromStdString(portalText)));
  EXPECT_EQ(state.SystemInfo.UserName, "steamuser");
  QTest::mouseClick(window.StartButton(), Qt::LeftButton);

  const std::unique_ptr<OpenedPlaces> opened = window.TakePlaces();
  const std::unique_ptr<ResultsWindow> results = window.TakeResultsWindow();
  ASSERT_NE(results, nullptr);
  EXPECT_TRUE(ProcessEventsUntil([&] { return results->CleanButton()->isEnabled(); }));
  EXPECT_EQ(RowPaths(*results->ResultList()), std::vector<std::string>{"C:\\junk\\sys\\"});
  EXPECT_EQ(state.PlaceText, portalText);
  EXPECT_EQ(state.DriveCFolder, fixture.PortalPrefix() + "/drive_c");
  ASSERT_EQ(opened->List().size(), 1u);
  EXPECT_EQ(opened->List()[0].Platform->UserName(), "steamuser");
}

TEST_F(PlaceRowTest, BrowseTakesAPlaceAndRefusesAnyOtherFolder) {
  MakeHostPrefix(fixture.Root() + "/picked", {"zoe"});
  const int found = static_cast<int>(FoundPlaces().places.size());
  MainWindow window(state, FoundPlaces(), TestRulesBlob());
  window.show();
  QComboBox* places = window.PlaceBox();

  Pick(window, fixture.Root() + "/outside");
  QMessageBox* refusal = VisibleMessageBox();
  ASSERT_NE(refusal, nullptr);
  EXPECT_EQ(refusal->text().toStdString(), NotAPlaceText(fixture.Root() + "/outside"));
  CloseMessageBox();
  EXPECT_EQ(places->count(), found + 1);
  EXPECT_EQ(places->currentIndex(), 1);

  // A place not listed joins the list first, after "全部位置", and is chosen.
  Pick(window, fixture.Root() + "/picked");
  EXPECT_EQ(places->count(), found + 2);
  EXPECT_EQ(places->currentText().toStdString(), "picked（" + fixture.Root() + "/picked）");
  EXPECT_EQ(state.SystemInfo.UserName, "zoe");

  // A listed one is chosen under its own name.
  Pick(window, fixture.Home() + "/.steam/steam/steamapps/compatdata/620/pfx");
  EXPECT_EQ(places->count(), found + 2);
  EXPECT_EQ(places->currentText().toStdString(), portalText);
  EXPECT_EQ(state.SystemInfo.UserName, "steamuser");
}

// Several places named with --prefix are the drop-down's places, and every
// one of them is chosen at first; one named place is chosen at first. Either
// way the command line wins over the place remembered, not over the boxes.
TEST_F(PlaceRowTest, NamedPlacesAreChosenAtFirstOverTheRememberedOne) {
  MakeHostPrefix(fixture.Root() + "/picked", {"zoe"});
  WriteHostFile(fixture.PortalPrefix() + "/drive_c/junk/sys/shader.tmp", std::string(2048, 'x'));
  WriteHostFile(fixture.Root() + "/picked/drive_c/junk/sys/old.tmp", std::string(4096, 'y'));
  Place portal, picked;
  ASSERT_TRUE(PlaceAt(fixture.PortalPrefix(), fixture.Sources(), &portal));
  ASSERT_TRUE(PlaceAt(fixture.Root() + "/picked", fixture.Sources(), &picked));
  SettingsStore store;
  store.settings.place = picked.hostPath;
  store.settings.categories = {1, 0, 0, 0};
  store.settings.categoriesSaved = true;

  {
    PlaceChoice one = FoundPlaces();
    PutFirst(portal, &one.places);
    one.named = 1;
    store.settings.place = fixture.Root() + "/custom";  // the WINEPREFIX place, listed too
    MainWindow single(state, one, TestRulesBlob(), &store);
    EXPECT_EQ(single.PlaceBox()->currentText().toStdString(), portalText);
  }

  store.settings.place = picked.hostPath;
  MainWindow window(state, PlaceChoice{.places = {portal, picked}, .sources = fixture.Sources(), .named = 2},
                    TestRulesBlob(), &store);
  window.show();
  QComboBox* places = window.PlaceBox();
  ASSERT_EQ(places->count(), 3);
  EXPECT_EQ(places->itemText(0).toStdString(), "全部位置（2 个）");
  EXPECT_EQ(places->currentIndex(), 0);
  EXPECT_FALSE(window.CategoryBox(kBrowserJunk)->isChecked()) << "the remembered boxes still count";

  QTest::mouseClick(window.StartButton(), Qt::LeftButton);
  const std::unique_ptr<OpenedPlaces> opened = window.TakePlaces();
  const std::unique_ptr<ResultsWindow> results = window.TakeResultsWindow();
  ASSERT_NE(results, nullptr);
  EXPECT_TRUE(ProcessEventsUntil([&] { return results->CleanButton()->isEnabled(); }));
  ASSERT_EQ(opened->List().size(), 2u);
  EXPECT_EQ(RowPaths(*results->ResultList()), (std::vector<std::string>{"C:\\junk\\sys\\", "C:\\junk\\sys\\"}));
  EXPECT_EQ(state.PlaceText, "全部位置（2 个）");
  EXPECT_EQ(store.settings.place, kAllPlacesChoice);
}

TEST_F(PlaceRowTest, WithNothingFoundTheDropDownSaysSoAndStartExplains) {
  MainWindow window(state, PlaceChoice{}, TestRulesBlob());
  window.show();
  EXPECT_EQ(window.PlaceBox()->currentText(), "未找到 Wine 环境");

  QTest::mouseClick(window.StartButton(), Qt::LeftButton);
  QMessageBox* box = VisibleMessageBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->windowTitle(), "未找到 Wine 环境");
  EXPECT_EQ(box->icon(), QMessageBox::Information);
  EXPECT_THAT(box->text().toStdString(), HasSubstr("drive_c"));
  EXPECT_THAT(box->text().toStdString(), HasSubstr("浏览..."));
  CloseMessageBox();

  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.TakeResultsWindow(), nullptr);
  EXPECT_EQ(state.CategoryFlags, (std::array<int32_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(platform.searches, 0);
}

}  // namespace
}  // namespace qm::testing
