// CSV export and import of envelope points, checked against files that Python's csv module
// reads and writes.
#include "gui/graph/yenvelopecsv.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/yexception.h"
#include "core/ylock.h"
#include "temp_files.h"
#include "text_util.h"

namespace {

using testutil::TempFolder;
using testutil::U;

// Runs a script with the path as sys.argv[1] and returns the status of std::system, where 0 means
// that the script ended normally with exit code 0. The shell sees the script inside double quotes,
// so it may use only single quotes for its own strings.
int Python(const std::string& script, const std::string& path) {
  const std::string command = "/usr/bin/python3 -c \"" + script + "\" '" + path + "'";
  return std::system(command.c_str());
}

struct Envelope {
  Envelope() {
    envelope.Lock = &lock;
    envelope.AddPoint(YEnvelopePoint(0, 0.25, 0));
    envelope.AddPoint(YEnvelopePoint(0.5, 1, 0));
  }
  // Declared before the envelope that points to it, so it is destroyed after it.
  YReadWriteLock lock;
  YEnvelope envelope;
};

TEST(YEnvelopeCsv, ExportWritesSixDecimalsSeparatedBySemicolonsWithCrLf) {
  EXPECT_EQ(FormatEnvelopeCsvLine(0.275, 0.2), "0.275000;0.200000");
  // -1e-7 rounds to zero at six decimals, and the result carries no minus sign, where plain printf
  // formatting would give "-0.000000".
  EXPECT_EQ(FormatEnvelopeCsvLine(-1e-7, -2.5), "0.000000;-2.500000");

  TempFolder folder;
  Envelope e;
  e.envelope.AddPoint(YEnvelopePoint(1, 0.123456789, 0));
  const std::string path = folder / "e.csv";
  ExportEnvelopeCsv(e.envelope, U(path));
  EXPECT_EQ(testutil::ReadFile(path), "0.000000;0.250000\r\n0.500000;1.000000\r\n1.000000;0.123457\r\n");
  // An independent reader has to see the same rows. Three CR LF pairs and three LF in total
  // together prove that no line ends in a bare LF.
  EXPECT_EQ(Python("import csv,sys; rows=list(csv.reader(open(sys.argv[1],newline=''),delimiter=';')); "
                   "raw=open(sys.argv[1],'rb').read(); "
                   "sys.exit(0 if rows==[['0.000000','0.250000'],['0.500000','1.000000'],['1.000000','0.123457']] "
                   "and raw.count(b'\\r\\n')==3 and raw.count(b'\\n')==3 else 1)",
                   path),
            0);
  const std::string file = "file '" + path + "' | grep -q 'with CRLF line terminators'";
  EXPECT_EQ(std::system(file.c_str()), 0);

  Envelope empty;
  empty.envelope.DeletePoints(true);
  // An envelope without points still produces a file, with no header and no line end in it.
  ExportEnvelopeCsv(empty.envelope, U(folder / "empty.csv"));
  EXPECT_EQ(testutil::ReadFile(folder / "empty.csv"), "");
}

TEST(YEnvelopeCsv, LinesSplitAtTheFirstSemicolonCommaOrTab) {
  struct Case {
    const char* line;
    bool point;
    double x, y;
  };
  // A semicolon goes before a comma even when the comma comes first: "0,5;0,25" is 0.5 and 0.25.
  // With commas alone, "0,5,0,25" splits at the first one, and "5,0,25" then reads as 5.0 with the
  // rest ignored, like the x of "2x". 1e-400 underflows to an accepted 0, while 1e400 overflows
  // and is refused like inf and nan.
  const Case cases[] = {
      {"0,5;0,25", true, 0.5, 0.25},   {"0.5;0.25", true, 0.5, 0.25}, {"0.5,0.25", true, 0.5, 0.25},
      {"0.5\t0.25", true, 0.5, 0.25},  {"0,5,0,25", true, 0, 5},      {" 1e-1 ; 2x", true, 0.1, 2},
      {"x;y", false, 0, 0},            {"", false, 0, 0},             {"0.5", false, 0, 0},
      {"nan;0.5", false, 0, 0},        {"0.5;inf", false, 0, 0},      {"0.5;-INF", false, 0, 0},
      {"0.5;", false, 0, 0},           {"+0.5;-0.25", true, 0.5, -0.25}, {"--1;2", false, 0, 0},
      {"- 1;2", false, 0, 0},          {"1e-400;2", true, 0, 2},      {"1e400;2", false, 0, 0},
  };
  for (const Case& c : cases) {
    YEnvelopeCsvPoint p{};
    EXPECT_EQ(ParseEnvelopeCsvLine(c.line, p), c.point) << c.line;
    if (!c.point) continue;
    EXPECT_DOUBLE_EQ(p.x, c.x) << c.line;
    EXPECT_DOUBLE_EQ(p.y, c.y) << c.line;
  }
}

// Switches the C library's numbers to a locale whose decimal point is ',', as a host may,
// for the life of the object; inactive when the machine has none (scripts/setup generates
// de_DE.UTF-8).
class CommaDecimalLocale {
 public:
  CommaDecimalLocale() {
    // A null locale only queries. The returned string belongs to the C library and a later
    // setlocale call may overwrite it, so it is copied before the loop below.
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    saved_ = current != nullptr ? current : "C";
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE"}) {
      if (std::setlocale(LC_NUMERIC, name) != nullptr && *std::localeconv()->decimal_point == ',') {
        active_ = true;
        return;
      }
    }
    // A name may have been accepted and still lack the ',' decimal point, so the earlier locale is
    // put back before the object stays inactive.
    std::setlocale(LC_NUMERIC, saved_.c_str());
  }
  // The locale is process-wide, so it has to be restored even when a failed ASSERT or a skip
  // leaves the test early; otherwise later tests would inherit it.
  ~CommaDecimalLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
  bool IsActive() const { return active_; }

