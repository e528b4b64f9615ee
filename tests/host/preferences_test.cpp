#include <gtest/gtest.h>

#include <filesystem>

#include "host/preferences.h"
#include "support/temp_folder.h"

namespace crumble::host {
namespace {

TEST(PreferencesTest, ValuesSurviveARestartAndDefaultsCoverMissingKeys) {
  testing::TempFolder data;
  {
    Preferences p(data.Path());
    EXPECT_EQ(p.GetInt("CURR_LEVEL"), 0);
    EXPECT_EQ(p.GetInt("MONEY", 7), 7);
    p.SetInt("CURR_LEVEL", 3);
  }
  Preferences again(data.Path());
  EXPECT_EQ(again.GetInt("CURR_LEVEL"), 3);
  EXPECT_FALSE(std::filesystem::exists(data.Path() / "preferences.json.tmp")) << "the temporary file was renamed";
}

TEST(PreferencesTest, ACorruptFileMeansDefaultsAndIsKeptAside) {
  testing::TempFolder data;
  data.Write("preferences.json", "{\"CURR_LEVEL\": 4, oops");
  Preferences p(data.Path());
  EXPECT_EQ(p.GetInt("CURR_LEVEL"), 0);
  EXPECT_EQ(data.Read("preferences.json.bad"), "{\"CURR_LEVEL\": 4, oops");
  p.SetInt("CURR_LEVEL", 1);
  EXPECT_EQ(data.Read("preferences.json.bad"), "{\"CURR_LEVEL\": 4, oops") << "the bad file is not overwritten";
  EXPECT_EQ(Preferences(data.Path()).GetInt("CURR_LEVEL"), 1);
}

TEST(PreferencesTest, NonIntegerValuesAreTreatedAsCorrupt) {
  testing::TempFolder data;
  data.Write("preferences.json", R"({"CURR_LEVEL": "two"})");
  EXPECT_EQ(Preferences(data.Path()).GetInt("CURR_LEVEL", -1), -1);
}

}  // namespace
}  // namespace crumble::host
