#include "core/bmp/BmpRle.h"

#include "core/files/Failure.h"

#include <algorithm>
#include <cstring>

namespace zarvel::core::rle {

namespace {

// Walks run-length codes and hands every run and literal run, cut to the image, to a sink:
//   bool run(int x, int y, int n, std::size_t valueAt)     n pixels of the code at data[valueAt - 1]
//   bool literal(int x, int y, int n, std::size_t dataAt)  n pixels whose values start at data[dataAt]
// A sink returns false to stop the walk; walk() then returns false.
template <class Sink>
bool walk(const std::uint8_t* data, std::size_t size, int bitsPerPixel, int width, int height, Sink& sink,
          std::size_t& used)
{
    std::size_t pos = 0;
    const auto next = [&]() -> std::uint8_t {
        if (pos >= size)
            throw failures::streamReadError();
        return data[pos++];
    };
    int x = 0;
    int y = 0;
    while (y < height) {
        const std::uint8_t count = next();
        const std::uint8_t value = next();
        if (count != 0) {
            const int n = std::min<int>(count, width - x);
            if (n > 0 && !sink.run(x, y, n, pos - 1))
                return false;
            x = std::min(x + count, width);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of bitmap
            used = pos;
            return true;
        } else if (value == 2) { // delta
            const std::uint8_t dx = next();
            const std::uint8_t dy = next();
            x = std::min(x + dx, width);
            y += dy;
        } else { // literal run of `value` pixels, padded to an even number of bytes
            const std::size_t bytes = bitsPerPixel == 8 ? value : (std::size_t(value) + 1) / 2;
            const std::size_t padded = bytes + (bytes & 1);
            if (size - pos < padded)
                throw failures::streamReadError();
            const int n = std::min<int>(value, width - x);
            if (n > 0 && !sink.literal(x, y, n, pos))
                return false;
            pos += padded;
            x = std::min(x + value, width);
        }
    }
    if (size - pos >= 2 && data[pos] == 0 && data[pos + 1] == 1)
        pos += 2; // the end-of-bitmap code after the top row belongs to the data
    used = pos;
    return true;
}

inline int nibble(const std::uint8_t* row, int x) { return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4; }

inline void setNibble(std::uint8_t* row, int x, int value)
{
    std::uint8_t& b = row[x >> 1];
    b = (x & 1) ? static_cast<std::uint8_t>((b & 0xF0) | value) : static_cast<std::uint8_t>((b & 0x0F) | (value << 4));
}

// Writes the decoded pixels into the storage.
class DecodeSink {
public:
    DecodeSink(const std::uint8_t* data, Bitmap& target)
        : m_data(data), m_bits(target.bits()), m_stride(target.stride()), m_height(target.height()),
          m_eight(target.format().bitsPerPixel == 8)
    {
    }

    bool run(int x, int y, int n, std::size_t valueAt)
    {
        const std::uint8_t value = m_data[valueAt];
        std::uint8_t* r = row(y);
        if (m_eight) {
            // Runs are mostly short: eight bytes a store beats a call's start-up cost.
            std::uint8_t* p = r + x;
            const std::uint64_t pattern = value * 0x0101010101010101ull;
            int left = n;
            for (; left >= 8; left -= 8, p += 8)
                std::memcpy(p, &pattern, 8);
            for (; left > 0; --left)
                *p++ = value;
        } else {
            for (int i = 0; i < n; ++i)
                setNibble(r, x + i, (i & 1) ? (value & 0x0F) : (value >> 4));
        }
        return true;
    }

    bool literal(int x, int y, int n, std::size_t dataAt)
    {
        const std::uint8_t* src = m_data + dataAt;
        std::uint8_t* r = row(y);
        if (m_eight) {
            std::memcpy(r + x, src, std::size_t(n));
        } else {
            for (int i = 0; i < n; ++i)
                setNibble(r, x + i, nibble(src, i));
        }
        return true;
    }

private:
    std::uint8_t* row(int y) const { return m_bits + std::size_t(m_height - 1 - y) * m_stride; }

    const std::uint8_t* m_data;
    std::uint8_t* m_bits;
    std::size_t m_stride;
    int m_height;
    bool m_eight;
};

// Puts the bitmap's current values into a copy of the codes, checking that each code still
// describes its pixels and that every pixel between codes is still entry 0.
class ReencodeSink {
public:
    ReencodeSink(const Bitmap& bitmap, std::vector<std::uint8_t>& out)
        : m_bits(bitmap.bits()), m_stride(bitmap.stride()), m_width(bitmap.width()), m_height(bitmap.height()),
          m_eight(bitmap.format().bitsPerPixel == 8), m_out(out)
    {
    }

