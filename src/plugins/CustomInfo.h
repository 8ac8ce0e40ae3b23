#pragma once

#include <QString>

// One sheet of the presented-information extension: the sheet it stands for
// (by search name or sheet name) and the XSL the server applies to it.
struct CustomInfo {
    QString searchName;
    QString name;
    QString xsl;
    // OUTPUTSIZE of a PDF export; "" when the extension gives none.
    QString pdfMapSize = QStringLiteral("");
    bool isSearch = false;
    QString tooltip;
    bool multimedia = false;
};
