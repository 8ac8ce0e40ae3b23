/*
 * Turns a map request into an XML answer and a PNG that the same server then serves. Both command
 * words go to reply(), which applies the legend changes, settles the extent, draws, stores the
 * picture under a numbered path and writes the blocks that the public answer settings leave on.
 * The hidden legend entries and the picture counter last from one request to the next. The
 * installed handlers hold a plain pointer to this object, so it must live as long as the server
 * may call them.
 */
#include "FakeMapImages.h"

#include "FakeCommandAnswers.h"
#include "FakeServer.h"
#include "GroundPainter.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cmath>

namespace {
// Whole values are written without decimals and others with three: 250 gives 250, and 2.5 gives
// 2.500.
QByteArray number(double value)
{
    return QByteArray::number(value, 'f', std::floor(value) == value ? 0 : 3);
}

// One entry of the sample's legend: the names the client may give it, the
// group it is in, and whether it starts shown.
struct LegendEntry {
    QString name;
    QStringList aliases;
    QString group;
    bool visible = true;
};

const QList<LegendEntry>& legendEntries()
{
    // Parsed once and kept for the whole run, so the pointers that legendEntry() returns stay
    // valid.
    static const QList<LegendEntry> entries = [] {
        QList<LegendEntry> made;
        QXmlStreamReader xml(FakeCommandAnswers::sampleAnswer(QStringLiteral("Legend.xml")));
        QStringList groups;
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            const QString element = xml.name().toString();
            const bool entry = element == QLatin1String("COUCHE") || element == QLatin1String("GROUPE")
                               || element == QLatin1String("WEB_SERVICE");
            if (token == QXmlStreamReader::StartElement && entry) {
                const QXmlStreamAttributes a = xml.attributes();
                LegendEntry e;
                e.name = a.value(QStringLiteral("libelle")).toString();
                for (const char* alias : {"libelle", "texte", "id", "idauto"})
                    if (!a.value(QLatin1String(alias)).isEmpty())
                        e.aliases << a.value(QLatin1String(alias)).toString();
                // The innermost open group, or empty at the top level. It is read before a GROUPE
                // pushes its own name, so a group is never its own parent.
                e.group = groups.isEmpty() ? QString() : groups.last();
                made << e;
                if (element == QLatin1String("GROUPE"))
                    groups << e.name;
            } else if (token == QXmlStreamReader::StartElement && element == QLatin1String("STYLE") && !made.isEmpty()) {
                // A STYLE belongs to the entry read just before it. Without an iVisible attribute
                // the entry counts as shown.
                made.last().visible = xml.attributes().value(QStringLiteral("iVisible")) != QLatin1String("0");
            } else if (token == QXmlStreamReader::EndElement && element == QLatin1String("GROUPE") && !groups.isEmpty()) {
                // Matches the push made at the start of the GROUPE, so the entries that follow get
                // the outer group again.
                groups.removeLast();
            }
        }
        return made;
    }();
    return entries;
}

const LegendEntry* legendEntry(const QString& name)
{
    for (const LegendEntry& entry : legendEntries())
        if (entry.aliases.contains(name))
            return &entry;
    return nullptr;
}
}

FakeMapImages::FakeMapImages(FakeServer& server) : m_server(server)
{
    for (const LegendEntry& entry : legendEntries())
        if (!entry.visible)
            m_hidden.insert(entry.name);
}

void FakeMapImages::readLegendChanges(const QHash<QString, QString>& items)
{
    // "LEGEND=name=1@name=0" in newer commands, "name=0" items in older ones.
    QList<QPair<QString, QString>> changes;
    // Item values are split at the first equals sign only, so a=b=1 gives the flag b=1, which the
    // check below drops.
    for (auto item = items.cbegin(); item != items.cend(); ++item) {
        if (item.key() == QLatin1String("LEGEND")) {
            for (const QString& change : item.value().split(QLatin1Char('@'), Qt::SkipEmptyParts))
                changes.append({change.section(QLatin1Char('='), 0, 0), change.section(QLatin1Char('='), 1)});
        } else {
            // Items such as EMPRISE land here too; the loop below skips names that are not in the
            // legend and flags other than 0 and 1.
            changes.append({item.key(), item.value()});
        }
    }
    for (const auto& [name, flag] : std::as_const(changes)) {
        const LegendEntry* entry = legendEntry(name);
        if (!entry || (flag != QLatin1String("0") && flag != QLatin1String("1")))
            continue;
        // The change may name the entry by any alias, but the set holds the libelle, which
        // hiddenLayers() and legendAnswer() look up.
        if (flag == QLatin1String("0"))
            m_hidden.insert(entry->name);
        else
            m_hidden.remove(entry->name);
    }
}

QSet<QString> FakeMapImages::hiddenLayers() const
{
    QSet<QString> hidden;
    // A hidden group is worked out here and not written to its layers, so showing the group again
    // brings back each layer's own state.
    for (const LegendEntry& entry : legendEntries())
        if (m_hidden.contains(entry.name) || (!entry.group.isEmpty() && m_hidden.contains(entry.group)))
            hidden.insert(entry.name);
    return hidden;
}

