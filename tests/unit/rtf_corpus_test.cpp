// Files other programs wrote (LibreOffice, AbiWord, Word, TextEdit, ...; tests/data/rtf/corpus)
// read to the words LibreOffice reads from them, stored beside each file as NAME.txt; and what
// we write of each reads back to the same words. tools/rtf_peer_check also has LibreOffice read
// what we write.

#include "platform/text/rtf/RtfReader.h"
#include "platform/text/rtf/RtfWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <map>

using namespace dz;

namespace {

QString Corpus() {
    return QStringLiteral(DADODEZ_TEST_DATA "/rtf/corpus");
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot read " << path.toStdString();
    return file.readAll();
}

// Words as separated by any white space, line and paragraph separators included.
QStringList Words(const QString& text) {
    QStringList words;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool space = i == text.size() || text.at(i).isSpace() || text.at(i) == u'\uFEFF';
        if (space && start >= 0) {
            words.append(text.mid(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return words;
}

// Files whose reading differs from LibreOffice's, and why.
const std::map<QString, const char*> KnownDifferences = {
    {"hand_symbol_text", "LibreOffice evaluates a SYMBOL field as well as showing its result"},
    {"lo_lists", "LibreOffice's text shows a second level's bullet as ◦ where its \\listtext and "
                 "list table say •"},
};

} // namespace

TEST(RtfCorpus, ReadsTheWordsLibreOfficeReads) {
    const QStringList files = QDir(Corpus()).entryList({"*.rtf"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        const QString name = file.chopped(4);
        SCOPED_TRACE(name.toStdString());
        const RtfDocument doc = ReadRtf(ReadAll(Corpus() + "/" + file));
        const QStringList expected =
            Words(QString::fromUtf8(ReadAll(Corpus() + "/" + name + ".txt")));
        const QStringList ours = Words(doc.Text);
        if (KnownDifferences.count(name))
            EXPECT_NE(ours.join(' ').toStdString(), expected.join(' ').toStdString())
                << "now read as LibreOffice reads it: " << KnownDifferences.at(name);
        else
            EXPECT_EQ(ours.join(' ').toStdString(), expected.join(' ').toStdString());
        // Saving keeps every word, list labels and symbol-font text included.
        EXPECT_TRUE(ReadRtf(WriteRtf(doc)) == doc);
    }
}
