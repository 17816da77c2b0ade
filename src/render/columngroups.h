// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

// Rows of bits, one per group of columns, that mark where a pass wrote:
// the passes that follow visit only the marked groups.
namespace column_groups {

inline constexpr int bitsPerWord = 64;

// Words per row for rows of stride columns in groups of groupWidth.
inline std::size_t wordsPerRow(std::size_t stride, int groupWidth)
{
    return (stride / std::size_t(groupWidth) + bitsPerWord - 1) / bitsPerWord;
}

// Sets the bits of the groups of columns begin .. end - 1 in a row's words.
// Inlined, so that a pass built for wider vectors marks with its own copy.
template <int groupWidth>
[[gnu::always_inline]] inline void mark(std::uint64_t *words, int begin, int end)
{
    const int first = begin / groupWidth, last = (end - 1) / groupWidth;
    for (int word = first / bitsPerWord; word <= last / bitsPerWord; ++word) {
        const int from = first > word * bitsPerWord ? first - word * bitsPerWord : 0;
        const int to = last - word * bitsPerWord < bitsPerWord - 1 ? last - word * bitsPerWord : bitsPerWord - 1;
        // Bits from..to, built so that no shift reaches 64.
        words[word] |= (~std::uint64_t(0) >> (bitsPerWord - 1 - (to - from))) << from;
    }
}

} // namespace column_groups
