// Decoding and encoding whole documents: a 100 MB file is a real use case.
#include "platform/base/TextCodec.h"

#include <benchmark/benchmark.h>

using namespace dz;

namespace {

// Appends whole lines until the text reaches size, then cuts it to exactly size bytes, so the end
// may fall inside a line or a multibyte character. An empty line would loop forever.
std::string Sample(const std::string& line, size_t size) {
    std::string text;
    text.reserve(size + line.size());
    while (text.size() < size)
        text += line;
    text.resize(size);
    return text;
}

constexpr size_t Size = 32 << 20;

void DecodeAsciiUtf8(benchmark::State& state) {
    const std::string bytes = Sample("The quick brown fox jumps over the lazy dog 0123456789.\r\n", Size);
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeText(bytes));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void DecodeCyrillicUtf8(benchmark::State& state) {
    std::string bytes = Sample("Съешь же ещё этих мягких французских булок, да выпей чаю.\r\n", Size);
    // Every letter here takes two bytes, so at most one byte goes. The line is 105 bytes and Size
    // leaves a remainder of 2, one whole letter, so nothing is dropped until the line or Size
    // changes.
    while (!IsValidUtf8(bytes.data(), bytes.size()))
        bytes.pop_back(); // do not end inside a character
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeText(bytes));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void DecodeWindows1251(benchmark::State& state) {
    // Not valid UTF-8 from the start: D1 opens a two-byte sequence that FA cannot continue.
    const std::string bytes = Sample("\xD1\xFA\xE5\xF8\xFC \xE6\xE5 \xE5\xF9\xB8 \xFD\xF2\xE8\xF5 text\r\n", Size);
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeText(bytes));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void EncodeUtf8(benchmark::State& state) {
    // Decoded once, outside the timed loop, so only encoding is measured.
    const std::u16string text = DecodeText(Sample("Mixed текст line € 123\r\n", Size)).Text;
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeText(text, TextEncoding::Utf8));
    // Items are UTF-16 code units, not bytes: each 31-byte line counts as 24, so this rate does
    // not compare directly with the decoders' bytes per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void EncodeWindows1251(benchmark::State& state) {
    const std::u16string text = DecodeText(Sample("Mixed текст line № 123\r\n", Size)).Text;
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeText(text, TextEncoding::Windows1251));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

} // namespace

BENCHMARK(DecodeAsciiUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeCyrillicUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeWindows1251)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeWindows1251)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
