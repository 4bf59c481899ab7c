#include "tools/SampleSprites.h"

#include "core/bmp/Bitmap.h"
#include "core/bmp/Bmp.h"
#include "core/bmp/Color.h"
#include "core/frame/Composition.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace zarvel::tools {

using core::Bitmap;
using core::PixelFormat;
using core::TColor;

namespace {

// Colours (0x00BBGGRR). The puppy's are mid tones with green and blue in them, so that
// the preview's tint visibly changes them. The coat holds no pure black: the editor turns
// such pixels into empty ones when it loads an item, so the file would change at its
// first save.
constexpr TColor kFemaleBody = 0x5A8AC8;
constexpr TColor kFemaleShade = 0x3A6496;
constexpr TColor kFemaleLight = 0x9AC0E0;
constexpr TColor kFemaleBow = 0xA060E0;
constexpr TColor kMaleBody = 0x8C8C8C;
constexpr TColor kMaleShade = 0x5C5C5C;
constexpr TColor kMaleLight = 0xC4C4C4;
constexpr TColor kMaleSpot = 0x4A5A6A;
constexpr TColor kCoatFabric = 0x3030C8;
constexpr TColor kCoatStripe = 0x1E1E8C;
constexpr TColor kCoatTrim = 0x40C8F0;
constexpr TColor kCoatButton = 0x808020;

struct Point {
    double x = 0;
    double y = 0;
};

Point lerp(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
Point offset(Point p, double dx, double dy) { return {p.x + dx, p.y + dy}; }

// Where the parts of the figure stand in one frame, in preview coordinates, so that the
// two puppy variants and the coat line up once placed by their anchors.
struct Leg {
    Point top;
    Point foot;
    bool near = true;
};

struct Pose {
    Point rear;  // centre of the body's hind end
    Point chest; // centre of the body's front end
    Point head;
    Point tailBase;
    Point tailTip;
    Leg legs[4];
    double haunch = 0; // radius of the folded hind leg when sitting
};

struct Frame {
    std::string name; // file name without ".bmp", e.g. "walk_3"
    bool sitting = false;
    int step = 0; // walk: 0..7, sit: 1..4
};

std::vector<Frame> frames()
{
    std::vector<Frame> list;
    for (int i = 0; i < 8; ++i)
        list.push_back({"walk_" + std::to_string(i + 1), false, i});
    for (int k = 1; k <= 4; ++k)
        list.push_back({"sit_" + std::to_string(k), true, k});
    return list;
}

constexpr double kTwoPi = 6.283185307179586;

Pose poseOf(const Frame& frame, double ground)
{
    Pose p;
    if (!frame.sitting) {
        const double phase = kTwoPi * frame.step / 8.0;
        const double bob = frame.step % 2 == 1 ? -1.0 : 0.0;
        const double swing = std::round(3.0 * std::sin(phase));
        p.rear = {70, 58 + bob};
        p.chest = {86, 58 + bob};
        p.head = {95, 46 + bob};
        p.tailBase = offset(p.rear, -7, -4);
        p.tailTip = {60, 45 + std::round(3.0 * std::sin(phase)) + bob};
        p.legs[0] = {{83, 62 + bob}, {83 - swing, ground}, false};
        p.legs[1] = {{67, 62 + bob}, {67 + swing, ground}, false};
        p.legs[2] = {{86, 62 + bob}, {86 + swing, ground}, true};
        p.legs[3] = {{70, 62 + bob}, {70 - swing, ground}, true};
        return p;
    }
    const double t = frame.step / 4.0;
    p.rear = {70 - 3 * t, 58 + 11 * t};
    p.chest = {86 - 2 * t, 58 - 4 * t};
    p.head = {95 - 2 * t, 46 - 7 * t};
    p.tailBase = offset(p.rear, -7, -4 + 6 * t);
    p.tailTip = lerp({60, 45}, {58, ground - 2}, t);
    p.legs[0] = {offset(p.chest, -3, 4), {83 - t, ground}, false};
    p.legs[1] = {offset(p.rear, -3, 4), lerp({67, ground}, {73, ground}, t), false};
    p.legs[2] = {offset(p.chest, 0, 4), {86 - t, ground}, true};
    p.legs[3] = {offset(p.rear, 0, 4), lerp({70, ground}, {76, ground}, t), true};
    p.haunch = 7 * t;
    return p;
}

// A 32-bit drawing surface addressed in preview coordinates; (left, top) is where its
// top-left pixel lies in the preview.
class Canvas {
public:
    Canvas(int left, int top, int width, int height)
        : m_left(left), m_top(top), m_width(width), m_height(height),
          m_pixels(static_cast<std::size_t>(width) * height, core::clWhite)
    {
    }

    int left() const { return m_left; }
    int top() const { return m_top; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    TColor at(int x, int y) const // sprite coordinates
    {
        return m_pixels[static_cast<std::size_t>(y) * m_width + x];
    }

    // Paints every pixel whose centre satisfies `inside` (preview coordinates); with
    // `only` set, just the pixels that hold that colour already.
    template <class Inside>
    void paint(TColor color, Inside inside, const TColor* only = nullptr)
    {
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                TColor& pixel = m_pixels[static_cast<std::size_t>(y) * m_width + x];
                if (only && pixel != *only)
                    continue;
                if (inside(double(x + m_left), double(y + m_top)))
                    pixel = color;
            }
        }
    }

    // A one-pixel ring of `color` around everything that is not white.
    void outline(TColor color)
    {
        std::vector<TColor> before = m_pixels;
        const auto filled = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < m_width && y < m_height
                && before[static_cast<std::size_t>(y) * m_width + x] != core::clWhite;
        };
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                if (before[static_cast<std::size_t>(y) * m_width + x] == core::clWhite
                    && (filled(x - 1, y) || filled(x + 1, y) || filled(x, y - 1) || filled(x, y + 1)))
                    m_pixels[static_cast<std::size_t>(y) * m_width + x] = color;
            }
        }
    }

