/*
 * Keeps the mask's rows in whole 64-bit words, so that hiding a run of columns sets up to 64 bits
 * per step.
 */
#include "render/occlusionmask.h"

#include <algorithm>

void OcclusionMask::reset(QSize size)
{
    m_width = std::max(size.width(), 0);
    m_wordsPerRow = (m_width + bitsPerWord - 1) / bitsPerWord;
    m_bits.assign(std::size_t(m_wordsPerRow) * std::size_t(std::max(size.height(), 0)), 0);
}

void OcclusionMask::hide(int row, int from, int to)
{
    // Only columns are clamped: row must lie within the mask.
    from = std::max(from, 0);
    to = std::min(to, m_width);
    std::uint64_t *words = m_bits.data() + std::size_t(row) * std::size_t(m_wordsPerRow);
    for (int word = from / bitsPerWord; from < to; ++word) {
        // Columns 60 .. 69 set bits 60..63 of word 0, then 0..5 of word 1.
        const int first = from - word * bitsPerWord;
        const int last = std::min(to - word * bitsPerWord, bitsPerWord) - 1;
        // Bits first..last, built so that no shift reaches 64.
        words[word] |= (~std::uint64_t(0) >> (bitsPerWord - 1 - (last - first))) << first;
        from = (word + 1) * bitsPerWord;
    }
}
