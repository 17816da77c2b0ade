// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzzsupport.h"

#include <QCoreApplication>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Qt keeps a reference to argc and may edit argv, so it gets a copy of its
    // own rather than libFuzzer's. The application lives until the process ends.
    static int argc = 1;
    static char name[] = "sonolume-fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    (void)app;
    return 0;
}

void fuzzRequire(bool holds, const char *property)
{
    if (holds)
        return;
    std::fprintf(stderr, "fuzz property broken: %s\n", property);
    std::abort();
}

bool fuzzSameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

namespace {

bool sameStops(const std::vector<CodableColor> &a, const std::vector<CodableColor> &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!fuzzSameBits(a[i].r, b[i].r) || !fuzzSameBits(a[i].g, b[i].g) || !fuzzSameBits(a[i].b, b[i].b))
            return false;
    }
    return true;
}

} // namespace

void fuzzRequireSamePresets(const std::vector<ColorPreset> &a, const std::vector<ColorPreset> &b,
                            const char *property)
{
    bool same = a.size() == b.size();
    for (std::size_t i = 0; same && i < a.size(); ++i)
        same = a[i].id == b[i].id && a[i].name == b[i].name && sameStops(a[i].stops, b[i].stops);
    fuzzRequire(same, property);
}
