/*
 * Checks how lines of text are placed on printer pages and which lines a text area hands over for
 * printing. Each layout case sets the page and character sizes on a recording device before the
 * layout is built, feeds it the lines in order, and compares the device's log with one expected
 * string, so positions, page breaks and drawing order are checked together. The line-taking tests
 * use a fake memo in place of the text area. One test joins the two and passes a line cut by
 * PrintedLines on to the layout.
 */
#include "shared/PrintLayout.h"
#include "shared/PrintedLines.h"

#include "FakeMemo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace dz;
using dz::testing::FakeMemo;

namespace {

// A device of fixed metrics that records what it is asked to do: "x,y:text" for each run
// drawn and "P" for each new page. Every UTF-16 unit is CharWidth wide, and every run
// (an empty one too) measures MeasuredHeight high, as the printer's text extents do.
class RecordingDevice : public PrintDevice {
public:
    int Width = 1000, Height = 1000;
    int CharWidth = 10;
    int MeasuredHeight = 12;              // c: a line with text advances by c + 2 = 14
    static constexpr int CharHeight = 10;     // the font's character height: an empty line
    static constexpr int AveCharWidth = 5;    // T = 8 * 5 = 40
    std::string Log;

    int PageWidth() const override { return Width; }
    int PageHeight() const override { return Height; }
    PrintTextMetrics TextMetrics() const override { return {AveCharWidth, CharHeight}; }
    // Width counts UTF-16 units, so a surrogate pair, or a letter with its combining mark,
    // measures 20 at the default width. That is how the cases about not splitting them reach the
    // page edge.
    PrintExtent Measure(std::u16string_view run) const override {
        return {CharWidth * static_cast<int>(run.size()), MeasuredHeight};
    }
    void Draw(int x, int y, std::u16string_view run) override {
        Add(std::to_string(x) + "," + std::to_string(y) + ":" + Utf8(run));
    }
    void NewPage() override { Add("P"); }

private:
    // One space between events and none in front, so a log can be compared with a literal as it
    // stands.
    void Add(const std::string& event) { Log += (Log.empty() ? "" : " ") + event; }
    static std::string Utf8(std::u16string_view text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            char32_t c = text[i];
            // A pair becomes one code point: D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600, in
            // hex. A high surrogate at the end of the run has no partner to read and goes on alone
            // to the three-byte form.
            if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size())
                c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else if (c < 0x800) {
                out += static_cast<char>(0xC0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                out += static_cast<char>(0xE0 | (c >> 12));
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                out += static_cast<char>(0xF0 | (c >> 18));
                out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        return out;
    }
};

} // namespace

TEST(PrintLayout, LaysOutLinesByTheTextDeviceRules) {
    struct Case {
        const char* What;
        std::vector<std::u16string> Lines;
        std::string Expected;
        // These are positional, so a case that changes only CharWidth has to write out Width and
        // Height before it.
        int Width = 1000, Height = 1000, CharWidth = 10, MeasuredHeight = 12;
    };
    // With h = 12 + 2 = 14 and H = 50, a line with text turns the page once y > 50 - 28 = 22: y is
    // 14 after "a" and 28 after "b". Empty lines add 10 and wait for y > H, so 14, 24, 34, 44, 54
    // turns it at the fourth. With H = 100 and h = 12, "6" leaves y at 72, two empty lines make it
    // 92, and "7" would end below 100, so it opens the next page.
    const Case cases[] = {
        {"a line with text advances by c + 2, an empty one by the character height",
         {u"a", u"", u"b"}, "0,0:a 0,24:b"},
        {"a carriage return is dropped", {u"a\rb"}, "0,0:a 10,0:b"},
        {"a line wider than the page goes on at the left edge, split between characters",
         {u"abcdef", u"g"}, "0,0:abc 0,14:def 0,28:g", 35},
        {"a run that no longer fits after others starts the next line",
         {u"ab\tcdef"}, "0,0:ab 0,14:cdef", 45},
        {"a leading tab moves to T", {u"\tx"}, "40,0:x"},
        {"two tabs move to 2T", {u"\t\tx"}, "80,0:x"},
        {"a tab moves to the next multiple of T", {u"ab\tx"}, "0,0:ab 40,0:x", 1000, 1000, 13},
        {"from one unit below a multiple of T a tab skips to the one after",
         {u"abc\tx"}, "0,0:abc 80,0:x", 1000, 1000, 13},
        {"a tab beyond the page width starts a new line", {u"abc\tx"}, "0,0:abc 0,14:x", 35},
        {"a form feed mid-line prints the rest at the top of a new page",
         {u"ab\fcd", u"e"}, "0,0:ab P 0,0:cd 0,14:e"},
        {"a form feed keeps the line height, so the next line end advances by it",
         {u"ab\f", u"x"}, "0,0:ab P 0,14:x"},
        {"the page-end test is y > H - 2h: the last line end begins an empty page",
         {u"a", u"b"}, "0,0:a 0,14:b P", 1000, 50},
        {"after empty lines a new page starts only once y > H",
         {u"a", u"", u"", u"", u"", u"x"}, "0,0:a P 0,0:x", 1000, 50},
        {"a line that would reach below the page after empty lines starts a new page",
         {u"1", u"2", u"3", u"4", u"5", u"6", u"", u"", u"7", u"8"},
         "0,0:1 0,12:2 0,24:3 0,36:4 0,48:5 0,60:6 P 0,0:7 0,12:8", 1000, 100, 10, 10},
        {"so does a line moved on by a tab, keeping its place on the line",
         {u"a", u"", u"", u"", u"\tx"}, "0,0:a P 40,0:x", 1000, 50},
        {"a page of only empty lines ends where it always did; a line that fits after empty "
         "lines stays on its page",
         {u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"x", u"", u"", u"", u"", u"", u"", u"", u"y", u"z"},
         "P 0,0:x 0,82:y P 0,0:z", 1000, 100, 10, 10},
        {"a character wider than the page gets a line of its own, cut off, and the layout "
         "goes on",
         {u"ab", u"c"}, "0,0:a 0,14:b 0,28:c", 5},
        {"a surrogate pair is never split", {u"ab\U0001F600"}, "0,0:ab 0,14:\U0001F600", 35},
        {"a letter with its combining mark is never split",
         {u"abe\u0301"}, "0,0:ab 0,14:e\u0301", 35},
        {"nothing to print draws nothing", {}, ""},
    };
    for (const Case& c : cases) {
        RecordingDevice device;
        device.Width = c.Width;
        device.Height = c.Height;
        device.CharWidth = c.CharWidth;
        device.MeasuredHeight = c.MeasuredHeight;
        // The position carries over from line to line, so each case needs a layout and a device of
        // its own.
        PrintLayout layout(device);
        for (const std::u16string& line : c.Lines)
            layout.WriteLine(line);
        EXPECT_EQ(device.Log, c.Expected) << c.What;
    }
}

TEST(PrintLayout, LongLineIsCutAt4096AndPrintedOverAsManyLinesAsItNeeds) {
    // The 904 characters past the cut are dropped and do not become a line of their own: the
    // second line is "y".
    FakeMemo memo(std::u16string(5000, u'x') + u"\r\ny");
    const std::vector<std::u16string> lines = PrintedLines(memo);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 4096u);