private:
    int m_left;
    int m_top;
    int m_width;
    int m_height;
    std::vector<TColor> m_pixels;
};

// Shape tests, all in preview coordinates.
auto disc(Point c, double r)
{
    return [=](double x, double y) { return (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) <= r * r + r * 0.6; };
}

auto ellipse(Point c, double rx, double ry)
{
    return [=](double x, double y) {
        const double dx = (x - c.x) / rx;
        const double dy = (y - c.y) / ry;
        return dx * dx + dy * dy <= 1.0;
    };
}

// Position along a segment (0 at a, 1 at b) of the point nearest to (x, y), unclamped.
double along(Point a, Point b, double x, double y)
{
    const double vx = b.x - a.x;
    const double vy = b.y - a.y;
    const double length2 = vx * vx + vy * vy;
    return length2 == 0 ? 0 : ((x - a.x) * vx + (y - a.y) * vy) / length2;
}

double distanceToSegment(Point a, Point b, double x, double y)
{
    const Point n = lerp(a, b, std::clamp(along(a, b, x, y), 0.0, 1.0));
    return std::hypot(x - n.x, y - n.y);
}

auto capsule(Point a, Point b, double r)
{
    return [=](double x, double y) { return distanceToSegment(a, b, x, y) <= r + 0.3; };
}

auto triangle(Point a, Point b, Point c)
{
    return [=](double x, double y) {
        const auto side = [&](Point p, Point q) { return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x); };
        const double s1 = side(a, b);
        const double s2 = side(b, c);
        const double s3 = side(c, a);
        return (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
    };
}

struct Variant {
    std::string folder;
    bool female;
    int width, height, cx, cy;
    double bodyRadius, headRadius;
    TColor body, shade, light, extra;
};

const Variant kFemale{"puppy_f", true, 56, 54, 26, 0, 9, 8, kFemaleBody, kFemaleShade, kFemaleLight, kFemaleBow};
const Variant kMale{"puppy_m", false, 58, 56, 30, 1, 10, 9, kMaleBody, kMaleShade, kMaleLight, kMaleSpot};

// The body radius the coat is cut for: the female puppy's, so it also sits on the male.
constexpr double kCoatBodyRadius = 9;
constexpr int kCoatWidth = 44;
constexpr int kCoatHeight = 40;

double groundOf(const Variant& v)
{
    return core::placementTop(v.height, v.cy) + v.height - 1.0;
}

