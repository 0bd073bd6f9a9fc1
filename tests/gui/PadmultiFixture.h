#pragma once
// Shared set-up of the padmulti GUI tests: every case gets its own presets file in a
// temporary folder, fresh presets, and a frame started as the program starts it.

#include "padmulti/Unit1.h"
#include "padmulti/Unit4.h"
#include "platform/app/Application.h"
#include "presets/Presets.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

class PresetsSandbox {
public:
    PresetsSandbox() : Path(dir_.filePath(QStringLiteral("presets.dat"))) {
        qputenv("DADODEZ_PRESETS", QFile::encodeName(Path));
        dz::Presets = dz::TPresets(); // every case starts as the program does
    }
    ~PresetsSandbox() { qunsetenv("DADODEZ_PRESETS"); }

    QString Folder() const { return dir_.path(); }
    QString FilePath(const QString& name) const { return dir_.filePath(name); }

    // Writes a file in the sandbox and returns its full path.
    QString Write(const QString& name, const QByteArray& bytes) const {
        const QString path = FilePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the fixture %s", qPrintable(path));
        return path;
    }
    void WritePresets(const QByteArray& bytes) const { Write(QStringLiteral("presets.dat"), bytes); }
    QByteArray PresetsBytes() const { return Read(Path); }

    static QByteArray Read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

private:
    QTemporaryDir dir_;

public:
    const QString Path;
};

// The default presets file, byte for byte.
inline const QByteArray DefaultPresetsBytes("0\r\n16777215\r\n12\r\nTimes New Roman\r\nenglish\r\n");

// Shows a frame with the given arguments and waits until its first activation is over.
inline std::unique_ptr<TForm1> StartFrame(const QStringList& arguments = {}) {
    auto frame = std::make_unique<TForm1>();
    frame->SetCommandLine(arguments);
    frame->show();
    if (!QTest::qWaitFor([&] { return frame->StartupDone; }, 5000))
        qWarning("the frame did not finish its first activation");
    return frame;
}

// What QtTest's own main does, with the application object the programs use.
#define DADODEZ_GUI_TEST_MAIN(TestClass)                                                  \
    int main(int argc, char** argv) {                                                       \
        dz::TApplication app(argc, argv);                                                   \
        app.SetTitle(QStringLiteral("Tevrin Dadodez"));                                     \
        TestClass test;                                                                     \
        return QTest::qExec(&test, argc, argv);                                             \
    }