 private:
  std::string saved_;
  bool active_ = false;
};

TEST(YEnvelopeCsv, ACommaDecimalLocaleReadsAndWritesTheSameFiles) {
  CommaDecimalLocale locale;
  if (!locale.IsActive()) GTEST_SKIP() << "no comma-decimal locale here: run scripts/setup to generate de_DE.UTF-8";
  // The C library now stops at the '.' of our files.
  ASSERT_EQ(std::strtod("0.5", nullptr), 0.0);
  EXPECT_EQ(FormatEnvelopeCsvLine(0.275, -1234.5), "0.275000;-1234.500000");
  YEnvelopeCsvPoint p{};
  for (const char* line : {"0.275;0.2", "0,275;0,2", "0.275,0.2", " 2.75e-1\t+0.2"}) {
    ASSERT_TRUE(ParseEnvelopeCsvLine(line, p)) << line;
    EXPECT_DOUBLE_EQ(p.x, 0.275) << line;
    EXPECT_DOUBLE_EQ(p.y, 0.2) << line;
  }
  TempFolder folder;
  ASSERT_EQ(Python("import sys; open(sys.argv[1],'w',newline='').write('0.125;0.75\\r\\n0.5;0.0625\\r\\n')",
                   folder / "python.csv"),
            0);
  const std::vector<YEnvelopeCsvPoint> points = ReadEnvelopeCsv(U(folder / "python.csv"), 0, 1, 0, 1);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].x, 0.125);
  EXPECT_EQ(points[0].y, 0.75);
  EXPECT_EQ(points[1].x, 0.5);
  EXPECT_EQ(points[1].y, 0.0625);
  Envelope e;
  ExportEnvelopeCsv(e.envelope, U(folder / "e.csv"));
  EXPECT_EQ(testutil::ReadFile(folder / "e.csv"), "0.000000;0.250000\r\n0.500000;1.000000\r\n");
}