QByteArray FakeMapImages::legendAnswer() const
{
    // The legend says what the picture shows.
    QString legend = QString::fromUtf8(FakeCommandAnswers::sampleAnswer(QStringLiteral("Legend.xml")).trimmed());
    for (const LegendEntry& entry : legendEntries()) {
        // Group 1 keeps all the text up to the digit, so only the digit changes. As the pattern
        // has a single group, Qt reads a replacement of \10 as group 1 followed by 0. Each entry
        // gets its own flag, even inside a hidden group.
        const QRegularExpression style(QStringLiteral("(libelle=\"") + QRegularExpression::escape(entry.name)
                                       + QStringLiteral("\"[^>]*>\\s*<STYLE iVisible=\")[01]"));
        legend.replace(style, QStringLiteral("\\1") + (m_hidden.contains(entry.name) ? u'0' : u'1'));
    }
    return legend.toUtf8();
}

void FakeMapImages::install()
{
    // A legend change answers the map of the same place, drawn again.
    for (const QString& word : {QStringLiteral("BuildMap"), QStringLiteral("UpdateLegende")})
        m_server.setHandler(word, [this](const FakeRequest& request) { return FakeResponse{200, reply(request)}; });
}

QColor FakeMapImages::colourAt(double x, double y)
{
    // Rounding down, not towards zero, keeps the squares on both sides of an axis apart: x = -10
    // is column -1, which the mask turns into 7. Red tells the column, green the row and blue the
    // parity, so the pattern repeats every 8 squares, or 400 map units. The point (120, 60) is
    // column 2, row 1 and gives (80, 48, 200).
    const int i = int(std::floor(x / CELL));
    const int j = int(std::floor(y / CELL));
    return QColor((i & 7) * 32 + 16, (j & 7) * 32 + 16, ((i + j) & 1) ? 200 : 60);
}

QRectF FakeMapImages::fit(const QRectF& asked, const QSize& size)
{
    if (size.isEmpty())
        return asked;
    // The coarser axis sets the units per pixel for both, so nothing asked for is cut off: 200 x
    // 100 units on 100 x 100 pixels gives 2 units per pixel and an extent of 200 x 200.
    const double r = std::max(asked.width() / size.width(), asked.height() / size.height());
    QRectF fitted(0, 0, r * size.width(), r * size.height());
    fitted.moveCenter(asked.center());
    return fitted;
}

QImage FakeMapImages::draw(const QRectF& extent, const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    const double ux = extent.width() / size.width();
    const double uy = extent.height() / size.height();
    // The rectangle's y is its south edge, while image rows run down from the north. Each pixel
    // takes the colour at its centre: for 100 units over 2 rows from y = 0, the first row is
    // sampled at 75.
    const double north = extent.y() + extent.height();
    for (int py = 0; py < size.height(); ++py) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(py));
        const double y = north - (py + 0.5) * uy;
        for (int px = 0; px < size.width(); ++px)
            line[px] = colourAt(extent.x() + (px + 0.5) * ux, y).rgb();
    }
    return image;
}

QByteArray FakeMapImages::png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString FakeMapImages::scaleText(double extentWidth, int pixels)
{
    // The label is the ground length of 100 pixels, matching the WIDTH of 100 in the answer: 1600
    // units over 800 pixels gives 200 m.
    return QString::number(std::round(extentWidth / pixels * 100)) + QStringLiteral(" m");
}

