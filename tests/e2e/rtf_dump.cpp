// Prints what the RTF library reads from a document file, for the end-to-end journeys: the
// text (line ends as LF), then one line per run: "run START LENGTH" and the run's styles.
//
//   rtf_dump FILE

#include "platform/text/rtf/RtfReader.h"

#include <QFile>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: rtf_dump FILE\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    const dz::RtfDocument document = dz::ReadRtf(file.readAll());
    QString text = document.Text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    std::printf("%s\n", text.toUtf8().constData());
    for (const dz::RtfRun& run : document.Runs) {
        const dz::RtfCharFormat& format = document.FormatOf(run);
        std::printf("run %d %d%s%s%s font=%s size=%d\n", run.Start, run.Length, format.Bold ? " bold" : "",
                    format.Italic ? " italic" : "", format.Underline ? " underline" : "",
                    format.FontName.toUtf8().constData(), format.FontSize);
    }
    return 0;
}
