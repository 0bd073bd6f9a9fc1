/*
 * Builds one line from the caret's place, the clock and the memory load. UpdateStatusLine drives
 * each pass: StatusCaretPlace queries the memo, the two sources give time and load, and StatusText
 * joins them with the labels. The default sources keep their last figures in static variables
 * shared by all their callers, which keeps frequent calls cheap.
 */
#include "shared/StatusLine.h"

#include "platform/text/CustomMemo.h"
#include "platform/app/Locale.h"
#include "platform/app/MemoryStatus.h"
#include "presets/Presets.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QTime>

namespace dz {

TCaretPlace StatusCaretPlace(const TCustomMemo* memo) {
    TCaretPlace place;
    if (!memo)
        return place;
    const int start = memo->SelStart();
    const int line = memo->LineFromChar(start);
    place.Line = line + 1;
    place.Column = start - memo->LineIndex(line) + 1;
    const int count = memo->LineCount();
    const int lastLineStart = memo->LineIndex(count - 1);
    // Three lines with the last one empty count as 2, a single empty line as 0. A negative start
    // has no line to measure and leaves the count alone.
    place.Lines = lastLineStart >= 0 && memo->LineLength(lastLineStart) == 0 ? count - 1 : count;
    return place;
}

QString StatusText(const std::string& language, const QString& time, int memoryLoad, const TCaretPlace& place) {
    struct Labels {
        const char16_t *time, *load, *lines, *line, *column;
    };
    static constexpr Labels English{u"Time:", u" Memory load: ", u" Total strings: ", u"; String: ", u"; Column: "};
    static constexpr Labels Russian{u"Время:", u" Загрузка памяти: ", u" Всего строк: ", u"; Строка: ",
                                    u"; Столбец: "};
    const Labels* labels = language == "english" ? &English : language == "russian" ? &Russian : nullptr;
    if (!labels)
        return {};
    QString text;
    text.reserve(96);
    text += QStringView(labels->time);
    text += time;
    text += QStringView(labels->load);
    text += QString::number(memoryLoad);
    text += QStringView(u" %");
    text += QStringView(labels->lines);
    text += QString::number(place.Lines);
    text += QStringView(labels->line);
    text += QString::number(place.Line);
    text += QStringView(labels->column);
    text += QString::number(place.Column);
    text += QStringView(u"     df");
    return text;
}

const TStatusSources& SystemStatusSources() {
    static const TStatusSources sources{
        [] {
            // The clock shows seconds; the local time asks the system's time zone each time,
            // so it is read and formatted again only once a new second has begun.
            static qint64 second = -1;
            static QString text;
            const qint64 now = QDateTime::currentMSecsSinceEpoch() / 1000;
            // Unequal rather than greater, so a clock set back also refreshes the text.
            if (now != second) {
                text = FormatLongTime(QTime::currentTime());
                second = now;
            }
            return text;
        },
        [] {
            // Asking the system costs a file read; the timer asks ten times a second, the
            // figure is read again once a second at most.
            static QElapsedTimer age;
            static int load = 0;
            // The timer is invalid until its first start, which forces a reading before the
            // initial 0 could be shown.
            if (!age.isValid() || age.elapsed() >= 1000) {
                load = GlobalMemoryStatus().MemoryLoad;
                age.start();
            }
            return load;
        },
    };
    return sources;
}

bool UpdateStatusLine(const TCustomMemo* memo, QLabel& panel, const TStatusSources& sources) {
    const TCaretPlace place = StatusCaretPlace(memo);
    const QString text = StatusText(Presets.Language, sources.Time(), sources.MemoryLoad(), place);
    // A null text equals an empty one in a comparison, so it needs its own test: without it an
    // unlabelled language would clear the panel.
    if (text.isNull() || text == panel.text())
        return false;
    panel.setText(text);
    return true;
}

} // namespace dz
