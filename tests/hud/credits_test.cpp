// The credits shown in the menu are content (ui/credits.json); CREDITS.md at the repository root
// says the same for readers of the sources. Both must name the same models, authors, licences and
// links, and every shipped CC BY model must be credited, so neither can drift from the other.
#include "hud/credits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "host/asset_store.h"
#include "host/content_error.h"
#include "host/engine.h"
#include "support/temp_folder.h"

namespace crumble {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string and no error, so callers have to check for
// that.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

host::EngineOptions ContentAt(const fs::path& root) {
  host::EngineOptions options;
  options.contentRoot = root;
  return options;
}

TEST(CreditsTest, TheMenusCreditsAgreeWithCreditsMd) {
  // Runs on the real content folder, so an edit to the shipped credits or models can fail this
  // test without any code change.
  host::Engine engine(ContentAt(CRUMBLE_CONTENT_DIR));
  auto credits = engine.Assets().Load<Credits>("ui/credits.json");
  ASSERT_TRUE(credits);
  const fs::path content = CRUMBLE_CONTENT_DIR;
  // The file lies beside the content folder, hence the parent path.
  std::string markdown = ReadText(content.parent_path() / "CREDITS.md");
  ASSERT_FALSE(markdown.empty()) << "CREDITS.md at the repository root";

  std::set<std::string> inMenu;
  for (const CreditsSection& s : credits->Sections) {
    SCOPED_TRACE(s.Work);
    // The work is looked for with its quotes, the other fields as they are. A section without a
    // source passes, because an empty string is found in any text.
    for (const std::string& text : {"\"" + s.Work + "\"", s.Author, s.Source, s.Licence, s.LicenceLink})
      EXPECT_NE(markdown.find(text), std::string::npos) << "CREDITS.md does not say " << text;
    inMenu.insert(s.Files.begin(), s.Files.end());
  }
  // The models CREDITS.md names, as `file.vox`.
  std::set<std::string> inMarkdown;
  // Matches a bare file name between backticks and captures it without them. A name with a slash,
  // such as `voxels/a.vox`, is not matched, so paths in the prose do not count as credits.
  std::regex named("`([^`/]+\\.vox)`");
  for (auto it = std::sregex_iterator(markdown.begin(), markdown.end(), named); it != std::sregex_iterator(); ++it)
    inMarkdown.insert((*it)[1].str());
  // Equality works both ways: a model missing from either text fails.
  EXPECT_EQ(inMenu, inMarkdown);

  // Every model of the CC BY collection in the content is credited, and every credited one ships.
  std::set<std::string> shipped;
  // Looks at this one folder without descending, and keeps plain file names, since the credits
  // list files without their folder.
  for (const auto& entry : fs::directory_iterator(content / "voxels" / "mmmm"))
    if (entry.path().extension() == ".vox") shipped.insert(entry.path().filename().string());
  EXPECT_EQ(inMenu, shipped);
}

TEST(CreditsTest, TheLinesShowEveryFieldAndSeparateTheSections) {
  Credits credits;
  // Every field is filled in here, so this section shows the full order of lines: title, work,
  // author, source, licence, link, notes, files.
  CreditsSection a{"Models",    "A Work",     "Ann",          "example.org/a",
                   "CC BY 4.0", "https://l/", {"Unchanged."}, {"a.vox", "b.vox"}};
  // No title, source or notes: each of these must vanish altogether and not leave a blank line, as
  // blank lines mark the gaps between sections.
  CreditsSection b{"", "B Work", "Bob", "", "CC BY 3.0", "https://m/", {}, {"c.vox"}};
  credits.Sections = {a, b};
  credits.Closing = {"The rest is ours."};
  // 9 lines for the first section, 5 for the second and 1 closing line, with an empty one before
  // the second section and before the closing text: 17 in all. Files are indented by three spaces.
  const std::vector<std::string> expected = {"<b>Models</b>",      "\"A Work\"", "by Ann",     "example.org/a",
                                             "Licence: CC BY 4.0", "https://l/", "Unchanged.", "   a.vox",
                                             "   b.vox",           "",           "\"B Work\"", "by Bob",
                                             "Licence: CC BY 3.0", "https://m/", "   c.vox",   "",
                                             "The rest is ours."};
  EXPECT_EQ(credits.Lines(), expected);
}

TEST(CreditsTest, BadCreditsAreRefusedNamingFileAndPlace) {
  // The required fields of a valid section, without braces, so that a case can add one bad field
  // and nothing else is wrong with it.
  const std::string good =
      R"("Work": "W", "Author": "A", "Licence": "L", "LicenceLink": "https://l/", "Files": ["a.vox"])";
  struct Case {
    std::string json;
    const char* place;
  };
  // Each case pairs a file with the path of the value at fault, list indices counted from 0. They
  // cover empty and missing values, a link that is not https, a line break, markup, a text of 80
  // characters, a wrong type and an unknown key.
  const Case cases[] = {
      {R"({"type": "Credits", "Sections": []})", "/Sections"},
      {R"({"type": "Credits", "Heading": "", "Sections": [{)" + good + "}]}", "/Heading"},
      {R"({"type": "Credits", "Sections": [{"Author": "A", "Licence": "L", "LicenceLink": "https://l/", "Files": ["a"]}]})",
       "/Sections/0/Work"},
      {R"({"type": "Credits", "Sections": [{"Work": "W", "Author": "A", "Licence": "L", "LicenceLink": "http://l/", "Files": ["a"]}]})",
       "/Sections/0/LicenceLink"},
      {R"({"type": "Credits", "Sections": [{"Work": "W", "Author": "A", "Licence": "L", "LicenceLink": "https://l/", "Files": []}]})",
       "/Sections/0/Files"},
      {R"({"type": "Credits", "Sections": [{)" + good + R"(, "Notes": ["two\nlines"]}]})", "/Sections/0/Notes/0"},
      {R"({"type": "Credits", "Sections": [{)" + good + R"(, "Title": "<color=red>x"}]})", "/Sections/0/Title"},
      {R"({"type": "Credits", "Sections": [{)" + good + R"(, "Source": ")" + std::string(80, 'x') + R"("}]})",
       "/Sections/0/Source"},
      {R"({"type": "Credits", "Sections": [{)" + good + R"(}], "Closing": [7]})", "/Closing/0"},
      {R"({"type": "Credits", "Sections": [{)" + good + R"(, "Licence2": "L"}]})", "/Sections/0/Licence2"},
  };
  testing::TempFolder folder;
  host::Engine engine(ContentAt(folder.Path()));
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // A name of its own for each case, so that no load can be answered with an earlier case's
    // file, and the reported name identifies the case.
    std::string name = "ui/bad" + std::to_string(n++) + ".json";
    folder.Write(name, c.json);
    try {
      engine.Assets().Load<Credits>(name);
      ADD_FAILURE() << "accepted";
    } catch (const host::ContentError& e) {
      // The reported file is the path as it was requested, relative to the content root. Just
      // ContentError is caught, so any other exception fails the test.
      EXPECT_EQ(e.File(), name);
      EXPECT_EQ(e.Place(), c.place) << e.what();
    }
  }
  // The same fields load when nothing is added, which shows that the cases above fail for their
  // added fault. Leaving out the heading gives the default.
  folder.Write("ui/good.json", R"({"type": "Credits", "Sections": [{)" + good + "}]}");
  EXPECT_EQ(engine.Assets().Load<Credits>("ui/good.json")->Heading, "CREDITS");
}

}  // namespace
}  // namespace crumble
