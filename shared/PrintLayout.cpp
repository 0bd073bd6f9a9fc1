#include "shared/PrintLayout.h"

#include "platform/print/PrinterCharacters.h"

#include <algorithm>

namespace dz {

namespace {

constexpr char16_t LineFeed = u'\n';
constexpr char16_t CarriageReturn = u'\r';
constexpr char16_t FormFeed = 12;
constexpr char16_t Tabulator = u'\t';

bool IsControl(char16_t c) {
    return c == LineFeed || c == CarriageReturn || c == FormFeed || c == Tabulator;
}

} // namespace

PrintLayout::PrintLayout(PrintDevice& device) : device_(device) {}

void PrintLayout::WriteLine(std::u16string_view line) {
    Write(line);
    Write(u"\r\n");
}

void PrintLayout::Write(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const char16_t c = text[i];
        if (IsControl(c)) {
            if (c == LineFeed)
                NewLine();
            else if (c == FormFeed)
                NewPage();
            else if (c == Tabulator)
                Tab();
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < text.size() && !IsControl(text[end]))
            ++end;
        WriteRun(text.substr(i, end - i));
        i = end;
    }
}

void PrintLayout::WriteRun(std::u16string_view run) {
    const int pageWidth = device_.PageWidth();
    while (!run.empty()) {
        PrintExtent extent = device_.Measure(run);
        std::size_t part = run.size();
        if (x_ + extent.Width > pageWidth) {
            part = FittingPart(run, pageWidth - x_);
            // A character wider than the whole line fits nowhere: it gets a line of its own,
            // cut off at the right edge, rather than new lines without end.
            if (part == 0 && x_ == 0)
                part = static_cast<std::size_t>(CharacterEnds(run).front());
            extent = device_.Measure(run.substr(0, part));
        }
        // A line whose text would reach below the printable area starts on a new page
        // instead (where a line ends after empty lines, y may be that low); a page that
        // cannot hold it even from its top prints it there, cut.
        if (part > 0 && h_ == 0 && y_ > 0 && y_ + extent.Height > device_.PageHeight())
            NewPageKeepingX();
        if (extent.Height > h_)
            h_ = extent.Height + 2;
        if (part > 0)
            device_.Draw(x_, y_, run.substr(0, part));
        run.remove_prefix(part);
        if (run.empty())
            x_ += extent.Width;
        else
            NewLine();
    }
}

std::size_t PrintLayout::FittingPart(std::u16string_view run, int room) const {
    // Widths grow with the part, so the longest part that fits is found by halving rather
    // than by measuring every shorter part in turn.
    const std::vector<int> ends = CharacterEnds(run);
    int lo = -1; // ends[lo] fits (-1: nothing)
    int hi = static_cast<int>(ends.size()) - 1; // ends[hi] does not fit
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        if (device_.Measure(run.substr(0, ends[mid])).Width <= room)
            lo = mid;
        else
            hi = mid;
    }
    return lo < 0 ? 0 : static_cast<std::size_t>(ends[lo]);
}

void PrintLayout::Tab() {
    const int tabWidth = std::max(1, 8 * device_.TextMetrics().AveCharWidth);
    x_ = x_ + tabWidth - ((x_ + tabWidth + 1) % tabWidth) + 1;
    if (x_ > device_.PageWidth())
        NewLine();
}

void PrintLayout::NewLine() {
    x_ = 0;
    y_ += h_ != 0 ? h_ : device_.TextMetrics().CharHeight;
    if (y_ > device_.PageHeight() - 2 * h_)
        NewPage();
    h_ = 0;
}

void PrintLayout::NewPage() {
    device_.NewPage();
    x_ = 0;
    y_ = 0;
}

void PrintLayout::NewPageKeepingX() {
    const int x = x_;
    NewPage();
    x_ = x;
}

} // namespace dz
