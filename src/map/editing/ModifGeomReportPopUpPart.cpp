/*
 * Builds one row of the report in the constructor: a picture label, then a title label. The type
 * only decides whether the given picture is shown; the caller has to pass the matching one.
 */
#include "map/editing/ModifGeomReportPopUpPart.h"

#include "protocol/log/DebugLogger.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

ModifGeomReportPopUpPart::ModifGeomReportPopUpPart(const QString& type, const QString& title, const QImage& picture,
                                                   QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_type(type)
    , m_img(new QLabel(this))
    , m_label(new QLabel(title, this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_img, 0, Qt::AlignVCenter);
    row->addWidget(m_label, 1, Qt::AlignVCenter);
    // Shows the title literally, even if it holds characters that look like rich text.
    m_label->setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    if (type == TYPE_ADDED || type == TYPE_EDITED || type == TYPE_DELETED)
        m_img->setPixmap(QPixmap::fromImage(picture));
    else
        DebugLogger::error(UNKNOWN_TYPE_LOG, this, QStringLiteral("ModifGeomReportPopUpPart"));
}