    bool run(int x, int y, int n, std::size_t valueAt)
    {
        if (!skipTo(x, y))
            return false;
        const std::uint8_t* r = row(y);
        if (m_eight) {
            const std::uint8_t v = r[x];
            for (int i = 1; i < n; ++i)
                if (r[x + i] != v)
                    return false;
            m_out[valueAt] = v;
        } else {
            const int a = nibble(r, x);
            const int b = n > 1 ? nibble(r, x + 1) : (m_out[valueAt] & 0x0F);
            for (int i = 2; i < n; ++i)
                if (nibble(r, x + i) != ((i & 1) ? b : a))
                    return false;
            m_out[valueAt] = static_cast<std::uint8_t>((a << 4) | b);
        }
        m_x = x + n;
        return true;
    }

    bool literal(int x, int y, int n, std::size_t dataAt)
    {
        if (!skipTo(x, y))
            return false;
        const std::uint8_t* r = row(y);
        if (m_eight) {
            std::memcpy(m_out.data() + dataAt, r + x, std::size_t(n));
        } else {
            for (int i = 0; i < n; ++i)
                setNibble(m_out.data() + dataAt, i, nibble(r, x + i));
        }
        m_x = x + n;
        return true;
    }

    // Every pixel after the last code is entry 0.
    bool finish() { return skipTo(0, m_height); }
    // Whether the codes leave pixels out (delta, early end of line or bitmap).
    bool skipped() const { return m_skipped; }

private:
    const std::uint8_t* row(int y) const { return m_bits + std::size_t(m_height - 1 - y) * m_stride; }

    bool zeroSpan(int y, int from, int to) const
    {
        const std::uint8_t* r = row(y);
        for (int x = from; x < to; ++x)
            if ((m_eight ? r[x] : nibble(r, x)) != 0)
                return false;
        return true;
    }

    // The pixels from the last code's end up to (x, y) are all entry 0.
    bool skipTo(int x, int y)
    {
        for (; m_y < y; ++m_y, m_x = 0) {
            if (m_x < m_width) {
                m_skipped = true;
                if (!zeroSpan(m_y, m_x, m_width))
                    return false;
            }
        }
        if (m_y < m_height && x > m_x) {
            m_skipped = true;
            if (!zeroSpan(m_y, m_x, x))
                return false;
        }
        m_x = x;
        return true;
    }

