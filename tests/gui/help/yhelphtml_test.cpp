/*
 * Runs two text passes over help markup from tables of input and expected output.
 * ConvertHelpMarkupToHtml returns new text, while ReplaceHelpIcons rewrites the string it is
 * given, so the second loop makes a fresh YString for each row. The rows do not depend on one
 * another, and a failing row prints its own input.
 */
#include "gui/help/yhelphtml.h"

#include <gtest/gtest.h>

#include "text_util.h"

using testutil::S;
using testutil::U;

namespace {

TEST(HelpHtml, HelpTagsBecomeHtmlAndEverythingElsePasses) {
  struct Case {
    const char* markup;
    const char* html;
  };
  // Both l2 and l3 become h2, and header1 becomes h3. A bare p turns into a line break and its
  // closing tag vanishes, while a p with an attribute passes unchanged.
  const Case cases[] = {
      {"<NAME>Mix</Name>", "<span class=\"name\">Mix</span>"},
      {"a<p>b</p>c", "a<br />bc"},
      {"<p singleline=1>x", "<p singleline=1>x"},
      {"<l2>Title</l2>", "<h2>Title</h2>"},
      {"<l3>Title</l3>", "<h2>Title</h2>"},
      {"<header1>T</header1>", "<h3>T</h3>"},
      {"<b>bold</b> & <i>x</i>", "<b>bold</b> & <i>x</i>"},
      {"<control>Ctrl</control>+<shortcutnop>H</shortcutnop>",
       "<span class=\"control\">Ctrl</span>+<span class=\"shortcutnop\">H</span>"},
      {"<cred>no</cred><module>M</module>", "<span class=\"cred\">no</span><span class=\"module\">M</span>"},
  };
  for (const Case& c : cases) EXPECT_EQ(S(ConvertHelpMarkupToHtml(U(c.markup))), c.html) << c.markup;
}

TEST(HelpHtml, AnIconThatStandsForTheSubjectBecomesThis) {
  struct Case {
    const char* text;
    const char* result;
  };
  // What follows the tag decides: a lower-case word, another tag or the end of the text gives
  // "This"; a capital or a digit drops the icon and keeps the spaces around it.
  const Case cases[] = {
      {"<img icon=randomize> button selects a preset.", "This button selects a preset."},
      {"<img icon=save> saves the preset.", "This saves the preset."},
      {"<img icon=save> Save replaces it.", " Save replaces it."},
      {"Mode <img icon=mode> 3 modes", "Mode  3 modes"},
      {"At the end <IMG ICON=x>", "At the end This"},
      {"<img icon=a><img icon=b> x", "ThisThis x"},
      // A tag that is never closed ends the text, and the export ends.
      {"Open <img icon=broken and more", "Open This"},
  };
  for (const Case& c : cases) {
    YString text = U(c.text);
    ReplaceHelpIcons(text);
    EXPECT_EQ(S(text), c.result) << c.text;
  }
}

}  // namespace
