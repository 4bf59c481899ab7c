// GridTools: the system clipboard in the grid: Ctrl+C, Ctrl+X, Ctrl+V.
#include "ui/GridTools.h"

#include "core/files/Failure.h"
#include "core/bmp/ImageConvert.h"
#include "ui/Dialogs.h"
#include "ui/controls/ColorConvert.h"
#include "ui/controls/DrawGrid.h"

#include <QBuffer>
#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>

#include <cstdint>
#include <string>

namespace zarvel::ui {

namespace {

// Beside the image, where in the item it was copied from, so that a paste inside the
// program puts it back in place: "x y".
const QString kOriginFormat = QStringLiteral("application/x-zarvel-origin");

std::uint32_t* pixelsOf(QImage& image) { return reinterpret_cast<std::uint32_t*>(image.bits()); }
std::size_t strideOf(const QImage& image) { return std::size_t(image.bytesPerLine()) / 4; }

// The size of the first image the clipboard offers in a file format, from its header alone;
// an empty size when there is none.
QSize offeredImageSize(const QMimeData& data)
{
    for (const QString& format : data.formats()) {
        if (!format.startsWith(QStringLiteral("image/")))
            continue;
        QByteArray bytes = data.data(format);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        if (!size.isEmpty())
            return size;
    }
    return {};
}

} // namespace

void GridTools::copy()
{
    if (!m_host.toolItemLoaded())
        return;
    const core::Bitmap& item = m_host.toolItem();
    const bool part = m_tool == GridTool::Select && m_selection.isActive();
    const core::Bitmap pixels = part ? m_selection.pixels(item) : item;
    if (pixels.isEmpty())
        return;
    QImage image(pixels.width(), pixels.height(), QImage::Format_ARGB32);
    if (image.isNull())
        throw std::bad_alloc();
    core::exportPixels(pixels, {0, 0, pixels.width(), pixels.height()}, pixelsOf(image), strideOf(image));
    const core::PixelRect at = part ? m_selection.rect() : core::PixelRect{};
    auto* data = new QMimeData;
    data->setImageData(image);
    data->setData(kOriginFormat, QByteArray::number(at.left) + ' ' + QByteArray::number(at.top));
    QGuiApplication::clipboard()->setMimeData(data);
}

void GridTools::cut()
{
    if (m_tool != GridTool::Select || !m_selection.isActive())
        return;
    copy();
    deleteSelection();
}

void GridTools::paste()
{
    if (!m_host.toolItemLoaded())
        return;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QImage image = data && data->hasImage() ? qvariant_cast<QImage>(data->imageData()) : QImage();
    // An image the clipboard offers but Qt did not decode (too large for its reader, or
    // damaged) is named by the size its header gives.
    const QSize size = !image.isNull() ? image.size() : data ? offeredImageSize(*data) : QSize();
    if (size.isEmpty()) {
        m_dialogs.showNote(&m_grid, QStringLiteral("The clipboard holds no image."));
        return;
    }
    const std::string tooLarge = core::imageSizeRefusal(size.width(), size.height());
    if (!tooLarge.empty())
        throw core::Failure("The clipboard's image of " + tooLarge);
    if (image.isNull())
        throw core::Failure("The clipboard's image of " + std::to_string(size.width()) + " x "
                            + std::to_string(size.height()) + " pixels cannot be read");
    image = toArgb32(image);
    if (image.isNull())
        throw std::bad_alloc();
    core::ConversionReport report;
    core::Bitmap pixels = core::convertImage(pixelsOf(image), image.width(), image.height(), strideOf(image),
                                             m_host.toolItem().format(), report);
    // Copied here: back where it came from; from elsewhere: the visible grid's top-left.
    int x = m_grid.leftCol();
    int y = m_grid.topRow();
    const QList<QByteArray> origin = data->data(kOriginFormat).split(' ');
    if (origin.size() == 2) {
        x = origin[0].toInt();
        y = origin[1].toInt();
    }
    choose(GridTool::Select);
    settle();
    m_selection.paste(std::move(pixels), x, y);
    m_grid.repaintNow();
    const std::string note = core::describeConversion(report);
    if (!note.empty())
        m_dialogs.showNote(&m_grid, QString::fromStdString("Pasted: " + note + "."));
}

} // namespace zarvel::ui
