/*
 * Checks the credits content as it is read and flattens it into display lines. The two
 * registrations map the fields and run their checks through CheckLine, which takes its verdict on
 * a text from LineProblem. Lines() relies on those checks: it puts tags, quotes and prefixes
 * around the texts without escaping anything.
 */
#include "hud/credits.h"

#include "host/asset_store.h"
#include "host/component_registry.h"

namespace crumble {

namespace {

/// Why `text` cannot be a line of the credits, or empty when it can.
std::string LineProblem(const std::string& text) {
  // The length is counted in bytes: 54 pass, 55 do not.
  if (text.size() > Credits::MaxLineLength)
    return "more than the screen's line of " + std::to_string(Credits::MaxLineLength) + " characters";
  // The bytes are read as unsigned because UTF-8 letters outside ASCII use values from 0x80 up; as
  // signed chars they could be negative and would be refused as control characters.
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return "a control character (the screen shows one line per text)";
    if (c == '<') return "\"<\" (the screen's labels would read it as a tag)";
  }
  return {};
}

// The scope puts a failure under the field's name. An empty required text fails just once here,
// since LineProblem finds nothing wrong with an empty text.
void CheckLine(const std::string& text, const char* field, bool required, host::ReadContext& ctx) {
  host::ReadContext::Scope scope(ctx, field);
  if (required && text.empty()) ctx.Fail("must be given");
  if (std::string problem = LineProblem(text); !problem.empty()) ctx.Fail("has " + problem);
}

const bool sectionRegistered = host::RegisterStruct<CreditsSection>("CreditsSection", [](auto& type) {
  type.Field("Title", &CreditsSection::Title)
      .Field("Work", &CreditsSection::Work)
      .Field("Author", &CreditsSection::Author)
      .Field("Source", &CreditsSection::Source)
      .Field("Licence", &CreditsSection::Licence)
      .Field("LicenceLink", &CreditsSection::LicenceLink)
      .Field("Notes", &CreditsSection::Notes)
      .Field("Files", &CreditsSection::Files)
      .Check([](const CreditsSection& s, host::ReadContext& ctx) {
        CheckLine(s.Title, "Title", false, ctx);
        CheckLine(s.Work, "Work", true, ctx);
        CheckLine(s.Author, "Author", true, ctx);
        CheckLine(s.Source, "Source", false, ctx);
        CheckLine(s.Licence, "Licence", true, ctx);
        CheckLine(s.LicenceLink, "LicenceLink", true, ctx);
        // With a start position of 0, rfind can match only at the beginning, so this is a prefix
        // test.
        if (s.LicenceLink.rfind("https://", 0) != 0) {
          host::ReadContext::Scope scope(ctx, "LicenceLink");
          ctx.Fail("must be an https:// link");
        }
        {
          // The inner block ends this scope before "Files" opens; without it, problems with files
          // would be reported inside "Notes".
          host::ReadContext::Scope notes(ctx, "Notes");
          for (size_t i = 0; i < s.Notes.size(); ++i) CheckLine(s.Notes[i], std::to_string(i).c_str(), true, ctx);
        }
        host::ReadContext::Scope files(ctx, "Files");
        if (s.Files.empty()) ctx.Fail("must name at least one file");
        for (size_t i = 0; i < s.Files.size(); ++i) CheckLine(s.Files[i], std::to_string(i).c_str(), true, ctx);
      });
});

const bool registered = host::RegisterDataAsset<Credits>("Credits", [](auto& type) {
  type.Field("Heading", &Credits::Heading)
      .Field("Sections", &Credits::Sections)
      .Field("Closing", &Credits::Closing)
      .Check([](const Credits& c, host::ReadContext& ctx) {
        CheckLine(c.Heading, "Heading", true, ctx);
        if (c.Sections.empty()) {
          host::ReadContext::Scope scope(ctx, "Sections");
          ctx.Fail("must hold at least one section");
        }
        host::ReadContext::Scope closing(ctx, "Closing");
        // Closing lines may be empty, unlike notes and files, and so can serve as spacing.
        for (size_t i = 0; i < c.Closing.size(); ++i) CheckLine(c.Closing[i], std::to_string(i).c_str(), false, ctx);
      });
});

}  // namespace

// A section with a title, a source, one note and two files gives 9 lines. Two such sections and
// one closing line give 9 + 1 + 9 + 1 + 1 = 21, counting the two separators.
std::vector<std::string> Credits::Lines() const {
  std::vector<std::string> lines;
  for (const CreditsSection& s : Sections) {
    // Skipped for the first section, so that the text does not begin with a blank line.
    if (!lines.empty()) lines.emplace_back();
    if (!s.Title.empty()) lines.push_back("<b>" + s.Title + "</b>");
    lines.push_back("\"" + s.Work + "\"");
    lines.push_back("by " + s.Author);
    if (!s.Source.empty()) lines.push_back(s.Source);
    lines.push_back("Licence: " + s.Licence);
    lines.push_back(s.LicenceLink);
    lines.insert(lines.end(), s.Notes.begin(), s.Notes.end());
    for (const std::string& file : s.Files) lines.push_back("   " + file);
  }
  if (!Closing.empty()) {
    lines.emplace_back();
    lines.insert(lines.end(), Closing.begin(), Closing.end());
  }
  return lines;
}

}  // namespace crumble