QByteArray FakeMapImages::reply(const FakeRequest& request)
{
    const QHash<QString, QString> items = FakeCommandAnswers::actionItems(request);
    const QStringList e = items.value(QStringLiteral("EMPRISE")).split(QLatin1Char('@'));
    const QStringList s = items.value(QStringLiteral("OUTPUTSIZE")).split(QLatin1Char('@'));
    // Has to come before hiddenLayers() and legendAnswer(), so that this very answer shows the
    // change.
    readLegendChanges(items);
    QRectF extent(FakeCommandAnswers::FULL_WEST, FakeCommandAnswers::FULL_SOUTH,
                  FakeCommandAnswers::FULL_EAST - FakeCommandAnswers::FULL_WEST,
                  FakeCommandAnswers::FULL_NORTH - FakeCommandAnswers::FULL_SOUTH);
    // Text that is not a number reads as 0, so a missing, short or flat EMPRISE leaves the full
    // extent.
    if (e.size() >= 4 && e[2].toDouble() > 0 && e[3].toDouble() > 0)
        extent = QRectF(e[0].toDouble(), e[1].toDouble(), e[2].toDouble(), e[3].toDouble());
    // A map asked around selected objects is centred on them, as the server does. The searches
    // of the sample answer schools, so a selection of a search names schools.
    GroundPainter::Options options;
    options.hiddenLayers = hiddenLayers();
    if (const QStringList ids = items.value(QStringLiteral("ALPHAJ")).split(QLatin1Char('@'), Qt::SkipEmptyParts);
        !ids.isEmpty()) {
        const SampleGround& ground = m_server.ground();
        const QString asked = items.value(QStringLiteral("SELECT"));
        const QString layer = ground.objects(asked).isEmpty() || asked.isEmpty() ? SampleGround::SCHOOLS : asked;
        // The new centre is the mean of the objects found: centres (0, 0) and (100, 50) give (50,
        // 25). Unknown ids are left out, and if none is found the extent stays in place.
        QPointF sum;
        int found = 0;
        for (const QString& id : ids)
            if (const std::optional<GroundObject> object = ground.object(layer, id)) {
                sum += object->centre();
                ++found;
                options.selected.insert(GroundPainter::key(layer, id));
            }
        if (found > 0)
            extent.moveCenter(sum / found);
    }
    QSize size(800, 600);
    // Each side is cut to 4096 by itself, so 10000@300 becomes 4096 x 300. Anything but two
    // positive whole numbers keeps 800 x 600.
    if (s.size() == 2 && s[0].toInt() > 0 && s[1].toInt() > 0)
        size = QSize(std::min(s[0].toInt(), 4096), std::min(s[1].toInt(), 4096));
    // Fitting keeps the centre, so it can follow the move to the selection. The shift comes last
    // and therefore applies to the picture, lastExtent() and the answered extent alike.
    extent = fit(extent, size);
    extent.translate(answer.extentShift, answer.extentShift);

    // Counts every reply, even one without a picture. The new number gives each picture its own
    // path, shared in number with its mask, so earlier ones are not overwritten.
    const int n = ++m_drawn;
    const QByteArray base = FakeCommandAnswers::serverUrlOf(request);
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MAP>";
    if (answer.src) {
        const QString imagePath = IMAGE_PATH.arg(n);
        // The chequer takes no account of hidden layers or selected objects.
        const QImage picture = m_server.chequer()
                                   ? draw(extent, size)
                                   : GroundPainter::draw(m_server.ground(), extent, size,
                                                         GroundPainter::Style::Picture, options);
        m_server.setFile(imagePath, png(picture), "image/png");
        m_lastPicture = picture;
        m_lastExtent = extent;
        out += "<SRC>" + base + imagePath.toUtf8() + "</SRC>";
        if (answer.mask) {
            // A default QSize is invalid and means the picture's size. With an odd height the
            // middle row stays black: 5 rows give 2 red ones.
            const QSize maskSize = answer.maskSize.isValid() ? answer.maskSize : size;
            QImage mask(maskSize, QImage::Format_RGB32);
            mask.fill(Qt::black);
            for (int y = 0; y < maskSize.height() / 2; ++y)
                for (int x = 0; x < maskSize.width(); ++x)
                    mask.setPixel(x, y, qRgb(255, 0, 0));
            const QString maskPath = MASK_PATH.arg(n);
            m_server.setFile(maskPath, png(mask), "image/png");
            out += "<SRC>" + base + maskPath.toUtf8() + "</SRC>";
        }
    }
    if (answer.extent) {
        out += "<LEFT>" + number(extent.x()) + "</LEFT><RIGHT>" + number(extent.x() + extent.width()) + "</RIGHT>";
        out += "<TOP>" + number(extent.y() + extent.height()) + "</TOP><BOTTOM>" + number(extent.y())
               + "</BOTTOM>";
    }
    if (answer.mapImage)
        out += "<MAPIMAGE><LAYER><NAME>Ecoles</NAME><MAPOBJ><ID>12</ID><COORD>40,40</COORD><TYPE>CIRCLE</TYPE>"
               "<TOOLTIP>École Jules Ferry</TOOLTIP></MAPOBJ></LAYER></MAPIMAGE>";
    // SCALEVALUE is the map units per pixel divided by 0.00028 and rounded: 1600 units over 800
    // pixels gives 7143.
    if (answer.scale) {
        out += "<ECHELLE><TEXT>" + scaleText(extent.width(), size.width()).toUtf8()
               + "</TEXT><WIDTH>100</WIDTH><SCALEVALUE>"
               + number(std::round(extent.width() / size.width() / 0.00028)) + "</SCALEVALUE>";
        // Only a null text drops the element; an empty one is still written.
        if (!answer.scalePosition.isNull())
            out += "<SCALEPOSITION>" + answer.scalePosition.toHtmlEscaped().toUtf8() + "</SCALEPOSITION>";
        out += "</ECHELLE>";
    }
    // The first extent asks for the legend with the picture.
    if (items.value(QStringLiteral("SHOWLEGENDE")) == QLatin1String("1"))
        out += legendAnswer();
    if (answer.copyrights) {
        out += "<METADATA>";
        for (const QString& line : std::as_const(answer.copyrightLines))
            out += "<COPYRIGHT>" + line.toHtmlEscaped().toUtf8() + "</COPYRIGHT>";
        out += "</METADATA>";
    }
    return out + "</MAP>";
}
