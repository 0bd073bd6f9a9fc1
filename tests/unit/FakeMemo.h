/*
 * Keeps the text as one UTF-16 string and the selection as a start and a length. Display lines are
 * not stored: each line query splits the text again, at CR LF first and then at WrapWidth, so a
 * changed width takes effect at once. Selection changes go through Clamp, and ReplaceSel saves the
 * whole former text for Undo. Clipboard, scrolling and focus calls do nothing.
 */
#pragma once
// A small in-memory text area for tests of routines written against TCustomMemo. Lines can
// be wrapped every WrapWidth characters to stand for word wrap's display lines. It counts
// the calls that copy the whole text, so tests can show that a routine never does. Positions
// are clamped, and case folded, as the edit control does it.

#include "platform/text/CustomMemo.h"

#include <QChar>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace dz::testing {

class FakeMemo : public TCustomMemo {
public:
    // The selection is stored unchecked here, so it must lie inside text: SelText's substr throws
    // std::out_of_range for a start past the end.
    explicit FakeMemo(std::u16string text = {}, int selStart = 0, int selLength = 0)
        : text_(std::move(text)), selStart_(selStart), selLength_(selLength) {}

    int WrapWidth = 0;         // 0: no word wrap
    // Mutable because the const Text() counts its own calls; Store() and TextRange leave it alone.
    mutable int WholeTextCopies = 0;
    // Counts attempts, including those refused because the memo is read-only.
    int ReplaceSelCalls = 0;

    std::u16string Text() const override {
        ++WholeTextCopies;
        return text_;
    }
    const std::u16string& Store() const { return text_; }
    void SetText(const std::u16string& text) override {
        text_ = text;
        // The old selection could lie outside the new text, so it goes back to the start; the
        // modified flag stays as it was.
        selStart_ = selLength_ = 0;
        canUndo_ = false;
    }
    int TextLength() const override { return static_cast<int>(text_.size()); }
    std::u16string TextRange(int start, int count) const override {
        start = std::clamp(start, 0, TextLength());
        // Limited to what remains after the clamped start: in 10 characters, start 8 and count 5
        // give 2.
        count = std::clamp(count, 0, TextLength() - start);
        return text_.substr(start, count);
    }

    int SelStart() const override { return selStart_; }
    void SetSelStart(int pos) override {
        selStart_ = Clamp(pos);
        // Moving the start drops the selection, so callers set the start before the length.
        selLength_ = 0;
    }
    int SelLength() const override { return selLength_; }
    void SetSelLength(int len) override {
        // The sum is made in long long so that a huge len can't overflow int; a negative len
        // counts as 0. The end is clamped as a position and the length derived from it.
        selLength_ = Clamp(static_cast<int>(std::min<long long>(
                         static_cast<long long>(selStart_) + std::max(0, len), TextLength()))) -
                     selStart_;
    }
    std::u16string SelText() const override { return text_.substr(selStart_, selLength_); }
    void SetSel(int start, int end) override {
        if (end < 0)
            end = TextLength();
        start = Clamp(start);
        end = Clamp(end);
        // The ends may come in either order: 7 and 3 select from 3 with length 4.
        selStart_ = std::min(start, end);
        selLength_ = std::max(start, end) - selStart_;
    }
    bool ReplaceSel(const std::u16string& text, bool canUndo) override {
        ++ReplaceSelCalls;
        if (readOnly_)
            return false;
        // Saved before the replacement even when canUndo is false; canUndo_ then keeps Undo from
        // using it.
        undoText_ = text_;
        text_.replace(selStart_, selLength_, text);
        selStart_ = Clamp(selStart_ + static_cast<int>(text.size()));
        selLength_ = 0;
        canUndo_ = canUndo;
        modified_ = true;
        return true;
    }
    void ScrollCaret() override {}