Canvas drawPuppy(const Variant& v, const Pose& p)
{
    Canvas c(core::placementLeft(v.width, v.cx), core::placementTop(v.height, v.cy), v.width, v.height);
    const auto leg = [&](const Leg& l, TColor color) {
        c.paint(color, capsule(l.top, offset(l.foot, 0, -2), 2));
        c.paint(v.shade, ellipse(offset(l.foot, 1, -1.5), 3, 2));
    };
    for (const Leg& l : p.legs) {
        if (!l.near)
            leg(l, v.shade);
    }
    c.paint(v.body, capsule(p.tailBase, p.tailTip, v.female ? 1.5 : 2));
    if (!v.female)
        c.paint(v.shade, disc(p.tailTip, 2));
    c.paint(v.body, capsule(p.rear, p.chest, v.bodyRadius));
    // A lighter belly, only where the body is.
    c.paint(v.light, capsule(offset(p.rear, 2, 6), offset(p.chest, -1, 6), 3), &v.body);
    if (!v.female)
        c.paint(v.extra, ellipse(offset(p.rear, 3, -3), 5, 4), &v.body);
    for (const Leg& l : p.legs) {
        if (l.near)
            leg(l, v.body);
    }
    if (p.haunch > 0)
        c.paint(v.body, disc(offset(p.rear, 3, 3), p.haunch));

    // Head: skull, muzzle, nose, eye, ears.
    const Point h = p.head;
    c.paint(v.body, disc(h, v.headRadius));
    c.paint(v.light, ellipse(offset(h, 7, 3), v.female ? 4.5 : 5, v.female ? 3.5 : 4));
    c.paint(core::clBlack, ellipse(offset(h, 11.5, 1.5), 1.5, 1.2));
    c.paint(core::clBlack, disc(offset(h, 2, -2), 1));
    c.paint(v.shade, capsule(offset(h, 5, 6), offset(h, 9, 5.5), 0.5), &v.light);
    if (v.female) {
        c.paint(v.shade, ellipse(offset(h, -3, 2), 3, 6.5));
        c.paint(v.extra, triangle(offset(h, -4, -11), offset(h, -4, -6), offset(h, 0, -8.5)));
        c.paint(v.extra, triangle(offset(h, 4, -11), offset(h, 4, -6), offset(h, 0, -8.5)));
        c.paint(v.shade, disc(offset(h, 0, -8.5), 1));
    } else {
        c.paint(v.shade, triangle(offset(h, -8, -4), offset(h, -1, -7), offset(h, -5, -14)));
        c.paint(v.body, triangle(offset(h, -5, -6), offset(h, 2, -8), offset(h, -1, -14)));
    }
    c.outline(core::clBlack);
    return c;
}

Canvas drawCoat(const Pose& p)
{
    const Point middle = lerp(p.rear, p.chest, 0.5);
    Canvas c(static_cast<int>(std::lround(middle.x)) - kCoatWidth / 2,
             static_cast<int>(std::lround(middle.y)) - kCoatHeight / 2, kCoatWidth, kCoatHeight);
    const double r = kCoatBodyRadius + 1;
    const double length = std::hypot(p.chest.x - p.rear.x, p.chest.y - p.rear.y);
    const auto covered = [=](double x, double y) {
        const double s = along(p.rear, p.chest, x, y);
        return s >= 0.1 && s <= 1.0 && distanceToSegment(p.rear, p.chest, x, y) <= r;
    };
    c.paint(kCoatFabric, covered);
    c.paint(kCoatStripe, [=](double x, double y) {
        const double s = along(p.rear, p.chest, x, y) * length;
        return covered(x, y) && static_cast<int>(std::floor(s)) % 5 == 0;
    });
    c.paint(kCoatTrim, [=](double x, double y) {
        return covered(x, y) && along(p.rear, p.chest, x, y) >= 0.85;
    });
    c.paint(kCoatButton, disc(offset(p.chest, -2, 0), 1));
    return c;
}