    const std::uint8_t* m_bits;
    std::size_t m_stride;
    int m_width;
    int m_height;
    bool m_eight;
    std::vector<std::uint8_t>& m_out;
    int m_x = 0;
    int m_y = 0;
    bool m_skipped = false;
};

// RLE8 rows at least cost: a row is cut into stretches of equal bytes, and each stretch is
// either coded as runs (two bytes for up to 255 pixels) or joined with its neighbours into
// one literal run (two bytes, the pixels, a byte of padding for an odd count). The cheapest
// choice for every row is found from its end backwards. A stretch of seven or more never
// pays inside a literal run, which bounds the search.
class Rle8Rows {
public:
    void encodeRow(const std::uint8_t* p, int n, std::vector<std::uint8_t>& out)
    {
        m_start.clear();
        for (int i = 0; i < n;) {
            int j = i + 1;
            while (j < n && p[j] == p[i])
                ++j;
            m_start.push_back(i);
            i = j;
        }
        const int count = int(m_start.size());
        m_start.push_back(n);
        m_cost.assign(std::size_t(count) + 1, 0);
        m_literalEnd.assign(std::size_t(count), 0);
        for (int s = count - 1; s >= 0; --s) {
            const int length = m_start[std::size_t(s) + 1] - m_start[std::size_t(s)];
            std::uint32_t best = 2 * std::uint32_t((length + 254) / 255) + m_cost[std::size_t(s) + 1];
            int end = 0; // 0: runs
            int pixels = 0;
            for (int t = s; t < count; ++t) {
                const int stretch = m_start[std::size_t(t) + 1] - m_start[std::size_t(t)];
                pixels += stretch;
                if (pixels > 255 || (stretch >= 7 && t > s))
                    break;
                if (pixels >= 3) {
                    const std::uint32_t cost = 2 + std::uint32_t(pixels + (pixels & 1)) + m_cost[std::size_t(t) + 1];
                    if (cost < best) {
                        best = cost;
                        end = t + 1;
                    }
                }
                if (stretch >= 7)
                    break;
            }
            m_cost[std::size_t(s)] = best;
            m_literalEnd[std::size_t(s)] = end;
        }
        for (int s = 0; s < count;) {
            const int from = m_start[std::size_t(s)];
            const int end = m_literalEnd[std::size_t(s)];
            if (end == 0) {
                for (int left = m_start[std::size_t(s) + 1] - from; left > 0; left -= 255) {
                    out.push_back(static_cast<std::uint8_t>(std::min(left, 255)));
                    out.push_back(p[from]);
                }
                ++s;
                continue;
            }
            const int to = m_start[std::size_t(end)];
            out.push_back(0);
            out.push_back(static_cast<std::uint8_t>(to - from));
            out.insert(out.end(), p + from, p + to);
            // With the costs above an odd literal run never wins (ending it one stretch early
            // and coding that stretch as a run costs no more), so no padding is written today; the byte
            // keeps the stream valid should the choice of runs ever change.
            if ((to - from) & 1)
                out.push_back(0);
            s = end;
        }
    }

private:
    std::vector<int> m_start;                // first pixel of every stretch, then the row's width
    std::vector<std::uint32_t> m_cost;       // least bytes for the stretches from here to the end
    std::vector<int> m_literalEnd;           // the stretch a literal run from here ends before; 0: runs
};

// Length of the run of the repeating pair starting at pixel i, at most `limit`.
inline int runOf4(const std::uint8_t* row, int i, int n, int limit)
{
    const int end = std::min(n, i + limit);
    if (i + 1 >= end)
        return end - i;
    const int a = nibble(row, i);
    const int b = nibble(row, i + 1);
    int j = i + 2;
    while (j < end && nibble(row, j) == (((j - i) & 1) ? b : a))
        ++j;
    return j - i;
}

void encodeRow4(const std::uint8_t* row, int n, std::vector<std::uint8_t>& out)
{
    const auto pair = [&](int i) {
        const int a = nibble(row, i);
        const int b = i + 1 < n ? nibble(row, i + 1) : 0;
        return static_cast<std::uint8_t>((a << 4) | b);
    };
    int i = 0;
    while (i < n) {
        const int run = runOf4(row, i, n, 255);
        if (run >= 4 || run == n - i) {
            out.push_back(static_cast<std::uint8_t>(run));
            out.push_back(pair(i));
            i += run;
            continue;
        }
        // A literal stretch up to the next run of eight, which is cheaper as a run of its own.
        int j = i;
        while (j < n && j - i < 255 && runOf4(row, j, n, 8) < 8)
            ++j;
        // An even count: some readers drop the last pixel of an odd literal run.
        const int length = (j - i) & ~1;
        j = i + length;
        if (length >= 3) {
            out.push_back(0);
            out.push_back(static_cast<std::uint8_t>(length));
            const std::size_t bytes = (std::size_t(length) + 1) / 2;
            const std::size_t start = out.size();
            out.resize(start + bytes + (bytes & 1), 0);
            for (int k = 0; k < length; ++k)
                setNibble(out.data() + start, k, nibble(row, i + k));
            i = j;
            continue;
        }
        const int pixels = std::max(length, 1); // one or two pixels as one code
        out.push_back(static_cast<std::uint8_t>(pixels));
        out.push_back(pair(i));
        i += pixels;
    }
}

} // namespace

std::size_t decode(const std::uint8_t* data, std::size_t size, Bitmap& target)
{
    DecodeSink sink(data, target);
    std::size_t used = 0;
    walk(data, size, target.format().bitsPerPixel, target.width(), target.height(), sink, used);
    return used;
}

bool reencode(const std::vector<std::uint8_t>& data, const Bitmap& bitmap, std::vector<std::uint8_t>& out)
{
    out = data;
    ReencodeSink sink(bitmap, out);
    std::size_t used = 0;
    try {
        if (!walk(data.data(), data.size(), bitmap.format().bitsPerPixel, bitmap.width(), bitmap.height(), sink, used))
            return false;
    } catch (const Failure&) {
        return false; // the data was read once already, so it does not end early
    }
    // Readers differ in what they show for skipped pixels: codes that skip are kept only
    // while the pixels are as read.
    return sink.finish() && used == data.size() && (!sink.skipped() || out == data);
}

void encode(const Bitmap& bitmap, std::vector<std::uint8_t>& out)
{
    const bool eight = bitmap.format().bitsPerPixel == 8;
    Rle8Rows rows;
    for (int y = bitmap.height() - 1; y >= 0; --y) {
        const std::uint8_t* row = bitmap.bits() + std::size_t(y) * bitmap.stride();
        if (eight)
            rows.encodeRow(row, bitmap.width(), out);
        else
            encodeRow4(row, bitmap.width(), out);
        out.push_back(0);
        out.push_back(y == 0 ? 1 : 0);
    }
}

} // namespace zarvel::core::rle
