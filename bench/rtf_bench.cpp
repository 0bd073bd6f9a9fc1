// Reading and writing a 10 MB formatted RTF document, and the memory reading takes.

#include "platform/text/rtf/RtfReader.h"
#include "platform/text/rtf/RtfWriter.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <random>

using namespace dz;

namespace {

// About 10 MB of RTF: paragraphs of English and Russian words in a few faces, with bold,
// italic, underlined, coloured and highlighted stretches, tabs and some CJK; no pictures.
const QByteArray& Document10MB() {
    static const QByteArray rtf = [] {
        static const char* const English[] = {"the",  "quick", "brown",  "fox",    "jumps", "over",
                                              "lazy", "dog",   "editor", "format", "string"};
        static const char16_t* const Russian[] = {u"съешь",  u"же",          u"ещё",   u"этих",
                                                  u"мягких", u"французских", u"булок", u"да",
                                                  u"выпей",  u"чаю"};
        static const char16_t* const Other[] = {u"漢字", u"かな", u"€", u"—", u"«»"};
        std::mt19937 rng(12);
        RtfCharFormat base;
        base.FontName = QStringLiteral("Times New Roman");
        base.FontCharset = 204;
        base.FontPitch = 2;
        base.FontSize = 24;
        RtfDocument doc;
        auto addParagraphs = [&](int count) {
            for (int p = 0; p < count; ++p) {
                for (int w = 0; w < 14; ++w) {
                    RtfCharFormat f = base;
                    const unsigned r = rng() % 40;
                    if (r == 0)
                        f.Bold = true;
                    else if (r == 1)
                        f.Italic = true;
                    else if (r == 2)
                        f.Color = QColor(200, 30, 30);
                    else if (r == 3)
                        f.FontName = QStringLiteral("Arial"), f.FontSize = 20;
                    else if (r == 4)
                        f.Underline = true, f.BackColor = QColor(255, 255, 0);
                    const unsigned k = rng() % 10;
                    QString word = k < 5   ? QString::fromLatin1(English[rng() % 11])
                                   : k < 9 ? QString::fromUtf16(Russian[rng() % 10])
                                           : QString::fromUtf16(Other[rng() % 5]);
                    doc.Append(word + (w == 6 ? u'\t' : u' '), f);
                }
                doc.Append(QStringLiteral("\r\n"), base);
            }
        };
        // A first thousand paragraphs tell how many make 10 MB.
        addParagraphs(1000);
        const double perParagraph = double(WriteRtf(doc).size()) / 1000;
        addParagraphs(int(10.1e6 / perParagraph) - 1000);
        return WriteRtf(doc);
    }();
    return rtf;
}

} // namespace

// Heap accounting: every allocation of the process goes through these, so the benchmark can
// tell the peak of live heap bytes while reading, beside the time.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
std::atomic<long long> LiveBytes{0};
std::atomic<long long> PeakBytes{0};

void Count(void* p, long long sign) {
    if (!p)
        return;
    const long long now = LiveBytes += sign * (long long)malloc_usable_size(p);
    long long peak = PeakBytes.load(std::memory_order_relaxed);
    while (now > peak && !PeakBytes.compare_exchange_weak(peak, now))
        ;
}
} // namespace

extern "C" {
void* malloc(size_t n) {
    void* p = __libc_malloc(n);
    Count(p, 1);
    return p;
}
void* calloc(size_t n, size_t size) {
    void* p = __libc_calloc(n, size);
    Count(p, 1);
    return p;
}
void* realloc(void* old, size_t n) {
    const long long before = old ? (long long)malloc_usable_size(old) : 0;
    void* p = __libc_realloc(old, n);
    if (p || n == 0) {
        LiveBytes -= before;
        Count(p, 1);
    }
    return p;
}
void free(void* p) {
    Count(p, -1);
    __libc_free(p);
}
void* memalign(size_t alignment, size_t n) {
    void* p = __libc_memalign(alignment, n);
    Count(p, 1);
    return p;
}
void* aligned_alloc(size_t alignment, size_t n) {
    return memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    void* p = memalign(alignment, n);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}
}

