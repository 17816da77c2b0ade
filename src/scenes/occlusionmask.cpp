/*
 * Keeps one bit per pixel, packed row by row into 64-bit words, where a set bit means hidden.
 * reset() sizes and clears the mask, hide() sets runs of bits in a row, and next() finds the first
 * set or clear bit of a row.
 */
#include "scenes/occlusionmask.h"

#include <algorithm>
#include <bit>

void OcclusionMask::reset(QSize size)
{
    m_width = std::max(size.width(), 0);
    m_height = std::max(size.height(), 0);
    // Rounds up so that a row starts on a word of its own: a width of 65 takes 2 words.
    m_wordsPerRow = (m_width + bitsPerWord - 1) / bitsPerWord;
    m_bits.assign(std::size_t(m_wordsPerRow) * std::size_t(m_height), 0);
}

// Only from and to are clamped; row must lie inside the mask.
void OcclusionMask::hide(int row, int from, int to)
{
    from = std::max(from, 0);
    to = std::min(to, m_width);
    std::uint64_t *words = m_bits.data() + std::size_t(row) * std::size_t(m_wordsPerRow);
    for (int word = from / bitsPerWord; from < to; ++word) {
        // Hiding 60 to 70 sets bits 60..63 of word 0, then bits 0..5 of word 1.
        const int first = from - word * bitsPerWord;
        const int last = std::min(to - word * bitsPerWord, bitsPerWord) - 1;
        // Bits first..last, built so that no shift reaches 64.
        words[word] |= (~std::uint64_t(0) >> (bitsPerWord - 1 - (last - first))) << first;
        from = (word + 1) * bitsPerWord;
    }
}

int OcclusionMask::next(int row, int from, int end, bool hidden) const
{
    const std::uint64_t *words = rowWords(row);
    for (int word = from / bitsPerWord; from < end; ++word) {
        // The bits of this word at and after from, set where they are what is sought.
        const std::uint64_t sought = (hidden ? words[word] : ~words[word]) >> (from % bitsPerWord);
        // The match may lie beyond end, even in the unused bits after the width, hence the min.
        if (sought != 0)
            return std::min(from + std::countr_zero(sought), end);
        from = (word + 1) * bitsPerWord;
    }
    return end;
}
