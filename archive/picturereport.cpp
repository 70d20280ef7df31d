/*
 * Lays a patient's pictures out as a paged report, two or four to a page, and can write it as an
 * A4 PDF file. The constructor fixes how many pictures go on a page. paint draws a header, a
 * footer and a grid of captioned cells on each page of any paged device, and it asks placeText for
 * the start of each caption. writePdf runs paint on a PDF writer that targets a temporary file in
 * the destination folder, then moves that file to its final name once it is written and flushed.
 */
#include "picturereport.h"

#include "imagecodec.h"
#include "texts.h"

#include <QDir>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>

#include <stdexcept>

// Any perPage other than 4 becomes 2, so paint only ever sees these two layouts.
PictureReport::PictureReport(ExportPatient patient, QList<ExportPicture> pictures, int perPage,
                             int language, const QDate& printed)
    : m_patient(std::move(patient)), m_pictures(std::move(pictures)),
      m_perPage(perPage == 4 ? 4 : 2), m_language(language), m_printed(printed)
{
}

int PictureReport::pageCount() const
{
    // Rounds up: 5 pictures at 2 a page give (5 + 2 - 1) / 2 = 3 pages. With no pictures there is
    // still one page, so the header and footer are drawn.
    return qMax(1, int((m_pictures.size() + m_perPage - 1) / m_perPage));
}

QString PictureReport::placeText(const ExportPicture& p) const
{
    // A tooth number takes precedence over a position; a position outside 1 to 4 counts as
    // unassigned.
    if (p.tooth != 0)
        return text("archive.report.tooth", m_language).arg(p.tooth);
    if (p.position >= 1 && p.position <= 4)
        return text("archive.report.quadrant", m_language).arg(p.position);
    return text("archive.report.unassigned", m_language);
}

void PictureReport::paint(QPagedPaintDevice& device) const
{
    QPainter painter;
    if (!painter.begin(&device))
        throw std::runtime_error("the report cannot be drawn on this device");
    const QRect page = painter.viewport();
    const int unit = page.height() / 100; // about 3 mm on A4
    // There are always two rows, so a page holds two cells stacked (1×2) or four in a 2×2 grid.
    const int columns = m_perPage == 4 ? 2 : 1;
    const int rows = 2;
    // Dates as 2026-03-15: read alike by both languages and by a referral abroad.
    const auto day = [](const QDate& d) { return d.toString(Qt::ISODate); };
    const QString date = day(m_printed);
    QFont title = painter.font();
    title.setPixelSize(unit * 2);
    title.setBold(true);
    QFont body = painter.font();
    body.setPixelSize(qRound(unit * 1.3));

    for (int pageIndex = 0; pageIndex < pageCount(); ++pageIndex) {
        // Only later pages need newPage, because begin() already opened the first one.
        if (pageIndex > 0)
            device.newPage();
        // Header: practice-neutral, the patient and the day.
        painter.setFont(title);
        const QRect header(page.left(), page.top(), page.width(), unit * 3);
        painter.drawText(header, Qt::AlignLeft | Qt::AlignVCenter,
                         text("archive.report.title", m_language));
        painter.setFont(body);
        const QRect who(page.left(), header.bottom() + unit / 2, page.width(), unit * 2);
        painter.drawText(who, Qt::AlignLeft | Qt::AlignVCenter,
                         text("archive.report.patient", m_language).arg(m_patient.name));
        painter.drawText(who, Qt::AlignRight | Qt::AlignVCenter,
                         text("archive.report.date", m_language).arg(date));
        painter.drawLine(page.left(), who.bottom() + unit / 2, page.right(),
                         who.bottom() + unit / 2);
        const QRect footer(page.left(), page.bottom() - unit * 2, page.width(), unit * 2);
        painter.drawText(
            footer, Qt::AlignHCenter | Qt::AlignVCenter,
            text("archive.report.page", m_language).arg(pageIndex + 1).arg(pageCount()));

        // The picture area starts two units below the patient line and ends one unit above the
        // footer.
        const QRect area(page.left(), who.bottom() + unit * 2, page.width(),
                         footer.top() - who.bottom() - unit * 3);
        const int cellW = area.width() / columns;
        const int cellH = area.height() / rows;
        for (int slot = 0; slot < m_perPage; ++slot) {
            const int index = pageIndex * m_perPage + slot;
            if (index >= m_pictures.size())
                break;
            const ExportPicture& p = m_pictures[index];
            // Slots fill row by row. With two columns, slot 3 goes to column 1 of row 1.
            const QRect cell(area.left() + (slot % columns) * cellW,
                             area.top() + (slot / columns) * cellH, cellW, cellH);
            const QRect inner = cell.adjusted(unit, unit / 2, -unit, -unit / 2);
            const int captionH = unit * 5;
            const QRect picRect(inner.left(), inner.top(), inner.width(),
                                inner.height() - captionH);
            const QImage image = codec::decodeByHint(p.bytes, p.ext);
            int captionTop = picRect.top();
            // If a picture cannot be decoded, its space stays blank and the caption moves up to
            // the top of that space.
            if (!image.isNull()) {
                // The picture is fitted without distortion, centred across the cell and aligned to
                // its top.
                const QSize fitted = image.size().scaled(picRect.size(), Qt::KeepAspectRatio);
                const QRect target(picRect.left() + (picRect.width() - fitted.width()) / 2,
                                   picRect.top(), fitted.width(), fitted.height());
                painter.drawImage(target, image);
                // The caption then follows the picture's real bottom edge rather than the bottom
                // of the reserved space.
                captionTop = target.bottom();
            }
            // The caption right under its picture.
            const QRect caption(inner.left(), captionTop + unit / 2, inner.width(),
                                captionH - unit / 2);
            const QString line1 = placeText(p) + QStringLiteral("    ") +
                                  text("archive.report.pictureDate", m_language).arg(day(p.date));
            QString lines = line1;
            if (!p.memo.isEmpty())
                lines += u'\n' + text("archive.report.memo", m_language).arg(p.memo);
            painter.drawText(caption, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, lines);
        }
    }
    painter.end();
}

void PictureReport::writePdf(const QString& folder, const QString& name) const
{
    // The file is created in the destination folder under a hidden pattern name, so a half-written
    // report never carries the final name.
    QTemporaryFile temp(QDir(folder).filePath(QStringLiteral(".report-XXXXXX")));
    if (!temp.open())
        throw std::runtime_error(
            QStringLiteral("%1: %2").arg(folder, temp.errorString()).toStdString());
    {
        // This inner block ends the writer's life before the file is flushed and moved.
        QPdfWriter pdf(&temp);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        pdf.setResolution(150);
        pdf.setTitle(text("archive.report.title", m_language));
        paint(pdf);
    }
    if (!temp.flush())
        throw std::runtime_error(temp.errorString().toStdString());
    temp.close();
    moveIntoPlace(temp.fileName(), folder, name);
    // Auto-removal is switched off only after moveIntoPlace returns. If that call throws, the
    // temporary file is still removed.
    temp.setAutoRemove(false);
}