    RecordingDevice device;
    device.Width = 1000; // 100 characters a line: 4096 make 41 printed lines
    // Tall enough that no page break sets Y back to the top before it is read.
    device.Height = 100000;
    PrintLayout layout(device);
    layout.WriteLine(lines[0]);
    // 4096 = 40 * 100 + 96, so 40 full lines and one of 96 characters, each 14 high: 574.
    EXPECT_EQ(layout.Y(), 41 * 14);
}

TEST(PrintedLines, TakesTheLinesAsTheTextAreaCountsThem) {
    struct Case {
        const char* What;
        std::u16string Text;
        int WrapWidth;
        std::vector<std::u16string> Expected;
    };
    const Case cases[] = {
        {"an empty document has no line", u"", 0, {}},
        {"a last line end gives no blank line", u"a\r\n\r\nb\r\n", 0, {u"a", u"", u"b"}},
        {"lines keep their tabs and form feeds", u"\ta\f", 0, {u"\ta\f"}},
        {"word wrap prints the display lines", u"abcdefg\r\nhi", 3, {u"abc", u"def", u"g", u"hi"}},
    };
    for (const Case& c : cases) {
        FakeMemo memo(c.Text);
        // Has to be set before the lines are taken. 0 leaves them unwrapped; 3 breaks "abcdefg"
        // into pieces of 3, 3 and 1.
        memo.WrapWidth = c.WrapWidth;
        EXPECT_EQ(PrintedLines(memo), c.Expected) << c.What;
    }
}
