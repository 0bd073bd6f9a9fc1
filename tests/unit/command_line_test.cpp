/*
 * Checks how command-line arguments become an action with a file list, and what the version and
 * usage texts say. The parsing rows share one parameterized test, so a new situation needs only a
 * new row. The version test compares the printed text with the language table for both editions.
 */
#include "shared/CommandLine.h"
#include "texts/LanguageTables.h"

#include <gtest/gtest.h>
#include <string>

using namespace dz;

namespace {

struct Case {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* Name;
    QStringList Arguments;
    TCommandLine::TAction Action;
    // Checked on Error too: {"a.txt", "-notes.txt"} keeps "a.txt", read before the bad option,
    // while Help and Version rows expect an empty list.
    QStringList Files;
};

class ParseCommandLineTest : public testing::TestWithParam<Case> {};

TEST_P(ParseCommandLineTest, ActionAndFiles) {
    const Case& c = GetParam();
    const TCommandLine line = ParseCommandLine(c.Arguments);
    EXPECT_EQ(line.Action, c.Action);
    EXPECT_EQ(line.Files, c.Files);
    // A problem text is required on Error and forbidden otherwise.
    EXPECT_EQ(line.Problem.isEmpty(), c.Action != TCommandLine::Error) << line.Problem.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCommandLineTest,
    testing::Values(
        Case{"nothing", {}, TCommandLine::Run, {}},
        Case{"files_in_order", {"b.txt", "a b.txt", "/x/c"}, TCommandLine::Run, {"b.txt", "a b.txt", "/x/c"}},
        Case{"dashed_name_after_double_dash", {"a.txt", "--", "-notes.txt", "--help", "--"},
             TCommandLine::Run, {"a.txt", "-notes.txt", "--help", "--"}},
        Case{"lone_dash_is_a_file", {"-"}, TCommandLine::Run, {"-"}},
        Case{"help", {"a.txt", "--help"}, TCommandLine::Help, {}},
        Case{"short_help", {"-h"}, TCommandLine::Help, {}},
        Case{"help_after_an_unknown_option", {"-x", "--help"}, TCommandLine::Help, {}},
        Case{"version", {"--version", "a.txt"}, TCommandLine::Version, {}},
        Case{"short_version", {"-v"}, TCommandLine::Version, {}},
        Case{"unknown_option", {"a.txt", "-notes.txt"}, TCommandLine::Error, {"a.txt"}},
        Case{"unknown_long_option", {"--frobnicate"}, TCommandLine::Error, {}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.Name); });

TEST(CommandLineTest, TheVersionIsTheOneTheAboutBoxShows) {
    for (TEdition edition : {TEdition::Padmulti, TEdition::Padsingle}) {
        const QString version = QString::fromLatin1(EditionVersion(edition));
        EXPECT_EQ(VersionText(edition), ProgramName(edition) + " " + version + "\n");
        // Without this flag a table lacking the row would pass, as the comparison would never run.
        bool found = false;
        for (const TTextRow& row : LanguageTable(edition))
            if (std::string(row.Target) == "Form3.StaticText4") {
                EXPECT_EQ(QString::fromUtf8(row.English), "Version " + version);
                found = true;
            }
        EXPECT_TRUE(found);
    }
    // The loop only compares texts with each other; these pin the numbers themselves.
    EXPECT_EQ(QString::fromLatin1(EditionVersion(TEdition::Padmulti)), "1.1");
    EXPECT_EQ(QString::fromLatin1(EditionVersion(TEdition::Padsingle)), "1.0");
}

TEST(CommandLineTest, UsageNamesTheProgramAndItsOptions) {
    EXPECT_TRUE(UsageText(TEdition::Padmulti).startsWith("Usage: padmulti [OPTION]... [--] [FILE]...\n"));
    EXPECT_TRUE(UsageText(TEdition::Padsingle).startsWith("Usage: padsingle [OPTION]... [--] [FILE]\n"));
    // The two spaces matter: a bare "--" would already be found inside "--help".
    for (const char* option : {"--help", "--version", "--  "})
        EXPECT_TRUE(UsageText(TEdition::Padmulti).contains(QLatin1String(option))) << option;
}

} // namespace
