// Faults and hostile input against the running frame, as one table: a full disk on both ways
// a save can go (a real small tmpfs where one can be mounted), a pipe whose reader goes away
// or stops reading, and a presets file that is a device, a pipe, a folder, huge, or holds an
// unparsable number. Each gives its message in the error box, leaves the program working and
// the stored bytes as they were.

#include "tests/support/WriteFault.h"
#include "tests/support/ScriptedDialogs.h"
#include "PadmultiFixture.h"

#include "platform/app/Dialogs.h"
#include "platform/files/FileIO.h"
#include "platform/files/FileIOPaths.h"
#include "platform/text/edit/TMemo.h"
#include "shared/MenuItem.h"

#include <QDir>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

enum class Fault { DiskFull, DiskFullInPlace, PipeReaderCloses, PipeReaderStops, Presets };

// A small tmpfs mounted for one case, or nothing where mounting is not allowed.
class SmallDisk {
public:
    explicit SmallDisk(const QString& folder) : path_(dz::NativePath(folder)) {
        ::mkdir(path_.c_str(), 0755);
        mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=512k") == 0;
    }
    ~SmallDisk() {
        if (mounted_)
            ::umount2(path_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }

private:
    std::string path_;
    bool mounted_ = false;
};

// What stands under a name: a special file by its kind and inode (it must not be replaced),
// a regular file by its size (its bytes are compared as well).
std::string StatIdentity(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return "missing";
    if (S_ISREG(st.st_mode))
        return "file of " + std::to_string(st.st_size);
    return std::to_string(st.st_mode) + ":" + std::to_string(st.st_ino);
}

// The first bytes of a file, read without following it further (never all of /dev/zero).
QByteArray Head(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return QByteArray();
    QByteArray bytes(64, '\0');
    const int fd = ::open(path.c_str(), O_RDONLY);
    const ssize_t n = fd >= 0 ? ::read(fd, bytes.data(), bytes.size()) : -1;
    if (fd >= 0)
        ::close(fd);
    bytes.resize(n > 0 ? int(n) : 0);
    return bytes;
}

} // namespace

class FaultTableTest : public QObject {
    Q_OBJECT
private slots:
    void EachFaultIsReportedAndLosesNothing_data() {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QByteArray>("presets"); // for Presets: what stands under the name
        QTest::addColumn<QString>("message");
        QTest::newRow("full disk") << int(Fault::DiskFull) << QByteArray() << "Stream write error.";
        QTest::newRow("full disk, in place") << int(Fault::DiskFullInPlace) << QByteArray() << "Stream write error.";
        QTest::newRow("pipe reader closes early") << int(Fault::PipeReaderCloses) << QByteArray() << "Stream write error.";
        QTest::newRow("pipe reader never reads") << int(Fault::PipeReaderStops) << QByteArray() << "Stream write error.";
        QTest::newRow("presets: link to /dev/zero") << int(Fault::Presets) << QByteArray("link:/dev/zero") << "File access denied.";
        QTest::newRow("presets: pipe") << int(Fault::Presets) << QByteArray("fifo") << "File access denied.";
        QTest::newRow("presets: folder") << int(Fault::Presets) << QByteArray("folder") << "File access denied.";
        QTest::newRow("presets: 100 MB") << int(Fault::Presets) << QByteArray("huge") << "File access denied.";
        QTest::newRow("presets: line 2 unparsable") << int(Fault::Presets)
                                                    << QByteArray("7\r\nabc\r\n9\r\nArial\r\nrussian\r\n")
                                                    << "Invalid numeric input.";
        QTest::newRow("presets: line 3 out of range") << int(Fault::Presets)
                                                      << QByteArray("7\r\n5\r\n2147483648\r\nArial\r\nrussian\r\n")
                                                      << "Invalid numeric input.";
    }

