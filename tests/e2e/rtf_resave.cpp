// Opens an RTF document in the rich text area and saves it, as padsingle does with Open and
// Save, for tools/rtf_peer_check. Prints the text the area shows (line ends as LF).
//
//   rtf_resave IN OUT

#include "platform/text/rich/RichRtf.h"
#include "platform/text/rich/TRichEdit.h"
#include "platform/text/rtf/RtfReader.h"
#include "platform/text/rtf/RtfWriter.h"

#include <QApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: rtf_resave IN OUT\n");
        return 2;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    dz::TRichEdit area;
    dz::LoadRtfDocument(area, dz::ReadRtf(in.readAll()));
    const dz::RtfDocument saved = dz::SaveRtfDocument(area);
    QFile out(QString::fromLocal8Bit(argv[2]));
    const QByteArray bytes = dz::WriteRtf(saved);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    QString text = saved.Text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    std::printf("%s\n", text.toUtf8().constData());
    return 0;
}
