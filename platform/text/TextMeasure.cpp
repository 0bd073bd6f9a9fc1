#include "platform/text/TextMeasure.h"

#include "platform/base/Errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace dz::loader {

void ByteReader::Read(char* buffer, size_t size, size_t offset) const {
    if (BeforeRead && *BeforeRead)
        (*BeforeRead)(offset);
    if (Memory) {
        std::memcpy(buffer, Memory + offset, size);
        return;
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(Fd, buffer + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            throw EReadError(); // failed, or cut short: the size it had at the open is gone
        done += static_cast<size_t>(got);
    }
}

uint64_t DigestBytes(uint64_t digest, const char* data, size_t size) {
    constexpr uint64_t K = 0x9E3779B97F4A7C15ULL;
    uint64_t a = digest ^ size, b = digest * K + 1;
    size_t i = 0;
    // Two independent lanes of eight bytes, so the multiplications overlap.
    for (; i + 16 <= size; i += 16) {
        uint64_t x, y;
        std::memcpy(&x, data + i, 8);
        std::memcpy(&y, data + i + 8, 8);
        a = (a ^ x) * K;
        a ^= a >> 29;
        b = (b ^ y) * K;
        b ^= b >> 31;
    }
    for (; i < size; ++i) {
        a = (a ^ static_cast<unsigned char>(data[i])) * K;
        a ^= a >> 29;
    }
    return a ^ ((b << 23) | (b >> 41));
}

// Where a chunk may end without splitting a UTF-8 sequence.
size_t Utf8Cut(const char* data, size_t size) {
    size_t cut = size;
    for (size_t back = 0; back < 3 && cut > 0; ++back) {
        const auto c = static_cast<unsigned char>(data[cut - 1]);
        if (c < 0x80)
            return cut; // ASCII ends nothing open
        if (c >= 0xC0) {
            // A lead byte: keep its sequence for the next chunk.
            return cut - 1;
        }
        --cut; // a continuation byte: look further back for its lead
    }
    return size; // not a sequence we could complete; validation decides
}

void UnitCounter::Add(const char* data, size_t n) {
    if (n == 0)
        return;
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    Pairs += Prev == '\r' && p[0] == '\n'; // a pair split between two runs
    size_t i = 0;
#ifdef __SSE2__
    // Per-byte counters (a matching byte's mask is -1), summed every 255 blocks.
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
    const __m128i contLimit = _mm_set1_epi8(-64), four = _mm_set1_epi8(static_cast<char>(0xF0));
    while (i + 17 <= n) {
        __m128i cont = zero, leads = zero, crs = zero, lfs = zero, pairs = zero;
        const size_t blocks = std::min<size_t>((n - i - 1) / 16, 255);
        for (size_t b = 0; b < blocks; ++b, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
            const __m128i isCr = _mm_cmpeq_epi8(v, cr);
            // Continuation bytes 0x80..0xBF are -128..-65 as signed bytes.
            cont = _mm_sub_epi8(cont, _mm_cmplt_epi8(v, contLimit));
            leads = _mm_sub_epi8(leads, _mm_cmpeq_epi8(_mm_max_epu8(v, four), v));
            crs = _mm_sub_epi8(crs, isCr);
            lfs = _mm_sub_epi8(lfs, _mm_cmpeq_epi8(v, lf));
            pairs = _mm_sub_epi8(pairs, _mm_and_si128(isCr, _mm_cmpeq_epi8(next, lf)));
        }
        auto sum = [&zero](__m128i counts) {
            const __m128i s = _mm_sad_epu8(counts, zero);
            return static_cast<size_t>(_mm_cvtsi128_si32(s)) + static_cast<size_t>(_mm_cvtsi128_si32(_mm_srli_si128(s, 8)));
        };
        NonContinuation += 16 * blocks - sum(cont);
        FourByteLeads += sum(leads);
        Crs += sum(crs);
        Lfs += sum(lfs);
        Pairs += sum(pairs);
    }
#endif
    for (; i < n; ++i) {
        const unsigned char c = p[i];
        NonContinuation += (c & 0xC0) != 0x80;
        FourByteLeads += c >= 0xF0;
        Crs += c == '\r';
        Lfs += c == '\n';
        Pairs += c == '\r' && i + 1 < n && p[i + 1] == '\n';
    }
    Prev = p[n - 1];
    Bytes += n;
}

void MeasurePart(const ByteReader& reader, size_t chunkBytes, int maxLength, Part& part) {
    std::vector<char> bytes(chunkBytes + 4);
    size_t carry = 0;
    for (size_t at = part.Begin; at < part.End;) {
        const size_t got = std::min(chunkBytes, part.End - at);
        reader.Read(bytes.data() + carry, got, at);
        if (reader.Digest)
            part.Digest = DigestBytes(part.Digest, bytes.data() + carry, got);
        const size_t have = carry + got;
        at += got;
        const bool last = at >= part.End;
        part.Counter.Add(bytes.data() + carry, got);
        if (part.Utf8) {
            const size_t use = last ? have : Utf8Cut(bytes.data(), have);
            part.Utf8 = IsValidUtf8(bytes.data(), use);
            carry = have - use;
            if (carry)
                std::copy(bytes.begin() + use, bytes.begin() + have, bytes.begin());
        }
        // The fewest units the text can give is already more than fits.
        if (part.Counter.NonContinuation > static_cast<size_t>(maxLength))
            throw EOutOfResources("Text exceeds memo capacity");
    }
    if (carry)
        part.Utf8 = false; // the part ends inside a UTF-8 sequence
}

size_t SplitPoint(const ByteReader& reader, size_t size) {
    constexpr size_t Window = 1 << 16;
    const size_t middle = size / 2;
    std::vector<char> bytes(std::min(Window, size - middle));
    const size_t got = bytes.size();
    reader.Read(bytes.data(), got, middle);
    for (size_t i = 0; i < got; ++i)
        if (bytes[i] == '\n')
            return middle + i + 1 < size ? middle + i + 1 : 0;
    for (size_t i = 1; i < got; ++i)
        if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80 && bytes[i - 1] != '\r')
            return middle + i;
    return 0;
}

} // namespace dz::loader
