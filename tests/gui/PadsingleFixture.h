#pragma once
// Shared set-up of the padsingle GUI tests: every case gets its own folder with its own
// presets file, fresh presets, scripted dialogs, and a window created as the program creates
// it.

#include "tests/support/ScriptedDialogs.h"
#include "padsingle/Unit1.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/text/rich/TRichEdit.h"
#include "platform/text/rtf/RtfReader.h"
#include "presets/Presets.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

class PadsingleSandbox {
public:
    PadsingleSandbox() : Presets(dir_.filePath(QStringLiteral("presets.dat"))) {
        qputenv("DADODEZ_PRESETS", QFile::encodeName(Presets));
        dz::Presets = dz::TPresets();
    }
    ~PadsingleSandbox() { qunsetenv("DADODEZ_PRESETS"); }

    QString FilePath(const QString& name) const { return dir_.filePath(name); }
    QString Write(const QString& name, const QByteArray& bytes) const {
        const QString path = FilePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the fixture %s", qPrintable(path));
        return path;
    }
    static QByteArray Read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // The text of a document file as the RTF library reads it.
    static QString DocumentText(const QString& path) { return dz::ReadRtf(Read(path)).Text; }

    // A window as the program creates and shows it.
    std::unique_ptr<padsingle::TForm1> Start(const QStringList& arguments = {}) {
        auto form = std::make_unique<padsingle::TForm1>(arguments);
        form->show();
        QCoreApplication::processEvents();
        return form;
    }

    dz::ScriptedDialogs Dialogs;

private:
    QTemporaryDir dir_;

public:
    const QString Presets;
};

inline QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }

// What QtTest's own main does, with the application object the programs use (no title, as
// padsingle has none).
#define DADODEZ_PADSINGLE_TEST_MAIN(TestClass)                                              \
    int main(int argc, char** argv) {                                                       \
        dz::TApplication app(argc, argv);                                                   \
        TestClass test;                                                                     \
        return QTest::qExec(&test, argc, argv);                                             \
    }
