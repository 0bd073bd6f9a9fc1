// The presets reader on any bytes: no crash, no undefined behaviour, and what SavePresets
// would write over such a file reads back the same. Numbers the run never read keep their
// stored line, so they parse (or fail to parse) exactly as before; the rest read back as set.

#include "presets/Presets.h"

#include <cstdlib>
#include <string>

using namespace dz;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const TPresetsFile stored = ParsePresets(bytes);

    // The first byte picks which fields this run "knows"; their values come from the bytes.
    TPresets run;
    run.Known = size ? data[0] & pfAll : 0;
    run.TextColor = int32_t(size * 7919);
    run.BackColor = -int32_t(size);
    run.FontSize = 12;
    run.FontName = size > 1 ? std::string(bytes, 1, std::min<size_t>(size - 1, 40)) : "";
    for (char& c : run.FontName)
        if (c == '\r' || c == '\n')
            c = ' '; // a text field holds no line end
    run.Language = "english";

    const TPresetsFile merged = ParsePresets(MergePresets(run, &bytes));
    const unsigned numbers[3] = {pfTextColor, pfBackColor, pfFontSize};
    const int32_t storedValues[3] = {stored.TextColor, stored.BackColor, stored.FontSize};
    const int32_t runValues[3] = {run.TextColor, run.BackColor, run.FontSize};
    const int32_t mergedValues[3] = {merged.TextColor, merged.BackColor, merged.FontSize};
    for (int i = 0; i < 3; ++i) {
        if (run.Known & numbers[i]) {
            if (!(merged.Valid & numbers[i]) || mergedValues[i] != runValues[i])
                std::abort();
        } else if ((merged.Valid & numbers[i]) != (stored.Valid & numbers[i]) ||
                   ((stored.Valid & numbers[i]) && mergedValues[i] != storedValues[i])) {
            std::abort();
        }
    }
    if (merged.FontName != ((run.Known & pfFontName) ? run.FontName : stored.FontName))
        std::abort();
    if (merged.Language != ((run.Known & pfLanguage) ? run.Language : stored.Language))
        std::abort();
    return 0;
}
