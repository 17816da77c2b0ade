// SPDX-License-Identifier: GPL-3.0-or-later
// The preset list reader on arbitrary bytes. Whatever it accepts must survive
// being written and read again unchanged: the store saves exactly what it
// loaded, so a list that drifts on the way would change the user's presets.

#include "fuzzsupport.h"

#include "settings/colorpreset.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<std::vector<ColorPreset>> decoded = preset_json::decode(input);
    if (!decoded)
        return 0;

    const std::optional<QByteArray> encoded = preset_json::encode(*decoded);
    fuzzRequire(encoded.has_value(), "a list that reads can be written");
    const std::optional<std::vector<ColorPreset>> again = preset_json::decode(*encoded);
    fuzzRequire(again.has_value(), "a written list reads");
    fuzzRequireSamePresets(*decoded, *again, "a list reads back as it was written");
    return 0;
}
