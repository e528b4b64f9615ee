/*
 * Checks that integer preferences are stored in preferences.json and read back by a later object
 * on the same folder. Each test writes through one Preferences object or puts raw text in the
 * file, then builds an object that has to load it. Text that cannot be used makes the loading
 * object fall back to the caller's defaults and keeps the text under a .bad name, after which new
 * values can be saved as usual.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "host/preferences.h"
#include "support/temp_folder.h"

namespace crumble::host {
namespace {

TEST(PreferencesTest, ValuesSurviveARestartAndDefaultsCoverMissingKeys) {
  testing::TempFolder data;
  {
    // The block ends this object's life before the next one opens the folder, so the value 3 can
    // only come from disk.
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
  // Saving writes a new preferences.json, which must leave the copy set aside untouched.
  p.SetInt("CURR_LEVEL", 1);
  EXPECT_EQ(data.Read("preferences.json.bad"), "{\"CURR_LEVEL\": 4, oops") << "the bad file is not overwritten";
  EXPECT_EQ(Preferences(data.Path()).GetInt("CURR_LEVEL"), 1);
}

TEST(PreferencesTest, NonIntegerValuesAreTreatedAsCorrupt) {
  testing::TempFolder data;
  data.Write("preferences.json", R"({"CURR_LEVEL": "two"})");
  // The default -1 differs from the 0 returned without a default, so the caller's value is seen to
  // be used.
  EXPECT_EQ(Preferences(data.Path()).GetInt("CURR_LEVEL", -1), -1);
}

// Cut to 32 bits, 4294967297 would become 1, -2147483649 would become 2147483647 and
// 18446744073709551615 would become -1.
TEST(PreferencesTest, IntegersOutside32BitsAreCorruptNotWrapped) {
  for (const char* text :
       {R"({"CURR_LEVEL": 4294967297})", R"({"MONEY": -2147483649})", R"({"MONEY": 18446744073709551615})"}) {
    // A new folder for each text keeps the .bad name free, so the check reads this text and not an
    // earlier one.
    testing::TempFolder data;
    data.Write("preferences.json", text);
    Preferences p(data.Path());
    EXPECT_EQ(p.GetInt("CURR_LEVEL", -1), -1) << text;
    // A lookup with default -1 could not tell a missing key from the last text wrapped to -1, so
    // the key itself is checked.
    EXPECT_FALSE(p.HasKey("MONEY")) << text;
    EXPECT_EQ(data.Read("preferences.json.bad"), text) << "the file is kept";
  }
  testing::TempFolder data;
  data.Write("preferences.json", R"({"CURR_LEVEL": 2147483647, "MONEY": -2147483648})");
  Preferences edges(data.Path());
  EXPECT_EQ(edges.GetInt("CURR_LEVEL"), 2147483647);
  EXPECT_EQ(edges.GetInt("MONEY"), -2147483648);
}

TEST(PreferencesTest, EachCorruptFileIsKeptUnderItsOwnName) {
  testing::TempFolder data;
  data.Write("preferences.json", "first bad");
  // The temporary object sets the bad file aside and saves a good one, which the next raw write
  // replaces with new bad text. The kept copies are thus named .bad, .bad.2 and .bad.3 in turn.
  Preferences(data.Path()).SetInt("MONEY", 1);
  data.Write("preferences.json", "second bad");
  Preferences(data.Path()).SetInt("MONEY", 2);
  data.Write("preferences.json",
             "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
             "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[");
  EXPECT_EQ(Preferences(data.Path()).GetInt("MONEY", -1), -1) << "deep nesting is corrupt too";
  EXPECT_EQ(data.Read("preferences.json.bad"), "first bad");
  EXPECT_EQ(data.Read("preferences.json.bad.2"), "second bad");
  EXPECT_TRUE(std::filesystem::exists(data.Path() / "preferences.json.bad.3"));
}

}  // namespace
}  // namespace crumble::host