    void EachFaultIsReportedAndLosesNothing() {
        QFETCH(int, fault);
        QFETCH(QByteArray, presets);
        QFETCH(QString, message);
        PresetsSandbox sandbox;
        dz::ScriptedDialogs dialogs;

        if (Fault(fault) == Fault::Presets) {
            const std::string name = dz::NativePath(sandbox.FilePath(QStringLiteral("settings")));
            if (presets.startsWith("link:"))
                QCOMPARE(::symlink(presets.mid(5).constData(), name.c_str()), 0);
            else if (presets == "fifo")
                QCOMPARE(::mkfifo(name.c_str(), 0600), 0);
            else if (presets == "folder")
                QCOMPARE(::mkdir(name.c_str(), 0700), 0);
            else if (presets == "huge") {
                sandbox.Write(QStringLiteral("settings"), "junk\r\n");
                QCOMPARE(::truncate(name.c_str(), off_t(100) << 20), 0);
            } else
                sandbox.Write(QStringLiteral("settings"), presets);
            const std::string before = StatIdentity(name);
            const QByteArray bytesBefore = Head(name);
            qputenv("DADODEZ_PRESETS", name.c_str());
            auto frame = StartFrame();
            QCOMPARE(dialogs.Errors(), QStringList{message});
            // Still working: a document can be created and the frame closes.
            frame->Create1->Click();
            QCOMPARE(frame->Documents().size(), 2);
            QVERIFY(frame->close());
            QCOMPARE(StatIdentity(name), before);
            QCOMPARE(Head(name), bytesBefore);
            return;
        }

        // Saves: the document's file, its old bytes, and the text that will not fit or flow.
        const QByteArray old(200 * 1024, 'o');
        QString path;
        std::unique_ptr<SmallDisk> disk;
        std::unique_ptr<dz::ScopedWriteFault> inPlace;
        int reader = -1;
        std::thread readerThread;
        if (Fault(fault) == Fault::DiskFull || Fault(fault) == Fault::DiskFullInPlace) {
            disk = std::make_unique<SmallDisk>(sandbox.FilePath(QStringLiteral("small")));
            if (!disk->Mounted())
                QSKIP("cannot mount a tmpfs here");
            path = sandbox.Write(QStringLiteral("small/doc.txt"), old);
        } else {
            path = sandbox.FilePath(QStringLiteral("pipe"));
            QCOMPARE(::mkfifo(dz::NativePath(path).c_str(), 0600), 0);
            reader = ::open(dz::NativePath(path).c_str(), O_RDONLY | O_NONBLOCK);
            QVERIFY(reader >= 0);
            if (Fault(fault) == Fault::PipeReaderCloses) {
                readerThread = std::thread([reader] {
                    // Reads a little once the writer has come, then goes away.
                    char buffer[4096];
                    while (::read(reader, buffer, sizeof buffer) <= 0)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    ::close(reader);
                });
            }
        }
        qputenv("XDG_CACHE_HOME", QFile::encodeName(sandbox.FilePath(QStringLiteral("cache"))));
        auto frame = StartFrame();
        if (Fault(fault) == Fault::DiskFullInPlace) // permission bits do not stop root
            inPlace = std::make_unique<dz::ScopedWriteFault>(dz::ScopedWriteFault::Create, EACCES);
        TForm4* document = frame->ActiveDocument();
        document->FileName = path;
        document->Memo1->SetText(std::u16string(600 * 1024, u'n') /* more than the small disk holds */);
        document->Memo1->SetModified(true);
        frame->Save1->Click();
        if (readerThread.joinable())
            readerThread.join();
        else if (reader >= 0)
            ::close(reader);
        qunsetenv("XDG_CACHE_HOME");
        QCOMPARE(dialogs.Errors(), QStringList{message});
        QVERIFY(document->Memo1->Modified());
        if (disk) {
            QCOMPARE(PresetsSandbox::Read(path), old);
            QCOMPARE(QDir(sandbox.FilePath(QStringLiteral("small"))).entryList(QDir::Files | QDir::Hidden),
                     QStringList{QStringLiteral("doc.txt")});
        }
        QVERIFY(!QDir(sandbox.FilePath(QStringLiteral("cache/dadodez"))).exists() ||
                QDir(sandbox.FilePath(QStringLiteral("cache/dadodez"))).isEmpty());
        // Still working: the document can be saved elsewhere.
        inPlace.reset();
        dialogs.SaveAnswers = {sandbox.FilePath(QStringLiteral("elsewhere.txt"))};
        frame->Saveas1->Click();
        QCOMPARE(dialogs.Errors().size(), 1);
        QVERIFY(!document->Memo1->Modified());
    }
};

DADODEZ_GUI_TEST_MAIN(FaultTableTest)

#include "tst_fault_table.moc"