    int FindText(const std::u16string& what, int from, bool matchCase, bool down) const override {
        const int n = TextLength(), m = static_cast<int>(what.size());
        if (m == 0)
            return -1;
        // Folded keeps the number of code units, so a position found in the folded copy is valid
        // in text_ too.
        const std::u16string text = matchCase ? text_ : Folded(text_);
        const std::u16string pattern = matchCase ? what : Folded(what);
        // Turns down a match that starts or ends between the halves of a surrogate pair, judged on
        // the unfolded text.
        auto matchesAt = [&](int p) {
            auto inside = [&](int pos) {
                return pos > 0 && pos < n && InsidePair(text_[pos - 1], text_[pos]);
            };
            return !inside(p) && !inside(p + m) && text.compare(p, m, pattern) == 0;
        };
        if (down) {
            for (int p = std::max(from, 0); p + m <= n; ++p)
                if (matchesAt(p))
                    return p;
        } else {
            // Searching up, the whole match must end at or before from: with from 10 and a pattern
            // of 3, the first start tried is 7.
            for (int p = std::min(from, n) - m; p >= 0; --p)
                if (matchesAt(p))
                    return p;
        }
        return -1;
    }

    int LineCount() const override { return static_cast<int>(DisplayLines().size()); }
    int LineFromChar(int pos) const override {
        const auto lines = DisplayLines();
        for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i)
            if (lines[i].first <= pos)
                return i;
        return 0;
    }
    int LineIndex(int line) const override {
        const auto lines = DisplayLines();
        return line >= 0 && line < static_cast<int>(lines.size()) ? lines[line].first : -1;
    }
    // Takes a character position, not a line number.
    int LineLength(int pos) const override { return DisplayLines()[LineFromChar(pos)].second; }
    int LinesCount() const override {
        int count = 1;
        for (std::size_t i = 0; i + 1 < text_.size(); ++i)
            if (text_[i] == u'\r' && text_[i + 1] == u'\n')
                ++count;
        // Hard lines only, and a final break opens no further line: "a\r\nb\r\n" gives 2 here but
        // 3 in LineCount. Empty text gives 0 here and 1 there.
        const bool endsWithBreak = text_.size() >= 2 && text_.substr(text_.size() - 2) == u"\r\n";
        return text_.empty() ? 0 : count - (endsWithBreak ? 1 : 0);
    }
    std::u16string Line(int) const override { return {}; }

    bool CanUndo() const override { return canUndo_; }
    void Undo() override {
        if (canUndo_)
            std::swap(text_, undoText_);
    }
    void ClearUndo() override { canUndo_ = false; }
    void CutToClipboard() override {}
    void CopyToClipboard() override {}
    void PasteFromClipboard() override {}
    void SelectAll() override { SetSel(0, -1); }

    bool Modified() const override { return modified_; }
    void SetModified(bool modified) override { modified_ = modified; }
    bool ReadOnly() const override { return readOnly_; }
    void SetReadOnly(bool readOnly) override { readOnly_ = readOnly; }
    void SetFocus() override {}

private:
    int Clamp(int pos) const {
        return ClampToCharacter(pos, TextLength(), [this](int i) { return text_[i]; });
    }
    // Simple case folding by code points (a pair's halves folded together).
    static std::u16string Folded(const std::u16string& s) {
        std::u16string out;
        for (size_t i = 0; i < s.size(); ++i) {
            if (QChar::isHighSurrogate(s[i]) && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1])) {
                const char32_t c = QChar::toCaseFolded(QChar::surrogateToUcs4(s[i], s[i + 1]));
                out += QChar::highSurrogate(c);
                out += QChar::lowSurrogate(c);
                ++i;
            } else {
                out += QChar(s[i]).toCaseFolded().unicode();
            }
        }
        return out;
    }
    // (start, length) of every display line; an empty last line counts, as in the control.
    std::vector<std::pair<int, int>> DisplayLines() const {
        std::vector<std::pair<int, int>> lines;
        std::size_t start = 0;
        for (;;) {
            std::size_t end = text_.find(u"\r\n", start);
            const std::size_t hardEnd = end == std::u16string::npos ? text_.size() : end;
            int length = static_cast<int>(hardEnd - start);
            int at = static_cast<int>(start);
            // Cuts only while the rest is longer than the width: 10 characters at width 4 give 4,
            // 4 and 2, and 8 give 4 and 4 with no empty line after them.
            while (WrapWidth > 0 && length > WrapWidth) {
                lines.emplace_back(at, WrapWidth);
                at += WrapWidth;
                length -= WrapWidth;
            }
            lines.emplace_back(at, length);
            if (end == std::u16string::npos)
                return lines;
            // After a final CR LF, start equals the text's size; the next round finds no break and
            // adds the empty last line.
            start = end + 2;
        }
    }

    std::u16string text_, undoText_;
    int selStart_, selLength_;
    bool canUndo_ = false, modified_ = false, readOnly_ = false;
};

} // namespace dz::testing
