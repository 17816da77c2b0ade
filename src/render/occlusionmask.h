#pragma once

#include <QSize>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

// The pixels of a frame that an opaque shape in front covers whole: what
// the shapes behind it would paint there never shows, so they leave them
// alone. One bit per pixel, row by row.
class OcclusionMask {
public:
    // An empty mask of the size: nothing hidden.
    void reset(QSize size);

    // Hides columns from .. to - 1 of the row.
    void hide(int row, int from, int to);
    void hide(int row, int column)
    {
        m_bits[std::size_t(row) * std::size_t(m_wordsPerRow) + std::size_t(column / bitsPerWord)] |=
            std::uint64_t(1) << (column % bitsPerWord);
    }
    bool hides(int row, int column) const
    {
        return (rowWords(row)[column / bitsPerWord] >> (column % bitsPerWord)) & 1u;
    }
    // The count columns from column on (count at most 16, all within the
    // width) as count bits, the first lowest, set where hidden.
    unsigned groupAt(int row, int column, int count) const
    {
        const std::uint64_t *words = rowWords(row) + column / bitsPerWord;
        const int shift = column % bitsPerWord;
        std::uint64_t bits = words[0] >> shift;
        // A group that starts late in a word ends in the next.
        if (shift + count > bitsPerWord)
            bits |= words[1] << (bitsPerWord - shift);
        return unsigned(bits) & ((1u << count) - 1);
    }

    // Whether every column of begin .. end - 1 of the row is hidden.
    bool hidesAll(int row, int begin, int end) const { return next(row, begin, end, false) == end; }

    // Calls paint(from, to) for each run of columns in begin .. end - 1 of
    // the row that is not hidden, left to right. Inlined, so that a pixel
    // loop built for wider vectors paints with its own copy.
    template <typename Paint>
    [[gnu::always_inline]] void forEachShownRun(int row, int begin, int end, Paint paint) const
    {
        for (int from = begin; from < end;) {
            const int to = next(row, from, end, true);
            if (to > from)
                paint(from, to);
            from = next(row, to, end, false);
        }
    }

private:
    static constexpr int bitsPerWord = 64;

    const std::uint64_t *rowWords(int row) const { return m_bits.data() + std::size_t(row) * std::size_t(m_wordsPerRow); }
    // The first column from from on, before end, whose bit is hidden (or
    // shown, for hidden false); end if there is none.
    int next(int row, int from, int end, bool hidden) const
    {
        const std::uint64_t *words = rowWords(row);
        for (int word = from / bitsPerWord; from < end; ++word) {
            // The bits of this word at and after from, set where they are what is sought.
            const std::uint64_t sought = (hidden ? words[word] : ~words[word]) >> (from % bitsPerWord);
            if (sought != 0)
                return std::min(from + std::countr_zero(sought), end);
            from = (word + 1) * bitsPerWord;
        }
        return end;
    }

    int m_width = 0;
    int m_wordsPerRow = 0;
    std::vector<std::uint64_t> m_bits;
};