TEST(YEnvelopeCsv, ImportReadsMixedPythonFilesClampedAndAppliesThemOnce) {
  TempFolder folder;
  const std::string path = folder / "mixed.csv";
  // A header, the three separators, decimal commas, blank lines, CR LF and bare LF, values
  // out of range and the texts that are not numbers.
  ASSERT_EQ(Python("import sys; open(sys.argv[1],'w',newline='').write("
                   "'x;y\\r\\n0,1;0,2\\r\\n\\r\\n0.3,0.4\\n0.5\\t0.6\\r\\nnan;0.5\\n0.7;inf\\n5;-3\\n0.2;0.9')",
                   path),
            0);
  Envelope e;
  const int32_t counter = e.envelope.ChangeCounter;
  // The four numbers are the X range and the Y range. Of the nine lines, the header, the blank one
  // and those with nan and inf give no point; "5;-3" is kept and clamped to (1, 0).
  const std::vector<YEnvelopeCsvPoint> points = ReadEnvelopeCsv(U(path), 0, 1, 0, 1);
  ASSERT_EQ(points.size(), 5u);
  EXPECT_EQ(e.envelope.ChangeCounter, counter);  // reading leaves the envelope alone
  ApplyEnvelopeCsv(e.envelope, points, false);
  // With false the five points join the two already there, even though both sets have one at x
  // 0.5. With true, below, they replace everything.
  EXPECT_EQ(e.envelope.GetPointCount(), 7);
  ApplyEnvelopeCsv(e.envelope, points, true);
  ASSERT_EQ(e.envelope.GetPointCount(), 5);
  // The points end up in X order, not file order: "0.2;0.9" was the last line and comes second.
  const double expected[5][2] = {{0.1, 0.2}, {0.2, 0.9}, {0.3, 0.4}, {0.5, 0.6}, {1, 0}};
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(e.envelope.GetPoint(i).x, expected[i][0], 1e-12) << i;
    EXPECT_NEAR(e.envelope.GetPoint(i).y, expected[i][1], 1e-12) << i;
    EXPECT_EQ(e.envelope.GetPoint(i).Flags, YEnvelopePoint::DefaultFlags);
  }
}

TEST(YEnvelopeCsv, ExportThenImportRestoresEveryPointToSixDecimals) {
  TempFolder folder;
  Envelope e;
  e.envelope.AddPoint(YEnvelopePoint(0.7, 0.3333333333, 0.5));
  ExportEnvelopeCsv(e.envelope, U(folder / "round.csv"));
  Envelope back;
  ApplyEnvelopeCsv(back.envelope, ReadEnvelopeCsv(U(folder / "round.csv"), 0, 1, 0, 1), true);
  ASSERT_EQ(back.envelope.GetPointCount(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    // Half a unit of the sixth decimal is the largest rounding error: 0.3333333333 is written as
    // 0.333333, which is off by about 3.3e-7.
    EXPECT_NEAR(back.envelope.GetPoint(i).x, e.envelope.GetPoint(i).x, 5e-7);
    EXPECT_NEAR(back.envelope.GetPoint(i).y, e.envelope.GetPoint(i).y, 5e-7);
    // The file holds only x and y, so the curvature of 0.5 given to the third point comes back as
    // 0.
    EXPECT_EQ(back.envelope.GetPoint(i).c, 0);
  }
}

TEST(YEnvelopeCsv, BadFilesGiveAClearErrorAndNoPoints) {
  TempFolder folder;
  // Binary bytes, text without any number, and a file that is not there.
  ASSERT_EQ(Python("import sys; open(sys.argv[1],'wb').write(bytes(range(256))*40)", folder / "binary.csv"), 0);
  // The second line has a separator but no number on either side, so it does not count as a point.
  testutil::WriteFile(folder / "words.csv", "hello world\nsemi;colon\n");
  const std::string bad[] = {folder / "binary.csv", folder / "words.csv", folder / "missing.csv"};
  for (const std::string& path : bad) {
    try {
      ReadEnvelopeCsv(U(path), 0, 1, 0, 1);
      // Reached only when nothing was thrown. ADD_FAILURE records the path and lets the loop go on
      // to the next file.
      ADD_FAILURE() << path;
    } catch (const YException& e) {
      EXPECT_FALSE(e.message.IsEmpty()) << path;
    }
  }
  // Blank lines only: no points and no error.
  testutil::WriteFile(folder / "blank.csv", "\r\n\r\n  \n");
  EXPECT_TRUE(ReadEnvelopeCsv(U(folder / "blank.csv"), 0, 1, 0, 1).empty());
}

}  // namespace
