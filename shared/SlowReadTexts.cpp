/*
 * Registers a callback that reads Presets.Language when it is called, so a language changed later
 * needs no second registration.
 */
#include "shared/SlowReadTexts.h"

#include "platform/app/SlowReadProgress.h"
#include "presets/Presets.h"
#include "texts/FileTexts.h"

namespace dz {

void FollowLanguageInSlowReads() {
    SetSlowReadTexts([] {
        const FileTexts& texts = FileTextsFor(Presets.Language);
        return SlowReadTexts{QString::fromUtf8(texts.Reading), QString::fromUtf8(texts.CancelReading)};
    });
}

} // namespace dz
