// The game's credits as content (ui/credits.json): the third-party works it ships, each with its
// author, source, licence and the link to the licence, and the files taken from it. The credits
// screen shows them as lines of text; CREDITS.md at the repository root says the same in prose
// (a test keeps the two in step).
//
//   { "type": "Credits", "Heading": "CREDITS",
//     "Sections": [ { "Title": "Voxel models", "Work": "...", "Author": "...", "Source": "...",
//                     "Licence": "...", "LicenceLink": "https://...", "Notes": ["..."],
//                     "Files": ["obj_bench3.vox", ...] } ],
//     "Closing": ["Every other model was made for Crumble."] }
//
// Every text is one line of at most MaxLineLength characters, without control characters (the
// screen does not wrap) and without "<" (the screen's labels read tags); the work, author,
// licence, link and at least one file are required.
#pragma once

#include <string>
#include <vector>

namespace crumble {

struct CreditsSection {
  std::string Title;
  /// The work's name, shown in quotes.
  std::string Work;
  std::string Author;
  /// Where the work comes from.
  std::string Source;
  std::string Licence;
  /// An https:// link to the licence's text.
  std::string LicenceLink;
  /// Lines the licensor asks for, and how the files were changed.
  std::vector<std::string> Notes;
  /// The files of the work the game ships.
  std::vector<std::string> Files;
};

struct Credits {
  /// Longest authored text: with the screen's prefixes ("Licence: ") a line of 36-unit text then
  /// still fits a phone held upright.
  static constexpr size_t MaxLineLength = 54;

  std::string Heading = "CREDITS";
  std::vector<CreditsSection> Sections;
  /// Lines after the sections.
  std::vector<std::string> Closing;

  /// The credits as the screen shows them, one text line each (section titles in bold tags); an
  /// empty line separates the sections.
  std::vector<std::string> Lines() const;
};

}  // namespace crumble