namespace {

void RtfRead10MB(benchmark::State& state) {
    const QByteArray& rtf = Document10MB();
    qsizetype chars = 0;
    long long peak = 0;
    long long kept = 0;
    for (auto _ : state) {
        const long long before = LiveBytes.load();
        PeakBytes = before;
        RtfDocument doc = ReadRtf(rtf);
        state.PauseTiming();
        peak = PeakBytes.load() - before;
        kept = LiveBytes.load() - before;
        chars = doc.Text.size();
        benchmark::DoNotOptimize(doc);
        state.ResumeTiming();
    }
    state.counters["rtf_MB"] = double(rtf.size()) / 1e6;
    state.counters["text_chars_M"] = double(chars) / 1e6;
    // Heap at the peak of reading and what the document keeps, against the text it gives
    // (2 bytes a character).
    const double textBytes = 2.0 * double(chars);
    state.counters["peak_MB"] = double(peak) / 1e6;
    state.counters["peak_per_text"] = double(peak) / textBytes;
    state.counters["kept_per_text"] = double(kept) / textBytes;
}
BENCHMARK(RtfRead10MB)->Unit(benchmark::kMillisecond)->Iterations(5);

void RtfWrite10MB(benchmark::State& state) {
    const RtfDocument doc = ReadRtf(Document10MB());
    QByteArray out;
    for (auto _ : state) {
        out = WriteRtf(doc);
        benchmark::DoNotOptimize(out);
    }
    state.counters["rtf_MB"] = double(out.size()) / 1e6;
    state.counters["runs_k"] = double(doc.Runs.size()) / 1e3;
}
BENCHMARK(RtfWrite10MB)->Unit(benchmark::kMillisecond)->Iterations(5);

// About 10 MB as Word and older word processors write Western text: \'hh in a face of the
// Western character set under \ansicpg1251, words in runs that restate their fonts, list
// labels and a symbol-font character now and then.
const QByteArray& Western10MB() {
    static const QByteArray rtf = [] {
        static const char* const Words[] = {"caf\\'e9",   "cr\\'e8me", "br\\'fbl\\'e9e", "na\\'efve",
                                            "fa\\'e7ade", "Stra\\'dfe", "\\'fcber",        "the",
                                            "quick",      "brown",     "fox"};
        std::mt19937 rng(13);
        QByteArray out = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New "
                         "Roman;}{\\f1\\froman\\fcharset2 Symbol;}{\\f2\\fswiss\\fcharset0 Arial;}}\r\n";
        out.reserve(10'200'000);
        while (out.size() < 10'000'000) {
            out += "{\\listtext\\pard\\plain\\f1\\fs22 \\'b7\\tab}\\pard\\plain\\f0\\fs22 ";
            for (int w = 0; w < 14; ++w) {
                if (rng() % 8 == 0)
                    out += "{\\rtlch\\fcs1\\af0\\ltrch\\fcs0\\b\\f2 ";
                else
                    out += "{";
                out += Words[rng() % 11];
                out += rng() % 30 == 0 ? " {\\f1\\'b3}} " : "} ";
            }
            out += "\\par\r\n";
        }
        out += "}";
        return out;
    }();
    return rtf;
}

void RtfReadWestern10MB(benchmark::State& state) {
    const QByteArray& rtf = Western10MB();
    qsizetype chars = 0;
    for (auto _ : state) {
        RtfDocument doc = ReadRtf(rtf);
        chars = doc.Text.size();
        benchmark::DoNotOptimize(doc);
    }
    state.counters["rtf_MB"] = double(rtf.size()) / 1e6;
    state.counters["text_chars_M"] = double(chars) / 1e6;
}
BENCHMARK(RtfReadWestern10MB)->Unit(benchmark::kMillisecond)->Iterations(5);

// A page of formatted text for the peer check: every kind of character the writer treats
// differently, in faces of several character sets, sizes, styles and colours.
QByteArray Sample() {
    static const QString Faces[] = {"Times New Roman", "Arial", "Courier New", "DejaVu Sans"};
    static const int Charsets[] = {204, 0, 1};
    static const QString Pieces[] = {
        "plain words ",  "Привет, мир ", "Ёё №5 € ",
        "漢字かな ",     "😀🎉 ",          "\t",
        "\r\n",          "\r\n\r\n",     "{braces} \\back\\slash ",
        "digits 12345 ", "é ü ß ",       "— “quoted” ",
        "a;b ",          " nbsp ",
    };
    std::mt19937 rng(7);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    RtfDocument doc;
    for (int r = 0; r < 300; ++r) {
        RtfCharFormat f;
        f.FontName = Faces[pick(4)];
        f.FontCharset = Charsets[pick(3)];
        f.FontPitch = pick(3);
        f.FontSize = 2 * (8 + pick(20));
        f.Bold = pick(4) == 0;
        f.Italic = pick(4) == 0;
        f.Underline = pick(6) == 0;
        f.StrikeOut = pick(8) == 0;
        if (pick(3) == 0)
            f.Color = QColor(pick(256), pick(256), pick(256));
        if (pick(6) == 0)
            f.BackColor = QColor(255, 255, pick(256));
        doc.Append(Pieces[pick(int(std::size(Pieces)))], f);
        if (pick(5) == 0)
            doc.Paragraphs.back().Alignment = RtfAlignment(pick(4));
    }
    return WriteRtf(doc);
}

bool WriteFile(const char* path, const QByteArray& bytes) {
    QFile file(QString::fromLocal8Bit(path));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

} // namespace

int main(int argc, char** argv) {
    // Helpers of tools/rtf_peer_check: --write FILE saves the benchmark's document, --sample
    // FILE a page of formatted text, --text FILE prints what our reader reads from FILE.
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0)
        return WriteFile(argv[2], Document10MB()) ? 0 : 1;
    if (argc == 3 && std::strcmp(argv[1], "--sample") == 0)
        return WriteFile(argv[2], Sample()) ? 0 : 1;
    if (argc == 3 && std::strcmp(argv[1], "--text") == 0) {
        QFile file(QString::fromLocal8Bit(argv[2]));
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        const QByteArray text = ReadRtf(file.readAll()).Text.toUtf8();
        return std::fwrite(text.constData(), 1, size_t(text.size()), stdout) == size_t(text.size())
                   ? 0
                   : 1;
    }
    // --read FILE: the median time of 5 readings of FILE (a large file another program wrote).
    if (argc == 3 && std::strcmp(argv[1], "--read") == 0) {
        QFile file(QString::fromLocal8Bit(argv[2]));
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        const QByteArray bytes = file.readAll();
        std::vector<double> ms;
        qsizetype chars = 0;
        for (int i = 0; i < 5; ++i) {
            const auto start = std::chrono::steady_clock::now();
            chars = ReadRtf(bytes).Text.size();
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(ms.begin(), ms.end());
        std::printf("ReadRtf %s: %.1f MB, %lld characters, median %.0f ms\n", argv[2],
                    double(bytes.size()) / 1e6, (long long)chars, ms[2]);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