std::vector<TColor> fullPalette()
{
    std::vector<TColor> palette = {core::clWhite, core::clBlack,
        kFemaleBody, kFemaleShade, kFemaleLight, kFemaleBow, kMaleBody, kMaleShade, kMaleLight, kMaleSpot,
        kCoatFabric, kCoatStripe, kCoatTrim, kCoatButton};
    for (int b = 0; b < 6; ++b) {
        for (int g = 0; g < 6; ++g) {
            for (int r = 0; r < 6; ++r) {
                const TColor cube = core::rgb(std::uint8_t(r * 51), std::uint8_t(g * 51), std::uint8_t(b * 51));
                if (cube != core::clWhite && cube != core::clBlack)
                    palette.push_back(cube);
            }
        }
    }
    for (int level = 8; palette.size() < 256; level += 9)
        palette.push_back(core::rgb(std::uint8_t(level), std::uint8_t(level), std::uint8_t(level)));
    return palette;
}

Bitmap toBitmap(const Canvas& canvas, const PixelFormat& format)
{
    Bitmap bitmap(canvas.width(), canvas.height(), format);
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            bitmap.setPixel(x, y, canvas.at(x, y));
            if (bitmap.pixel(x, y) != canvas.at(x, y))
                throw std::runtime_error("sample colour missing from the palette");
        }
    }
    return bitmap;
}

PixelFormat paletteFormat(int bits, std::vector<TColor> palette)
{
    PixelFormat format;
    format.bitsPerPixel = bits;
    format.palette = std::move(palette);
    return format;
}

PixelFormat trueColourFormat()
{
    PixelFormat format;
    format.bitsPerPixel = 24;
    return format;
}

struct AnchorList {
    std::string text;
    void add(const std::string& name, int cx, int cy)
    {
        std::string key = name;
        std::replace(key.begin(), key.end(), '_', ':');
        text += key + "\r\nCenterX: " + std::to_string(cx) + "\r\nCenterY: " + std::to_string(cy) + "\r\n";
    }
};

// Whether nothing at all stands at the path (a link, even a broken one, counts as there).
bool missing(const std::string& path)
{
    return !std::filesystem::exists(std::filesystem::symlink_status(path));
}

void writeBmpIfMissing(const Bitmap& bitmap, const std::string& path)
{
    if (missing(path))
        core::writeBmpFile(bitmap, path);
}

void writeText(const std::string& path, const std::string& text)
{
    if (!missing(path))
        return;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

} // namespace

void writeSampleSprites(const std::string& folder)
{
    const std::string itemFolder = folder + "tep_kleider/kleid/";
    std::filesystem::create_directories(itemFolder);
    const PixelFormat eightBit = paletteFormat(8, fullPalette());

    for (const Variant* variant : {&kFemale, &kMale}) {
        const std::string puppyFolder = folder + variant->folder + "/";
        std::filesystem::create_directories(puppyFolder);
        AnchorList anchors;
        for (const Frame& frame : frames()) {
            const Canvas canvas = drawPuppy(*variant, poseOf(frame, groundOf(*variant)));
            // The male puppy is stored without a palette, as sprites from other tools may
            // be. All frames of a variant share one storage: the tint stores its colours
            // as the storage allows (the nearest entry of a palette), so a frame stored
            // otherwise would tint to other colours and flicker in the walk cycle.
            const bool trueColour = !variant->female;
            writeBmpIfMissing(toBitmap(canvas, trueColour ? trueColourFormat() : eightBit),
                              puppyFolder + frame.name + ".bmp");
            anchors.add(frame.name, variant->cx, variant->cy);
        }
        writeText(puppyFolder + "liste.txt", anchors.text);
    }

    const PixelFormat fourBit = paletteFormat(4, {core::clWhite, core::clBlack, kCoatFabric, kCoatStripe,
                                                  kCoatTrim, kCoatButton, core::clGray, core::clSilver});
    AnchorList anchors;
    for (const Frame& frame : frames()) {
        const Canvas coat = drawCoat(poseOf(frame, groundOf(kFemale)));
        // One frame of the coat is a 16-colour bitmap.
        writeBmpIfMissing(toBitmap(coat, frame.name == "sit_4" ? fourBit : eightBit),
                          itemFolder + frame.name + ".bmp");
        // Anchors that put the coat's canvas back where it was drawn in the preview.
        anchors.add(frame.name, core::placementLeft(coat.width(), 0) - coat.left(),
                    core::placementTop(coat.height(), 0) - coat.top());
    }
    writeText(itemFolder + "liste.txt", anchors.text);
}

} // namespace zarvel::tools
